#pragma once
// Whatever takes touches, keys and the wheel: unhandled ones travel up the
// responder chain. The standard editing actions (the edit menu's and the keyboard
// shortcuts') are asked of the first responder.

#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIKey.h"

class UIScrollEvent;

class UIResponder : public NSObject {
public:
    virtual UIResponder* nextResponder() const { return nullptr; }
    // Unhandled touches travel up the responder chain.
    virtual void touchesBegan(const NSSetOfTouches& t, UIEvent* e) { if (auto* n = nextResponder()) n->touchesBegan(t, e); }
    virtual void touchesMoved(const NSSetOfTouches& t, UIEvent* e) { if (auto* n = nextResponder()) n->touchesMoved(t, e); }
    virtual void touchesEnded(const NSSetOfTouches& t, UIEvent* e) { if (auto* n = nextResponder()) n->touchesEnded(t, e); }
    virtual void touchesCancelled(const NSSetOfTouches& t, UIEvent* e) { if (auto* n = nextResponder()) n->touchesCancelled(t, e); }
    // So do unhandled key presses and turns of the wheel.
    virtual void pressesBegan(const NSSetOfPresses& p, UIPressesEvent* e) { if (auto* n = nextResponder()) n->pressesBegan(p, e); }
    virtual void scrollWheel(UIScrollEvent* e) { if (auto* n = nextResponder()) n->scrollWheel(e); }
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return false; }
    virtual bool resignFirstResponder() { return true; }
    virtual bool isFirstResponder() const { return false; }

    // The standard editing actions; a responder offers those it answers
    // YES for (by the action's name: "cut:", "copy:", "paste:", "select:",
    // "selectAll:").
    virtual bool canPerformAction(const SEL& action, const id& sender) const { return false; }
    virtual void cut(const id& sender) {}
    virtual void copy(const id& sender) {}
    virtual void paste(const id& sender) {}
    virtual void select(const id& sender) {}
    virtual void selectAll(const id& sender) {}
};

// The text input a keyboard reaches: typed text and Backspace.
class UIKeyInput {
public:
    virtual ~UIKeyInput() = default;
    virtual bool hasText() const = 0;
    virtual void insertText(const NSString& text) = 0;
    virtual void deleteBackward() = 0;
};

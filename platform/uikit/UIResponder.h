#pragma once
// Whatever takes touches: unhandled ones travel up the responder chain.

#include "platform/uikit/UIEvent.h"

class UIResponder : public NSObject {
public:
    virtual UIResponder* nextResponder() const { return nullptr; }
    // Unhandled touches travel up the responder chain.
    virtual void touchesBegan(const NSSetOfTouches& t, UIEvent* e) { if (auto* n = nextResponder()) n->touchesBegan(t, e); }
    virtual void touchesMoved(const NSSetOfTouches& t, UIEvent* e) { if (auto* n = nextResponder()) n->touchesMoved(t, e); }
    virtual void touchesEnded(const NSSetOfTouches& t, UIEvent* e) { if (auto* n = nextResponder()) n->touchesEnded(t, e); }
    virtual void touchesCancelled(const NSSetOfTouches& t, UIEvent* e) { if (auto* n = nextResponder()) n->touchesCancelled(t, e); }
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return false; }
    virtual bool resignFirstResponder() { return true; }
    virtual bool isFirstResponder() const { return false; }
};

// The text field's caret and selection, its keys and its editing actions.

#include <algorithm>
#include <functional>

#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

void UITextField::moveCaret(NSUInteger to, bool extend)
{
    // An index past the end is cut to the text's length. When extending, the caret may cross the
    // anchor: with anchor 3, moving from 5 to 1 selects units 1 to 3.
    caret_ = std::min(to, textLength());
    if (!extend) anchor_ = caret_;
    keepCaretInView();
    setNeedsDisplay();
}

NSString UITextField::selectedText() const
{
    const NSRange selected = selectedRange();
    // With nothing selected text_ is not touched, as it may be nil.
    return selected.length == 0 ? NSString() : text_.substringWithRange(selected);
}

void UITextField::pressesBegan(const NSSetOfPresses& p, UIPressesEvent* e)
{
    auto keep = self();
    hideEditMenu();
    // One press the field has no use for sends the whole set up the chain, once, after the loop.
    bool passOn = false;
    for (const auto& press : p) {
        const UIKey& key = *press->key();
        const bool shift = (key.modifierFlags() & UIKeyModifierShift) != 0;
        const bool command = (key.modifierFlags() & UIKeyModifierCommand) != 0;
        // Read afresh for each press, since an earlier one in the set may have moved the caret or
        // changed the text.
        const NSRange selected = selectedRange();
        switch (key.keyCode()) {
        case UIKeyboardHIDUsageKeyboardLeftArrow:
            // Without Shift a selection collapses to its start.
            moveCaret(shift || selected.length == 0 ? characterBefore(caret_) : selected.location, shift);
            break;
        case UIKeyboardHIDUsageKeyboardRightArrow:
            // Without Shift a selection collapses to its end: with units 2 to 5 selected the caret
            // goes to 5, not to 6.
            moveCaret(shift || selected.length == 0 ? characterAfter(caret_) : selected.max(), shift);
            break;
        case UIKeyboardHIDUsageKeyboardHome:
            moveCaret(0, shift);
            break;
        case UIKeyboardHIDUsageKeyboardEnd:
            moveCaret(textLength(), shift);
            break;
        case UIKeyboardHIDUsageKeyboardDeleteOrBackspace:
            deleteBackward();
            break;
        case UIKeyboardHIDUsageKeyboardDeleteForward:
            // With no selection and the caret at the end, neither branch runs and the delegate is
            // not asked.
            if (selected.length > 0)
                replace(selected, "");
            else if (caret_ < textLength())
                replace(NSMakeRange(caret_, characterAfter(caret_) - caret_), "");
            break;
        case UIKeyboardHIDUsageKeyboardReturnOrEnter:
            pressReturn();
            break;
        case UIKeyboardHIDUsageKeyboardTab:
            focusNeighbour(shift ? -1 : 1);
            break;
        case UIKeyboardHIDUsageKeyboardA:
        case UIKeyboardHIDUsageKeyboardC:
        case UIKeyboardHIDUsageKeyboardX:
        case UIKeyboardHIDUsageKeyboardV: {
            // Without Command these are plain letters, whose text comes in through insertText.
            if (!command) {
                passOn = true;
                break;
            }
            const SEL action = key.keyCode() == UIKeyboardHIDUsageKeyboardA   ? NX_SEL(UIResponder, selectAll)
                               : key.keyCode() == UIKeyboardHIDUsageKeyboardC ? NX_SEL(UIResponder, copy)
                               : key.keyCode() == UIKeyboardHIDUsageKeyboardX ? NX_SEL(UIResponder, cut)
                                                                              : NX_SEL(UIResponder, paste);
            // A shortcut that cannot act now, such as copy with nothing selected, does nothing and
            // is still not passed on.
            if (canPerformAction(action, nullptr)) action.perform(this);
            break;
        }
        default:
            passOn = true;
        }
    }
    if (passOn) UIControl::pressesBegan(p, e);
}

bool UITextField::canPerformAction(const SEL& action, const id& sender) const
{
    const bool selection = selectedRange().length > 0;
    if (action.name == "cut:" || action.name == "copy:") return selection && !secureTextEntry;
    if (action.name == "paste:") {
        // A yes here does not promise that the text goes in: replace still checks it against the
        // keyboard type and asks the delegate.
        const NSString pasted = UIPasteboard::generalPasteboard().string();
        return enabled() && !pasted.isNil() && pasted.length() > 0;
    }
    if (action.name == "select:") return !selection && hasText();
    if (action.name == "selectAll:") return hasText() && selectedRange().length < textLength();
    // Other actions are refused without asking the base class.
    return false;
}

void UITextField::copy(const id& sender)
{
    // Checked again because the action can be called without canPerformAction.
    if (secureTextEntry || selectedRange().length == 0) return;
    UIPasteboard::generalPasteboard().setString(selectedText());
}

void UITextField::cut(const id& sender)
{
    if (secureTextEntry || selectedRange().length == 0) return;
    // Taken before replace, which collapses the selection. The pasteboard is written only when the
    // deletion was accepted, so a refused cut leaves both it and the text alone.
    const NSString taken = selectedText();
    if (replace(selectedRange(), "")) UIPasteboard::generalPasteboard().setString(taken);
}

void UITextField::paste(const id& sender)
{
    const NSString pasted = UIPasteboard::generalPasteboard().string();
    if (!pasted.isNil() && pasted.length() > 0) replace(selectedRange(), pasted);
}

void UITextField::select(const id& sender)
{
    // The word at the caret, or the one before it at a word's end.
    auto inWord = [&](NSUInteger i) {
        const unichar c = text_.characterAtIndex(i);
        // Only spaces and tabs part words, so "well-known," with its comma is one word.
        return c != ' ' && c != '\t';
    };
    NSUInteger from = caret_, to = caret_;
    // The test for the end comes first, so that no character past the text is read. In "ab cd" a
    // caret at 2 stands on the space and steps back to 1, which selects "ab"; at 5 it steps back
    // to 4, which selects "cd".
    if (from == textLength() || !inWord(from)) from = to = characterBefore(caret_);
    while (from > 0 && inWord(from - 1)) --from;
    while (to < textLength() && inWord(to)) ++to;
    // Set before moveCaret, which keeps this end when extending and redraws with both in place.
    anchor_ = from;
    moveCaret(to, true);
    // From the edit menu the selection brings it back, to act on the selection.
    if (sender) showEditMenu();
}

void UITextField::selectAll(const id& sender)
{
    anchor_ = 0;
    moveCaret(textLength(), true);
    if (sender) showEditMenu();
}

void UITextField::showEditMenu()
{
    auto& menu = UIMenuController::sharedMenuController();
    // The menu is shared, so its target is set to this field before it shows.
    menu.setTargetRect(bounds(), this);
    menu.setMenuVisible(true, false);
}

void UITextField::focusNeighbour(int way)
{
    if (!window()) return;
    // The screen: the view of the nearest controller holding the field, or
    // the window's own subview it lies in (an alert's fields).
    UIView* screen = this;
    while (!screen->viewController() && screen->superview() && screen->superview() != window()) screen = screen->superview();
    // Its fields a person could tap (not hidden, not disabled), top to
    // bottom and left to right.
    std::vector<std::pair<CGPoint, UITextField*>> fields;
    std::function<void(UIView*)> gather = [&](UIView* v) {
        // A hidden view ends the search below it, so fields inside a hidden container are left
        // out. A disabled field is left out too, but its subviews are still searched.
        if (v->hidden()) return;
        if (auto* field = dynamic_cast<UITextField*>(v); field && field->enabled())
            fields.push_back({field->convertRect(field->bounds(), nullptr).origin, field});
        for (const auto& sub : v->subviews()) gather(sub.get());
    };
    gather(screen);
    // The origins are in window coordinates, so fields with different parents compare. Origins
    // (200, 50), (10, 90) and (10, 50) sort to (10, 50), (200, 50), (10, 90); fields at the same
    // origin keep their order in the view tree.
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
        return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
    });
    auto here = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.second == this; });
    // This field is missing from the list when it is disabled or lies in something hidden; the
    // focus then stays.
    if (here == fields.end()) return;
    const long n = static_cast<long>(fields.size());
    const long at = here - fields.begin();
    // Round the screen, as a phone's keyboard goes; the first that takes
    // the focus has it.
    for (long step = 1; step < n; ++step) {
        // Adding n before the second remainder keeps the index from going negative: from field 0
        // of 4 going back, -1 becomes 3, the last. The steps stop short of n, so the search does
        // not come back to this field.
        UITextField* next = fields[static_cast<size_t>(((at + way * step) % n + n) % n)].second;
        // A field that refuses is skipped for the one after it. If the field being left refuses to
        // end editing, every try fails and the focus stays.
        if (next->becomeFirstResponder()) return;
    }
}

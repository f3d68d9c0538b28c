/*
 * Runs the field's editing session: it takes and gives up the window's first responder place,
 * shows and hides the keyboard with it, and sends typing, deletions and pastes through one
 * function, replace. A focus change asks the delegate first, then changes the state, and only then
 * sends the control event and tells the delegate. The state shared by these steps is the text with
 * anchor_ and caret_, two UTF-16 indexes into it, so whatever changes the text must also set both.
 * Touches take the focus before they move the caret, since taking it can fail.
 */
#include "platform/uikit/UITextField.h"

#include <optional>
#include <string_view>

#include "platform/uikit/NXKeyboardView.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The signs a number keyboard has beside the digits (the phone pad's "+*#"
// page, the decimal pad's point); none for a keyboard that types anything.
std::optional<std::u16string_view> numberPadSigns(UIKeyboardType keyboard)
{
    switch (keyboard) {
    case UIKeyboardTypeNumberPad:
        // An empty list still limits the keyboard to digits; only nullopt lifts the limit.
        return u"";
    case UIKeyboardTypePhonePad:
        return u"+*#";
    case UIKeyboardTypeDecimalPad:
        return u".";
    default:
        return std::nullopt;
    }
}

// Whether every character of the text has a key on the keyboard.
bool keyboardTypes(UIKeyboardType keyboard, const NSString& text)
{
    const auto signs = numberPadSigns(keyboard);
    // Nil or empty text passes on every keyboard, so a deletion, which puts in an empty string, is
    // not stopped here. On a phone pad "+1#" passes and "1-2" fails at the dash.
    if (!signs || text.isNil()) return true;
    for (const char16_t c : text.utf16())
        if ((c < u'0' || c > u'9') && signs->find(c) == std::u16string_view::npos) return false;
    return true;
}

}  // namespace

void UITextField::setText(const NSString& t)
{
    text_ = t;
    // The old indexes could lie past the end of a shorter text, so both ends move.
    anchor_ = caret_ = textLength();
    keepCaretInView();
    setNeedsDisplay();
}

NSRange UITextField::selectedRange() const
{
    // The indexes are unsigned, so the smaller is taken from the larger: anchor 5 and caret 2 give
    // location 2, length 3.
    return NSMakeRange(std::min(anchor_, caret_), anchor_ > caret_ ? anchor_ - caret_ : caret_ - anchor_);
}

bool UITextField::becomeFirstResponder()
{
    if (editing_) return true;
    UIWindow* w = window();
    if (!w || !enabled()) return false;
    // The delegate and the event's targets may let go of the field; this reference holds it until
    // the function returns.
    auto keep = self();
    // A delegate without an answer gives nullopt, which is not equal to false, so only an explicit
    // false refuses.
    if (auto d = delegate.lock())
        if (d->textFieldShouldBeginEditing(this) == false) return false;
    // The focus moving from another field keeps the keyboard up.
    auto* current = w->firstResponder();
    if (current && current != this) {
        // The other field's resignFirstResponder reads this flag and leaves the keyboard up. It is
        // static because one field sets it and another reads it, and it is cleared at once so that
        // a later resign hides the keyboard again.
        handingOver_ = true;
        const bool let = current->resignFirstResponder();
        handingOver_ = false;
        if (!let) return false;
    }
    w->setFirstResponder(this);
    // Set before keepCaretInView, which does nothing for a field that is not editing.
    editing_ = true;
    keepCaretInView();
    setNeedsDisplay();
    NXKeyboardView::showFor(*this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    if (auto d = delegate.lock()) d->textFieldDidBeginEditing(this);
    return true;
}

bool UITextField::resignFirstResponder()
{
    if (!editing_) return true;
    auto keep = self();
    if (auto d = delegate.lock())
        if (d->textFieldShouldEndEditing(this) == false) return false;
    // Cleared before anyone is told, so a nested call to resign returns at the top.
    editing_ = false;
    hideEditMenu();
    setNeedsDisplay();
    if (UIWindow* w = window()) {
        if (w->firstResponder() == this) w->setFirstResponder(nullptr);
        if (!handingOver_) NXKeyboardView::hideFrom(*w);
    }
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    if (auto d = delegate.lock()) d->textFieldDidEndEditing(this);
    return true;
}

void UITextField::willMoveToWindow(UIWindow* newWindow)
{
    // The check on hold_ keeps a second move into a window from adding another recognizer.
    if (newWindow && !hold_) {
        // The press and hold that brings the edit menu.
        hold_ = UIGestureRecognizer::initWithTarget<UILongPressGestureRecognizer>(self(), NX_SEL(UITextField, held));
        hold_->cancelsTouchesInView = true;
        addGestureRecognizer(hold_);
    }
    if (!editing_ || newWindow == window()) return;
    auto keep = self();
    editing_ = false;
    hideEditMenu();
    // window() is still the window being left here, so its responder and keyboard are the ones
    // cleared.
    if (UIWindow* w = window()) {
        if (w->firstResponder() == this) w->setFirstResponder(nullptr);
        NXKeyboardView::hideFrom(*w);
    }
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    if (auto d = delegate.lock()) d->textFieldDidEndEditing(this);
}

bool UITextField::replace(NSRange range, const NSString& replacement)
{
    if (!keyboardTypes(keyboardType, replacement)) return false;
    auto keep = self();
    if (auto d = delegate.lock())
        if (d->textField_shouldChangeCharactersInRange_replacementString(this, range, replacement) == false) return false;
    const NSString current = text_.isNil() ? NSString("") : text_;
    const NSString put = replacement.isNil() ? NSString("") : replacement;
    // The range must lie within the text. With "abcdef", location 2, length 3 and "X", the result
    // is "ab" + "X" + "f", and the caret lands at 3.
    text_ = current.substringToIndex(range.location).stringByAppendingString(put).stringByAppendingString(
        current.substringFromIndex(range.max()));
    anchor_ = caret_ = range.location + put.length();
    hideEditMenu();
    keepCaretInView();
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    return true;
}

void UITextField::insertText(const NSString& typed) { replace(selectedRange(), typed); }

void UITextField::deleteBackward()
{
    const NSRange selected = selectedRange();
    if (selected.length > 0) {
        replace(selected, "");
        return;
    }
    // At the start of the text this gives 0, so nothing is replaced and the delegate is not asked.
    const NSUInteger from = characterBefore(caret_);
    if (from < caret_) replace(NSMakeRange(from, caret_ - from), "");
}

NSUInteger UITextField::characterBefore(NSUInteger i) const
{
    if (i == 0) return 0;
    // A pair of surrogates goes as one character.
    const unichar low = text_.characterAtIndex(i - 1);
    return (i >= 2 && low >= 0xDC00 && low <= 0xDFFF) ? i - 2 : i - 1;
}

NSUInteger UITextField::characterAfter(NSUInteger i) const
{
    const NSUInteger n = textLength();
    if (i >= n) return n;
    const unichar high = text_.characterAtIndex(i);
    return (i + 1 < n && high >= 0xD800 && high <= 0xDBFF) ? i + 2 : i + 1;
}

void UITextField::pressReturn()
{
    auto keep = self();
    if (auto d = delegate.lock())
        if (d->textFieldShouldReturn(this) == false) return;
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
}

void UITextField::touchesBegan(const NSSetOfTouches& t, UIEvent* e)
{
    hideEditMenu();
    UIControl::touchesBegan(t, e);
}

void UITextField::touchesEnded(const NSSetOfTouches& t, UIEvent* e)
{
    UIControl::touchesEnded(t, e);
    // A field already editing answers true at once, so a further tap just moves the caret.
    if (!touchInside(t) || !becomeFirstResponder()) return;
    moveCaret(indexAt(t.front()->locationInView(this)), false);
}

void UITextField::held(const id& recognizer)
{
    auto* hold = static_cast<UILongPressGestureRecognizer*>(recognizer.get());
    // A long press reports more states as the finger moves and lifts; only its start acts.
    if (hold->state() != UIGestureRecognizerStateBegan || !becomeFirstResponder()) return;
    moveCaret(indexAt(hold->locationInView(this)), false);
    showEditMenu();
}

void UITextField::hideEditMenu() const
{
    auto& menu = UIMenuController::sharedMenuController();
    if (menu.menuVisible()) menu.setMenuVisible(false, false);
}

/*
 * Defines the keyboard's notification names and its frame, and feeds text to an input in UTF-16
 * pieces.
 */
#include "platform/uikit/UIKeyboard.h"

#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIScreen.h"

const NSString UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
const NSString UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const NSString UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
const NSString UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

namespace {
constexpr CGFloat kKeyboardHeight = 216;
}  // namespace

CGRect NXKeyboardFrame()
{
    const CGRect screen = UIScreen::mainScreen().bounds();
    return CGRectMake(0, screen.size.height - kKeyboardHeight, screen.size.width, kKeyboardHeight);
}

void NXKeyboardType(UIKeyInput& input, const NSString& text)
{
    const std::u16string units = text.utf16();
    for (size_t i = 0; i < units.size(); ++i) {
        // A high surrogate (D800 to DBFF) is sent with the unit after it, or alone at the end of
        // the text: 0061 D83D DE00 makes two calls, of one unit and of two.
        const bool pair = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size();
        input.insertText(NSString::stringWithCharacters(&units[i], pair ? 2 : 1));
        if (pair) ++i;
    }
}

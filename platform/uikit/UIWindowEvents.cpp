// The hardware keyboard's and the wheel's way into the window: keys and typed
// text go to the first responder, the wheel to the view under the pointer,
// as touches go to the view hit.

#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIWindow.h"

void UIWindow::sendEvent(UIPressesEvent& event)
{
    auto keep = self();
    UIResponder* to = firstResponder_ ? firstResponder_ : this;
    to->pressesBegan(event.allPresses(), &event);
}

void UIWindow::sendText(const NSString& text)
{
    if (auto* input = dynamic_cast<UIKeyInput*>(firstResponder_)) NXKeyboardType(*input, text);
}

bool UIWindow::sendEvent(UIScrollEvent& event)
{
    UIView* hit = hitTest(event.locationInView(nullptr), nullptr);
    if (!hit) return false;
    auto keep = hit->self();
    hit->scrollWheel(&event);
    return true;
}

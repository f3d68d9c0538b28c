#include "platform/uikit/UIAlertView.h"

#include "platform/uikit/UIScreen.h"

void UIAlertView::setUp(const NSString& alertTitle, const NSString& alertMessage,
                        const std::shared_ptr<UIAlertViewDelegate>& alertDelegate, const NSString& cancelButtonTitle,
                        const std::vector<NSString>& otherButtonTitles)
{
    title = alertTitle;
    message = alertMessage;
    delegate = alertDelegate;
    if (!cancelButtonTitle.isNil()) cancelButtonIndex = addButtonWithTitle(cancelButtonTitle);
    for (const auto& t : otherButtonTitles) {
        const NSInteger i = addButtonWithTitle(t);
        if (firstOtherButtonIndex < 0) firstOtherButtonIndex = i;
    }
}

void UIAlertView::show()
{
    const CGRect screen = UIScreen::mainScreen().bounds();
    CGRect f = frame();
    // An alert of nothing but its title and message (a "please wait") is as
    // high as they are; one with buttons or controls of its own keeps the room
    // they were laid out in.
    if (subviews().empty()) f.size.height = textHeight() + kTextMargin;
    setFrame(CGRectMake((screen.size.width - f.size.width) / 2, (screen.size.height - f.size.height) / 2, f.size.width, f.size.height));
    showOn(nullptr);
}

void UIAlertView::showGoing(double share) { setAlpha(1 - share); }

void UIAlertView::clicked(NSInteger i) { if (auto d = delegate.lock()) d->alertView_clickedButtonAtIndex(this, i); }
void UIAlertView::willDismiss(NSInteger i) { if (auto d = delegate.lock()) d->alertView_willDismissWithButtonIndex(this, i); }
void UIAlertView::didDismiss(NSInteger i) { if (auto d = delegate.lock()) d->alertView_didDismissWithButtonIndex(this, i); }

#include "platform/uikit/UIAlertView.h"

#include <algorithm>

#include "platform/uikit/UIScreen.h"

namespace {
// The platform's alert buttons: 44 points apart, each 40 high, 10 points in
// from the box's sides; two side by side keep 8 points between them.
constexpr CGFloat kButtonPitch = 44, kButtonHeight = 40, kButtonInset = 10, kButtonGap = 8;
// Room between what the alert holds and its buttons, and under the last row.
constexpr CGFloat kContentGap = 5, kBottomMargin = 6;
}  // namespace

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
    if (numberOfButtons() > 0) f.size.height = layOutButtons(buttonsTop());
    setFrame(CGRectMake((screen.size.width - f.size.width) / 2, (screen.size.height - f.size.height) / 2, f.size.width, f.size.height));
    showOn(nullptr);
}

CGFloat UIAlertView::buttonsTop() const
{
    CGFloat laid = bounds().size.height;
    for (NSInteger i = 0; i < numberOfButtons(); ++i) laid = std::min(laid, buttonAtIndex(i)->frame().origin.y);
    CGFloat top = std::max(textHeight() + kContentGap, laid);
    for (const auto& v : subviews())
        if (!isOwnButton(v.get())) top = std::max(top, CGRectGetMaxY(v->frame()) + kContentGap);
    return top;
}

// Two buttons share a row, the cancel button on the left (as the platform's
// interface guidelines lay an alert's choice); one, or three and more, are
// stacked full width in order with the cancel button last, at the bottom.
CGFloat UIAlertView::layOutButtons(CGFloat top)
{
    const CGFloat width = bounds().size.width - 2 * kButtonInset;
    std::vector<UIButton*> order;
    for (NSInteger i = 0; i < numberOfButtons(); ++i)
        if (i != cancelButtonIndex) order.push_back(buttonAtIndex(i));
    if (UIButton* cancel = buttonAtIndex(cancelButtonIndex)) order.insert(order.size() == 1 ? order.begin() : order.end(), cancel);
    if (order.size() == 2) {
        const CGFloat half = (width - kButtonGap) / 2;
        order[0]->setFrame(CGRectMake(kButtonInset, top, half, kButtonHeight));
        order[1]->setFrame(CGRectMake(kButtonInset + half + kButtonGap, top, half, kButtonHeight));
        return top + kButtonPitch + kBottomMargin;
    }
    for (auto* b : order) {
        b->setFrame(CGRectMake(kButtonInset, top, width, kButtonHeight));
        top += kButtonPitch;
    }
    return top + kBottomMargin;
}

void UIAlertView::showGoing(double share) { setAlpha(1 - share); }

void UIAlertView::clicked(NSInteger i) { if (auto d = delegate.lock()) d->alertView_clickedButtonAtIndex(this, i); }
void UIAlertView::willDismiss(NSInteger i) { if (auto d = delegate.lock()) d->alertView_willDismissWithButtonIndex(this, i); }
void UIAlertView::didDismiss(NSInteger i) { if (auto d = delegate.lock()) d->alertView_didDismissWithButtonIndex(this, i); }

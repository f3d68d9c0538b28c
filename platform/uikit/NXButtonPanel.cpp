/*
 * Takes a panel of stacked buttons from being shown to its did-dismiss call. A tap becomes an
 * index through the button's tag, then the subclass hears of the click, the coming dismissal and
 * its end, unless the click itself took the panel away. An animated dismissal leaves the panel in
 * the window while one block redraws it and a delayed one ends it. Both hold the panel weakly, and
 * showing it again calls the ending off.
 */
#include "platform/uikit/NXButtonPanel.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKitClock.h"
#include "platform/uikit/UIWindow.h"

static constexpr CGFloat kButtonHeight = 44;

NSInteger NXButtonPanel::addButtonWithTitle(const NSString& buttonTitle)
{
    const auto index = static_cast<NSInteger>(buttons_.size());
    auto b = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    b->setTitle(buttonTitle, UIControlStateNormal);
    b->setTag(index + 1);
    b->addTarget(shared_from_this(), NX_SEL(NXButtonPanel, buttonTapped), UIControlEventTouchUpInside);
    buttons_.push_back(b);
    addSubview(b);
    CGRect f = frame();
    // The button goes at the panel's old bottom edge, then the panel grows: one 100 high gets a
    // button at y 100, 40 high, and becomes 144 high.
    b->setFrame(CGRectMake(10, f.size.height, f.size.width - 20, kButtonHeight - 4));
    f.size.height += kButtonHeight;
    setFrame(f);
    return index;
}

NSString NXButtonPanel::buttonTitleAtIndex(NSInteger index) const
{
    auto* b = buttonAtIndex(index);
    return b ? b->titleForState(UIControlStateNormal) : NSString();
}

UIButton* NXButtonPanel::buttonAtIndex(NSInteger index) const
{
    return index >= 0 && index < numberOfButtons() ? buttons_[index].get() : nullptr;
}

bool NXButtonPanel::isOwnButton(const UIView* view) const
{
    return std::ranges::any_of(buttons_, [view](const auto& b) { return b.get() == view; });
}

void NXButtonPanel::buttonTapped(const id& sender)
{
    if (auto* b = dynamic_cast<UIButton*>(sender.get())) pressButtonAtIndex(b->tag() - 1);
}

void NXButtonPanel::pressButtonAtIndex(NSInteger index)
{
    if (!visible()) return;
    auto keep = self();
    // Held weakly because the click may also release the window.
    std::weak_ptr<UIView> window = this->window() ? this->window()->self() : nullptr;
    clicked(index);
    // An answer that took the panel away with the screen under it (a new tab
    // set) still leaves the window taking no touch while a dismissal would.
    if (!superview()) {
        if (auto w = std::static_pointer_cast<UIWindow>(window.lock())) w->beginTransition(dismissSeconds());
        return;
    }
    dismissWithClickedButtonIndex(index, true);
}

void NXButtonPanel::dismissWithClickedButtonIndex(NSInteger index, bool animated)
{
    if (!visible()) return;
    auto keep = self();
    willDismiss(index);
    UIWindow* window = this->window();
    // Visibility is asked again because willDismiss may have removed the panel; it then ends at
    // once, without a transition.
    if (!animated || !window || !visible()) return leave(index);
    dismissing_ = true;
    const NSTimeInterval seconds = dismissSeconds();
    window->beginTransition(seconds);
    // The in-between frames on the clock; the end exactly when the window's
    // transition ends.
    const NSClock::Ticks start = NSClock::monotonicTicks();
    // If showing 1 is dismissed, shown again and dismissed again before its delay runs out,
    // dismissing_ is true but showings_ is 2, so the first block does nothing.
    const unsigned showing = showings_;
    std::weak_ptr<UIView> weak = self();
    going_ = NXFrameClock::run([weak, start, seconds](NSTimeInterval) {
        auto panel = std::static_pointer_cast<NXButtonPanel>(weak.lock());
        if (panel) panel->showGoing(std::min(NSClock::seconds(NSClock::monotonicTicks() - start) / seconds, 1.0));
        return static_cast<bool>(panel);
    });
    nxuiAfterDelay(seconds, [weak, showing, index] {
        auto panel = std::static_pointer_cast<NXButtonPanel>(weak.lock());
        if (panel && panel->dismissing_ && panel->showings_ == showing) panel->leave(index);
    });
}

void NXButtonPanel::leave(NSInteger index)
{
    // The state is reset before didDismiss, so that call may show the panel again. Callers hold a
    // strong reference, since leaving the superview may drop the last other one.
    going_.reset();
    dismissing_ = false;
    showGoing(0);
    removeFromSuperview();
    didDismiss(index);
}

void NXButtonPanel::showOn(UIView* host)
{
    UIWindow* window = host ? host->window() : nullptr;
    if (!window) window = UIApplication::sharedApplication().keyWindow().get();
    if (!window || visible()) return;
    // Shown again on its way out: it stays.
    going_.reset();
    dismissing_ = false;
    ++showings_;
    showGoing(0);
    window->addSubview(self());
    window->recordShownAlert(self());
}

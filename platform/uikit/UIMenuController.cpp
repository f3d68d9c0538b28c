/*
 * Builds the edit menu afresh each time it is shown and takes it down before the chosen action
 * runs. setTargetRect must come first, since setMenuVisible finds the window, and through it the
 * first responder, from the target view. The responder is asked about each action in turn; those
 * it accepts become buttons, and actions_ pairs each button with its action so that chose can look
 * up the one tapped.
 */
#include "platform/uikit/UIMenuController.h"

#include <algorithm>

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr CGFloat kBarHeight = 36;
constexpr CGFloat kButtonPadding = 12;
constexpr CGFloat kGap = 4;              // between the bar and its target
constexpr CGFloat kStatusBarHeight = 20;  // the menu never covers it

// The bar's face: dark and rounded, a thin line between its buttons.
class NXEditMenuBar : public UIView {
public:
    void drawRect(CGRect) override
    {
        CGContextRef c = UIGraphicsGetCurrentContext();
        CGContextSetRGBFillColor(c, 0.1, 0.1, 0.1, 0.92);
        CGContextBeginPath(c);
        NXContextAddRoundedRect(c, bounds(), 7, 7);
        CGContextFillPath(c);
        CGContextSetRGBFillColor(c, 0.45, 0.45, 0.45, 1);
        for (size_t i = 1; i < subviews().size(); ++i)
            CGContextFillRect(c, CGRectMake(subviews()[i]->frame().origin.x, 6, 1, kBarHeight - 12));
    }
};

}  // namespace

UIMenuController& UIMenuController::sharedMenuController()
{
    // Held by a shared_ptr, since shared_from_this needs an owner, and never freed, so no
    // destructor runs at exit.
    static auto* menu = new std::shared_ptr<UIMenuController>(std::make_shared<UIMenuController>());  // the process's
    return **menu;
}

void UIMenuController::setTargetRect(CGRect rect, UIView* view)
{
    targetRect_ = rect;
    targetView_ = view ? std::static_pointer_cast<UIView>(view->shared_from_this()) : nullptr;
}

void UIMenuController::setMenuVisible(bool visible, bool animated)
{
    // The old bar goes first in either case, so showing twice rebuilds the buttons instead of
    // stacking two bars.
    if (bar_) bar_->removeFromSuperview();
    bar_.reset();
    actions_.clear();
    auto target = targetView_.lock();
    UIWindow* window = target ? target->window() : nullptr;
    if (!visible || !window || !window->firstResponder()) return;
    UIResponder* responder = window->firstResponder();
    const std::pair<const char*, SEL> offered[] = {
        {"editmenu_select", NX_SEL(UIResponder, select)}, {"editmenu_selectall", NX_SEL(UIResponder, selectAll)},
        {"editmenu_cut", NX_SEL(UIResponder, cut)},       {"editmenu_copy", NX_SEL(UIResponder, copy)},
        {"editmenu_paste", NX_SEL(UIResponder, paste)},
    };
    auto bar = UIView::initWithFrame<NXEditMenuBar>(CGRectZero);
    bar->setBackgroundColor(UIColor::clearColor());
    const auto font = UIFont::boldSystemFontOfSize(14);
    CGFloat x = 0;
    for (const auto& [title, action] : offered) {
        if (!responder->canPerformAction(action, shared_from_this())) continue;
        const NSString shown = NSLocalizedString(title, NSString());
        const CGFloat width = std::ceil(sizeWithFont(shown, font).width) + 2 * kButtonPadding;
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(x, 0, width, kBarHeight));
        button->setTitle(shown, UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->titleLabel()->font = font;
        button->addTarget(shared_from_this(), NX_SEL(UIMenuController, chose), UIControlEventTouchUpInside);
        bar->addSubview(button);
        // The raw pointer serves only as a key for chose; the bar's subviews own the button.
        actions_.push_back({button.get(), action});
        x += width;
    }
    if (actions_.empty()) return;
    // Over the target, centred on it and kept on the screen; under it when
    // the status bar is in the way.
    const CGRect around = target->convertRect(targetRect_, nullptr);
    const CGRect screen = window->bounds();
    CGFloat top = around.origin.y - kGap - kBarHeight;
    // A target at y 50 gives 50 - 4 - 36 = 10, less than 20, so the bar moves below; at y 60 it
    // gives 20 and stays above.
    if (top < kStatusBarHeight) top = CGRectGetMaxY(around) + kGap;
    // The inner max keeps clamp's upper bound from falling below its lower one when the bar is
    // wider than the screen; the bar then starts at 0.
    const CGFloat left = std::clamp(CGRectGetMidX(around) - x / 2, CGFloat(0), std::max(CGFloat(0), screen.size.width - x));
    bar->setFrame(CGRectMake(left, top, x, kBarHeight));
    window->addSubview(bar);
    bar_ = bar;
}

void UIMenuController::chose(const id& sender)
{
    auto keep = shared_from_this();
    auto keepBar = bar_;  // the button being tapped lives in it
    auto it = std::find_if(actions_.begin(), actions_.end(), [&](const auto& a) { return a.first == sender.get(); });
    auto target = targetView_.lock();
    UIWindow* window = target ? target->window() : nullptr;
    if (it == actions_.end() || !window) return;
    // Copied out, since hiding the menu clears actions_ and leaves the iterator dangling.
    const SEL action = it->second;
    setMenuVisible(false, false);
    // Asked again, as the first responder may no longer be the one the buttons were built for.
    if (UIResponder* responder = window->firstResponder(); responder && responder->canPerformAction(action, keep))
        action.perform(responder, keep);
}

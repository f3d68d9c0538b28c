/*
 * Turns the spinner with a repeating timer that lives while the view animates, sits in a window
 * and is not hidden. Starting, stopping and changing window each end in followShown, which weighs
 * that condition against whether turn_ is set and makes or drops the timer. A tick moves step_ on
 * and asks for a redraw.
 */
#include "platform/uikit/UIActivityIndicatorView.h"

#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIKitClock.h"

std::shared_ptr<UIActivityIndicatorView> UIActivityIndicatorView::initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle style)
{
    const CGFloat side = style == UIActivityIndicatorViewStyleWhiteLarge ? 37 : 20;
    auto v = UIView::initWithFrame<UIActivityIndicatorView>(CGRectMake(0, 0, side, side));
    v->activityIndicatorViewStyle = style;
    v->setHidden(true);
    return v;
}

UIActivityIndicatorView::~UIActivityIndicatorView()
{
    if (turn_) turn_->invalidate();
}

void UIActivityIndicatorView::startAnimating()
{
    animating_ = true;
    setHidden(false);
    followShown();
}

void UIActivityIndicatorView::stopAnimating()
{
    animating_ = false;
    if (hidesWhenStopped) setHidden(true);
    followShown();
}

void UIActivityIndicatorView::didMoveToWindow() { followShown(); }

void UIActivityIndicatorView::followShown()
{
    const bool shown = animating_ && window() && !hidden();
    // turn_ itself records that it turns, so a repeated call neither adds a second timer nor
    // invalidates a null one.
    if (shown == (turn_ != nullptr)) return;
    if (!shown) {
        turn_->invalidate();
        turn_.reset();
        return;
    }
    // Held weakly, since the view owns the timer through turn_ and a strong capture would keep the
    // view alive.
    std::weak_ptr<UIView> weak = self();
    turn_ = nxuiRepeating(1.0 / 12, [weak] {
        auto indicator = std::static_pointer_cast<UIActivityIndicatorView>(weak.lock());
        if (!indicator) return;
        // Hidden on the way (setHidden tells no one), it stops turning here.
        if (indicator->hidden()) return indicator->followShown();
        // Wraps after the twelfth spoke: 11 goes to 0.
        indicator->step_ = (indicator->step_ + 1) % 12;
        indicator->setNeedsDisplay();
    });
}

/*
 * Gathers what a window must draw again, decides which touches reach its views and times its
 * slides. Between frames, views add marks and content moves; the frame then takes the move before
 * the marked rectangle, because a move that comes to nothing turns its held marks into window
 * marks. Alerts are held weakly, and the topmost one showing limits hit testing and keeps the
 * keyboard from being raised. Separate end times for slides, motions and animations are zeroed by
 * delayed calls.
 */
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/uikit/NXButtonPanel.h"
#include "platform/uikit/NXKeyboardView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKitClock.h"
#include "platform/uikit/detail/NXDrawing.h"

void UIWindow::makeKeyWindow() { UIApplication::sharedApplication().setKeyWindow(std::static_pointer_cast<UIWindow>(self())); }

void UIWindow::makeKeyAndVisible()
{
    makeKeyWindow();
    setHidden(false);
}

void UIWindow::setNeedsDisplayInWindowRect(CGRect rect)
{
    if (CGRectIsEmpty(rect)) return;
    needingDisplay_ = CGRectUnion(needingDisplay_, rect);
    const CGRect b = bounds(), r = needingDisplay_;
    // The marks are one bounding rectangle, so small marks in two opposite corners already make
    // the whole window due. The flag then holds until the next take.
    whole_ = whole_ || (r.origin.x <= b.origin.x && r.origin.y <= b.origin.y && CGRectGetMaxX(r) >= CGRectGetMaxX(b) &&
                        CGRectGetMaxY(r) >= CGRectGetMaxY(b));
}

void UIWindow::moveContent(CGRect region, CGPoint by, UIView* layer)
{
    if (whole_ || (by.x == 0 && by.y == 0)) return;
    // Only one move can wait. A second one for another region or layer is drawn instead of moved,
    // and the first stays as it was.
    if (contentMove_ && (!(contentMove_->region == region) || contentMove_->layer.lock().get() != layer)) {
        setNeedsDisplayInWindowRect(region);
        return;
    }
    if (layer) {
        if (contentLayer() != layer) {
            contentLayer_ = layer->self();
            // The old marks are in the former layer's coordinates and mean nothing in the new one.
            layerMarks_.clear();
        }
    } else {
        markUncovered(region, by);
    }
    const CGPoint before = contentMove_ ? contentMove_->by : CGPointZero;
    // Moves add up: (0, -10) and then (0, -5) wait as (0, -15).
    contentMove_ = ContentMove{region, CGPointMake(before.x + by.x, before.y + by.y), layer != nullptr,
                               layer ? layer->self() : nullptr};
}

void UIWindow::markUncovered(CGRect region, CGPoint by)
{
    // Stale pixels already marked travel with the content.
    const CGRect marked = CGRectIntersection(needingDisplay_, region);
    if (!CGRectIsEmpty(marked)) setNeedsDisplayInWindowRect(CGRectIntersection(CGRectOffset(marked, by.x, by.y), region));
    // What no moved pixel covers: a strip along each edge the content left.
    const CGFloat w = std::min(std::abs(by.x), region.size.width), h = std::min(std::abs(by.y), region.size.height);
    // For a region from y 0 to 100 moved by (0, -10), h is 10 and y is 90, so the bottom strip is
    // marked. The other strip has no width and is dropped as empty. A move longer than the region
    // marks all of it.
    const CGFloat x = by.x > 0 ? region.origin.x : CGRectGetMaxX(region) - w;
    const CGFloat y = by.y > 0 ? region.origin.y : CGRectGetMaxY(region) - h;
    setNeedsDisplayInWindowRect(CGRectMake(x, region.origin.y, w, region.size.height));
    setNeedsDisplayInWindowRect(CGRectMake(region.origin.x, y, region.size.width, h));
}

namespace {

// A mark among marks: one with every mark it meets.
void addMark(std::vector<CGRect>& marks, CGRect mark)
{
    if (CGRectIsEmpty(mark)) return;
    for (auto it = marks.begin(); it != marks.end();) {
        if (CGRectIntersectsRect(*it, mark)) {
            mark = CGRectUnion(mark, *it);
            marks.erase(it);
            it = marks.begin();  // the wider mark may meet one passed
        } else {
            ++it;
        }
    }
    marks.push_back(mark);
}

}  // namespace

void UIWindow::setContentLayerNeedsDisplay(CGRect inLayer, CGRect inWindow)
{
    addMark(layerMarks_, inLayer);
    // A mark held here is dropped if takeContentMove hands the move out, and becomes a window mark
    // if it does not.
    if (contentMove_ && contentMove_->layered && contentMove_->layer.lock() == contentLayer_.lock())
        layerMarksShown_ = CGRectUnion(layerMarksShown_, inWindow);
    else
        setNeedsDisplayInWindowRect(inWindow);
}

std::optional<UIWindow::ContentMove> UIWindow::takeContentMove()
{
    auto move = std::exchange(contentMove_, std::nullopt);
    const CGRect shown = std::exchange(layerMarksShown_, CGRectZero);
    // Opposite moves may have summed to zero, and a whole redraw needs no move; either way the
    // held marks must now reach the window.
    if (whole_ || (move && move->by.x == 0 && move->by.y == 0)) {
        setNeedsDisplayInWindowRect(shown);
        return std::nullopt;
    }
    return move;
}

CGRect UIWindow::takeRectNeedingDisplay()
{
    const CGRect b = bounds();
    // Compared at each take, so nobody has to mark the strip when the bar's look changes.
    std::string statusBar = isKeyWindow() && !UIApplication::sharedApplication().statusBarHidden() ? NXStatusBarLook() : "";
    if (statusBar != statusBarShown_) {
        setNeedsDisplayInWindowRect(CGRectMake(b.origin.x, b.origin.y, b.size.width, kNXStatusBarHeight));
        statusBarShown_ = std::move(statusBar);
    }
    CGRect r = whole_ ? b : needingDisplay_;
    whole_ = false;
    needingDisplay_ = CGRectZero;
    // Clips to the bounds: a mark from x -10, 30 wide, in a window starting at 0 leaves 0 to 20.
    // One wholly outside gives an empty rectangle.
    const CGFloat left = std::max(r.origin.x, b.origin.x), top = std::max(r.origin.y, b.origin.y);
    const CGFloat right = std::min(CGRectGetMaxX(r), CGRectGetMaxX(b)), bottom = std::min(CGRectGetMaxY(r), CGRectGetMaxY(b));
    return right > left && bottom > top ? CGRectMake(left, top, right - left, bottom - top) : CGRectZero;
}

bool UIWindow::isKeyWindow() const { return UIApplication::sharedApplication().keyWindow().get() == this; }

std::shared_ptr<UIView> UIWindow::visibleAlert() const
{
    // One on its way out is no longer showing (the window is in transition
    // until it has gone).
    for (auto it = shownAlerts_.rbegin(); it != shownAlerts_.rend(); ++it) {
        auto alert = it->lock();
        if (!alert) continue;
        if (auto* panel = dynamic_cast<NXButtonPanel*>(alert.get()); panel ? panel->visible() : alert->superview() != nullptr) return alert;
    }
    return nullptr;
}

void UIWindow::recordShownAlert(const std::shared_ptr<UIView>& alert)
{
    // An alert shown again moves to the end, which visibleAlert searches first, and is counted
    // again.
    std::erase_if(shownAlerts_, [&](const std::weak_ptr<UIView>& shown) { return shown.expired() || shown.lock() == alert; });
    shownAlerts_.push_back(alert);
    ++alertsShown_;
}

void UIWindow::beginTransition(NSTimeInterval seconds) { extend(&UIWindow::transitionEnd_, seconds); }

void UIWindow::beginMotion(NSTimeInterval seconds) { extend(&UIWindow::motionEnd_, seconds); }

void UIWindow::beginAnimation(NSTimeInterval seconds) { extend(&UIWindow::animationEnd_, seconds); }

void UIWindow::extend(NSClock::Ticks UIWindow::*kept, NSTimeInterval seconds)
{
    const NSClock::Ticks end = NSClock::monotonicTicks() + NSClock::ticks(seconds);
    // Ends only move later: 0.1 seconds begun 0.1 into a 0.35 second slide change nothing.
    if (end <= this->*kept) return;
    this->*kept = end;
    std::weak_ptr<UIView> weak = self();
    nxuiAfterDelay(seconds, [weak, kept, end] {
        auto window = std::static_pointer_cast<UIWindow>(weak.lock());
        // After an extension the earlier call finds another end kept and leaves it alone; only the
        // latest call clears it.
        if (window && window.get()->*kept == end) window.get()->*kept = 0;
    });
}

namespace {
// The end may have passed before the delayed call clears it, hence the floor at 0.
NSTimeInterval leftUntil(NSClock::Ticks end) { return end == 0 ? 0 : NSClock::seconds(std::max<NSClock::Ticks>(end - NSClock::monotonicTicks(), 0)); }
}  // namespace

NSTimeInterval UIWindow::transitionTimeLeft() const { return std::max(slideTimeLeft(), leftUntil(animationEnd_)); }

NSTimeInterval UIWindow::slideTimeLeft() const { return leftUntil(std::max(transitionEnd_, motionEnd_)); }

void UIWindow::didAddSubview(UIView* subview)
{
    NXKeyboardView* keyboard = NXKeyboardView::of(*this);
    // With an alert showing, raising the keyboard would put it over the alert.
    if (keyboard && subview != keyboard && !dynamic_cast<NXButtonPanel*>(subview) && !visibleAlert()) bringSubviewToFront(keyboard);
}

UIView* UIWindow::hitTest(CGPoint p, UIEvent* event)
{
    // Motions and animations are not tested, so touches pass during them.
    if (transitionEnd_ != 0) return nullptr;
    UIView* hit = UIView::hitTest(p, event);
    const auto alert = visibleAlert();
    if (!hit || !alert || alert->superview() != this) return hit;
    // The window's own subview the hit lies in must be the alert or above it.
    UIView* top = hit;
    while (top->superview() && top->superview() != this) top = top->superview();
    // The hit was the window's own background, which lies below the alert.
    if (top == this) return nullptr;
    const auto& layers = subviews();
    const auto at = [&](const UIView* v) {
        return std::find_if(layers.begin(), layers.end(), [&](const auto& s) { return s.get() == v; });
    };
    // Subviews run from back to front. With a screen, an alert and a keyboard in that order, a hit
    // in the screen is refused and one in the keyboard stands.
    return at(top) >= at(alert.get()) ? hit : nullptr;
}

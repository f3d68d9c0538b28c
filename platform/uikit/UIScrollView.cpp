#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/NXScrollIndicator.h"
#include "platform/uikit/UIKitClock.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollEvent.h"

// How long a scrolling animation takes before its end is reported.
static constexpr NSTimeInterval kScrollAnimationDuration = 0.3;

namespace {

// A glide ends when the content moves slower than this (points per second).
constexpr double kSlowestGlide = 20;
// What moves on its own moves a step each frame of the display.
constexpr NSTimeInterval kGlideStep = 1.0 / 60;

// How far content shows past an edge for a pull past it over a dimension.
CGFloat band(CGFloat pull, CGFloat dimension)
{
    if (dimension <= 0) return 0;
    const CGFloat x = std::fabs(pull);
    return std::copysign((1 - 1 / (x * UIScrollView::kRubberBandCoefficient / dimension + 1)) * dimension, pull);
}

// The pull that shows content this far past an edge.
CGFloat unband(CGFloat shown, CGFloat dimension)
{
    if (dimension <= 0) return 0;
    const CGFloat b = std::min<CGFloat>(std::fabs(shown), dimension * 0.99);
    return std::copysign(b / (UIScrollView::kRubberBandCoefficient * (1 - b / dimension)), shown);
}

// The offsets the content rests between: its edges.
struct Edges {
    CGPoint min, max;
};

Edges OffsetEdges(const UIScrollView& sv)
{
    const CGSize s = sv.bounds().size, c = sv.contentSize();
    const UIEdgeInsets i = sv.contentInset();
    return {CGPointMake(-i.left, -i.top),
            CGPointMake(std::max(c.width + i.right - s.width, -i.left), std::max(c.height + i.bottom - s.height, -i.top))};
}

// An offset as the screen can show it: on its grid of device pixels, to the
// nearest pixel, a half pixel up. Half a pixel cannot be one colour and its
// other half another, so the platform keeps offsets whole (3.8 reads back 4
// on a 1x screen, -187.5 reads back -187.33333333333334 on a 3x one), and a
// moved picture is the same pixels drawn again.
CGPoint onDevicePixels(CGPoint o)
{
    const CGFloat s = UIScreen::mainScreen().nativeScale();
    if (!(s > 0)) return o;
    return CGPointMake(std::floor(o.x * s + 0.5) / s, std::floor(o.y * s + 0.5) / s);
}

}  // namespace

void UIScrollView::setContentOffset(CGPoint wanted, bool animated)
{
    const CGPoint offset = onDevicePixels(wanted);
    CGRect b = bounds();
    const bool moved = !(b.origin == offset);
    b.origin = offset;
    setBounds(b);
    auto keep = self();
    if (moved) {
        contentOffsetDidChange();
        showIndicators();
        if (auto d = delegate()) d->scrollViewDidScroll(this);
    }
    if (animated) {
        std::weak_ptr<UIView> weak = keep;
        nxuiAfterDelay(kScrollAnimationDuration, [weak] {
            if (auto v = std::static_pointer_cast<UIScrollView>(weak.lock()))
                if (auto d = v->delegate()) d->scrollViewDidEndScrollingAnimation(v.get());
        });
    }
}

bool UIScrollView::touchesShouldCancelInContentView(UIView* view) const { return !dynamic_cast<UIControl*>(view); }

void UIScrollView::setContentInset(UIEdgeInsets inset)
{
    contentInset_ = inset;
    if (dragging_) return;
    const CGPoint o = clampedOffset(contentOffset());
    if (!(o == contentOffset())) setContentOffset(o);
}

// The offset within the content (and its insets).
CGPoint UIScrollView::clampedOffset(CGPoint o) const
{
    const Edges e = OffsetEdges(*this);
    return CGPointMake(std::clamp(o.x, e.min.x, e.max.x), std::clamp(o.y, e.min.y, e.max.y));
}

bool UIScrollView::scrollsAcross() const
{
    return alwaysBounceHorizontal || contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width;
}

bool UIScrollView::scrollsDown() const
{
    return alwaysBounceVertical || contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height;
}

CGPoint UIScrollView::bandedOffset(CGPoint o) const
{
    const Edges e = OffsetEdges(*this);
    const auto axis = [](CGFloat v, CGFloat lo, CGFloat hi, CGFloat d, bool bouncing) {
        if (v < lo) return bouncing ? lo + band(v - lo, d) : lo;
        if (v > hi) return bouncing ? hi + band(v - hi, d) : hi;
        return v;
    };
    const CGSize s = bounds().size;
    return CGPointMake(axis(o.x, e.min.x, e.max.x, s.width, bounces && scrollsAcross()),
                       axis(o.y, e.min.y, e.max.y, s.height, bounces && scrollsDown()));
}

CGPoint UIScrollView::unbandedOffset(CGPoint o) const
{
    const Edges e = OffsetEdges(*this);
    const auto axis = [](CGFloat v, CGFloat lo, CGFloat hi, CGFloat d) {
        if (v < lo) return lo + unband(v - lo, d);
        if (v > hi) return hi + unband(v - hi, d);
        return v;
    };
    const CGSize s = bounds().size;
    return CGPointMake(axis(o.x, e.min.x, e.max.x, s.width), axis(o.y, e.min.y, e.max.y, s.height));
}

// The offset within the content (and its insets), on a page when paging.
CGPoint UIScrollView::restingOffset(CGPoint o) const
{
    const CGSize s = bounds().size;
    const Edges e = OffsetEdges(*this);
    o = clampedOffset(o);
    if (pagingEnabled) {
        if (s.width > 0) o.x = std::clamp(std::round(o.x / s.width) * s.width, e.min.x, e.max.x);
        if (s.height > 0) o.y = std::clamp(std::round(o.y / s.height) * s.height, e.min.y, e.max.y);
    }
    return o;
}

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated)
{
    const CGRect b = bounds();
    CGPoint o = b.origin;
    if (CGRectGetMaxX(rect) > CGRectGetMaxX(b)) o.x = CGRectGetMaxX(rect) - b.size.width;
    if (rect.origin.x < o.x) o.x = rect.origin.x;
    if (CGRectGetMaxY(rect) > CGRectGetMaxY(b)) o.y = CGRectGetMaxY(rect) - b.size.height;
    if (rect.origin.y < o.y) o.y = rect.origin.y;
    setContentOffset(restingOffset(o), animated);
}

// Begins only along a way the content scrolls, so that a sideways swipe on a
// list still reaches its rows; a finger on gliding content takes the touches.
class UIScrollView::Pan : public UIPanGestureRecognizer {
public:
    void touchesBegan(const NSSetOfTouches& touches, UIEvent* event) override
    {
        UIPanGestureRecognizer::touchesBegan(touches, event);
        if (auto* sv = scrollView(); sv && sv->catchGlide()) takeTouches();
    }
    // How far the finger went before the pan began.
    CGPoint lead() const
    {
        const CGPoint at = locationInView(nullptr);
        return CGPointMake(at.x - start_.x, at.y - start_.y);
    }

protected:
    bool beginsWith(CGPoint movement) const override
    {
        const auto* sv = scrollView();
        if (!sv || !sv->scrollEnabled || !UIPanGestureRecognizer::beginsWith(movement)) return false;
        return (sv->scrollsAcross() && std::fabs(movement.x) > std::fabs(movement.y)) ||
               (sv->scrollsDown() && std::fabs(movement.y) >= std::fabs(movement.x));
    }
    void reachedState() override
    {
        if (auto* sv = scrollView()) sv->panned();
    }

private:
    UIScrollView* scrollView() const { return dynamic_cast<UIScrollView*>(view()); }
};

UIPanGestureRecognizer* UIScrollView::panGestureRecognizer() { return pan_.get(); }

NSString UIScrollView::description() const
{
    return decelerating_ ? NSString::stringWithFormat("%@(gliding)", NSStringFromClass(*this)) : NSObject::description();
}

bool UIScrollView::catchGlide()
{
    if (!decelerating_) return false;
    ++glideRun_;
    setContentOffset(restingOffset(contentOffset()));
    endDecelerating();
    return true;
}

void UIScrollView::endDecelerating()
{
    auto keep = self();
    decelerating_ = false;
    fadeIndicators();
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(this);
}

void UIScrollView::showIndicators()
{
    if (!dragging_ && !decelerating_ && !zooming_) return;  // a program's own moves show none
    ++indicatorRun_;                                         // and a fade under way stops
    const CGSize s = bounds().size;
    const bool shows[] = {showsVerticalScrollIndicator && contentSize_.height > s.height,
                          showsHorizontalScrollIndicator && contentSize_.width > s.width};
    for (int axis : {NXScrollIndicator::Vertical, NXScrollIndicator::Horizontal}) {
        auto& bar = indicators_[axis];
        if (!shows[axis]) {
            if (bar) bar->removeFromSuperview();
            continue;
        }
        if (!bar) bar = NXScrollIndicator::indicatorAlong(static_cast<NXScrollIndicator::Axis>(axis));
        bar->setAlpha(1);
        bar->placeIn(*this);
        // Over the content, rows that came into view included.
        if (bar->superview() != this) addSubview(bar);
        else if (subviews().back() != bar) bringSubviewToFront(bar.get());
    }
}

void UIScrollView::fadeIndicators()
{
    const unsigned run = ++indicatorRun_;
    if (std::none_of(std::begin(indicators_), std::end(indicators_), [&](const auto& bar) { return bar && bar->superview() == this; })) return;
    std::weak_ptr<UIView> weak = self();
    nxuiAfterDelay(kIndicatorLinger, [weak, run] {
        if (auto v = std::static_pointer_cast<UIScrollView>(weak.lock())) v->fadeIndicators(run, 1);
    });
}

// One step of the indicators' fade, a frame each; faded out, they leave the content.
void UIScrollView::fadeIndicators(unsigned run, int step)
{
    if (run != indicatorRun_) return;
    const int steps = static_cast<int>(std::lround(kIndicatorFade / kGlideStep));
    for (const auto& bar : indicators_) {
        if (!bar || bar->superview() != this) continue;
        if (step >= steps) bar->removeFromSuperview();
        else bar->setAlpha(1 - static_cast<CGFloat>(step) / steps);
    }
    if (step >= steps) return;
    std::weak_ptr<UIView> weak = self();
    nxuiAfterDelay(kGlideStep, [weak, run, step] {
        if (auto v = std::static_pointer_cast<UIScrollView>(weak.lock())) v->fadeIndicators(run, step + 1);
    });
}

void UIScrollView::panned()
{
    if (!scrollEnabled) return;
    const CGPoint moved = pan_->translationInView(nullptr);
    switch (pan_->state()) {
    case UIGestureRecognizerStateBegan: {
        // The content follows the finger from where it went down (from where
        // the band shows it, when the finger caught it past an edge).
        const CGPoint at = unbandedOffset(contentOffset());
        panStart_ = CGPointMake(at.x - pan_->lead().x, at.y - pan_->lead().y);
        beginDragging();
        [[fallthrough]];
    }
    case UIGestureRecognizerStateChanged:
        dragTo(CGPointMake(panStart_.x - moved.x, panStart_.y - moved.y));
        break;
    case UIGestureRecognizerStateEnded:
        endDragging(panStart_, pan_->velocityInView(nullptr));
        break;
    default:
        dragging_ = false;
        setContentOffset(restingOffset(contentOffset()));
        fadeIndicators();
        break;
    }
}

void UIScrollView::scrollBy(CGPoint translation)
{
    if (!scrollEnabled) return;
    auto keep = self();
    const CGPoint began = contentOffset();
    beginDragging();
    setContentOffset(clampedOffset(CGPointMake(began.x - translation.x, began.y - translation.y)));
    endDragging(began, CGPointZero);
}

void UIScrollView::scrollWheel(UIScrollEvent* e)
{
    if (!scrollEnabled) return UIView::scrollWheel(e);
    scrollBy(CGPointMake(-e->notches().x * UIScrollEvent::kNotchStep, e->notches().y * UIScrollEvent::kNotchStep));
}

void UIScrollView::beginDragging()
{
    ++glideRun_;  // a finger on the content stops a glide
    decelerating_ = false;
    dragging_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDragging(this);
}

void UIScrollView::dragTo(CGPoint o) { setContentOffset(bandedOffset(o)); }

void UIScrollView::endDragging(CGPoint began, CGPoint velocity)
{
    auto keep = self();
    const unsigned run = ++glideRun_;
    dragging_ = false;
    if (pagingEnabled) {
        flingToPage(run, began, velocity);
        return;
    }
    if (!(contentOffset() == clampedOffset(contentOffset()))) {
        // Let go past an edge, the content springs back onto it: onto the
        // edge the delegate leaves (a pull-to-refresh header opens an inset).
        if (auto d = delegate()) d->scrollViewDidEndDragging_willDecelerate(this, true);
        decelerating_ = true;
        if (auto d = delegate()) d->scrollViewWillBeginDecelerating(this);
        if (run != glideRun_) return;  // the delegate took the content
        const CGPoint edge = clampedOffset(contentOffset()), pull = unbandedOffset(contentOffset());
        spring(run, edge, CGPointMake(pull.x - edge.x, pull.y - edge.y), CGPointZero, 0);
        return;
    }
    // Speed falls as rate^(milliseconds): exponentially, at this decay per second.
    const double speed = std::hypot(velocity.x, velocity.y);
    const double decay = decelerationRate > 0 && decelerationRate < 1 ? -1000 * std::log(decelerationRate) : 0;
    const bool glides = decay > 0 && speed > kSlowestGlide;
    if (auto d = delegate()) d->scrollViewDidEndDragging_willDecelerate(this, glides);
    if (!glides) {
        setContentOffset(restingOffset(contentOffset()));
        fadeIndicators();
        return;
    }
    decelerating_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(this);
    if (run != glideRun_) return;  // the delegate took the content
    // The content moves against the finger's coordinates: its offset falls as the finger moves on.
    glide(run, contentOffset(), CGPointMake(-velocity.x, -velocity.y), decay, 0, std::log(speed / kSlowestGlide) / decay);
}

// A paging view turns at most one page from where the drag began: the way the
// finger moved when it lifted chooses the page, a finger lifted at rest the
// nearest one. The content then glides there on the clock.
void UIScrollView::flingToPage(unsigned run, CGPoint began, CGPoint velocity)
{
    const CGSize s = bounds().size;
    const CGPoint at = contentOffset();
    auto page = [&](CGFloat start, CGFloat now, CGFloat fingerSpeed, CGFloat size) {
        if (size <= 0) return now;
        const CGFloat first = std::round(start / size);
        CGFloat target = std::round(now / size);
        if (fingerSpeed < -kSlowestGlide) target = first + 1;  // the content follows the finger backwards
        else if (fingerSpeed > kSlowestGlide) target = first - 1;
        return std::clamp(target, first - 1, first + 1) * size;
    };
    const CGPoint target = restingOffset(CGPointMake(page(began.x, at.x, velocity.x, s.width), page(began.y, at.y, velocity.y, s.height)));
    const bool glides = !(target == at);
    if (auto d = delegate()) d->scrollViewDidEndDragging_willDecelerate(this, glides);
    if (!glides) fadeIndicators();
    if (!glides || run != glideRun_) return;
    decelerating_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(this);
    if (run != glideRun_) return;  // the delegate took the content
    settle(run, at, target, 0);
}

// One step of the glide onto a page: the content slows as it arrives.
void UIScrollView::settle(unsigned run, CGPoint from, CGPoint to, int step)
{
    if (run != glideRun_) return;
    const int steps = static_cast<int>(std::lround(kScrollAnimationDuration / kGlideStep));
    if (step >= steps) {
        setContentOffset(to);
        endDecelerating();
        return;
    }
    if (step > 0) {
        const double left = 1 - static_cast<double>(step) / steps;
        const double done = 1 - left * left;
        setContentOffset(CGPointMake(from.x + (to.x - from.x) * done, from.y + (to.y - from.y) * done));
    }
    std::weak_ptr<UIView> weak = self();
    nxuiAfterDelay(kGlideStep, [weak, run, from, to, step] {
        if (auto v = std::static_pointer_cast<UIScrollView>(weak.lock())) v->settle(run, from, to, step + 1);
    });
}

// One step of a glide, t seconds after the lift: the offset the decaying
// speed has carried the content to, v (1 - e^(-decay t)) / decay.
void UIScrollView::glide(unsigned run, CGPoint start, CGPoint velocity, double decay, NSTimeInterval t, NSTimeInterval duration)
{
    if (run != glideRun_) return;
    const double travelled = (1 - std::exp(-decay * std::min(t, duration))) / decay;
    const CGPoint wanted = CGPointMake(start.x + velocity.x * travelled, start.y + velocity.y * travelled);
    const CGPoint o = clampedOffset(wanted);
    const bool atEdge = !(o == wanted);
    if (atEdge && !(bandedOffset(wanted) == o)) {
        // The content runs on past the edge at the speed it met it, and springs back.
        const auto left = static_cast<CGFloat>(std::exp(-decay * t));
        const CGPoint past = CGPointMake(wanted.x - o.x, wanted.y - o.y);
        const CGPoint speed = CGPointMake(past.x != 0 ? velocity.x * left : 0, past.y != 0 ? velocity.y * left : 0);
        spring(run, o, past, speed, 0);
        return;
    }
    if (t >= duration || atEdge) {
        setContentOffset(restingOffset(o));
        endDecelerating();
        return;
    }
    if (t > 0) setContentOffset(o);
    std::weak_ptr<UIView> weak = self();
    nxuiAfterDelay(kGlideStep, [weak, run, start, velocity, decay, t, duration] {
        if (auto v = std::static_pointer_cast<UIScrollView>(weak.lock())) v->glide(run, start, velocity, decay, t + kGlideStep, duration);
    });
}

// One step of content springing back onto an edge: a critically damped
// spring from `past` (before the band) at `velocity`, shown through the band.
void UIScrollView::spring(unsigned run, CGPoint edge, CGPoint past, CGPoint velocity, int step)
{
    if (run != glideRun_) return;
    const double t = step * kGlideStep, fade = std::exp(-kSpringRate * t);
    const auto axis = [&](CGFloat x0, CGFloat v0) { return static_cast<CGFloat>((x0 + (v0 + kSpringRate * x0) * t) * fade); };
    // The edge as the insets now are (a pull-to-refresh header closing its inset moves it).
    const CGPoint onto = clampedOffset(edge);
    const CGPoint shown = bandedOffset(CGPointMake(onto.x + axis(past.x, velocity.x), onto.y + axis(past.y, velocity.y)));
    // Past the farthest point, content within half a point of the edge is on it.
    if (kSpringRate * t >= 1 && std::fabs(shown.x - onto.x) < 0.5 && std::fabs(shown.y - onto.y) < 0.5) {
        setContentOffset(onto);
        endDecelerating();
        return;
    }
    setContentOffset(shown);
    std::weak_ptr<UIView> weak = self();
    nxuiAfterDelay(kGlideStep, [weak, run, edge, past, velocity, step] {
        if (auto v = std::static_pointer_cast<UIScrollView>(weak.lock())) v->spring(run, edge, past, velocity, step + 1);
    });
}

void UIScrollView::setZoomScale(CGFloat scale, bool)
{
    applyZoomScale(std::clamp(scale, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale)));
}

void UIScrollView::applyZoomScale(CGFloat scale)
{
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(this) : nullptr;
    if (!view) return;
    zoomScale_ = scale;
    view->setTransform(CGAffineTransformMakeScale(scale, scale));
    const CGRect f = view->frame();
    view->setCenter(CGPointMake(f.size.width / 2, f.size.height / 2));
    contentSize_ = f.size;
    d->scrollViewDidZoom(this);
}

void UIScrollView::zoomToRect(CGRect rect, bool animated)
{
    if (rect.size.width <= 0 || rect.size.height <= 0) return;
    const CGSize s = bounds().size;
    const CGFloat before = zoomScale_;
    setZoomScale(std::min(s.width / rect.size.width, s.height / rect.size.height) * before, animated);
    const CGFloat k = zoomScale_ / (before > 0 ? before : 1);
    setContentOffset(restingOffset({rect.origin.x * k, rect.origin.y * k}), animated);
}

// Begins as two fingers on a scroll view that zooms change their spread by
// more than a point (fingers turning about each other at one distance turn
// and do not zoom); the scale is the scroll view's as they went down times the ratio of their
// spreads, about their first midpoint.
class UIScrollView::Pinch : public UIGestureRecognizer {
public:
    CGFloat scale() const { return scale_; }
    // The first midpoint, in the scroll view's frame.
    CGPoint focus() const { return focus_; }
    void touchesBegan(const NSSetOfTouches& touches, UIEvent* event) override
    {
        UIGestureRecognizer::touchesBegan(touches, event);
        if (state() != UIGestureRecognizerStatePossible) return;
        auto* sv = scrollView();
        auto d = sv ? sv->delegate() : nullptr;
        const auto fingers = event ? event->allTouches() : touches;
        startSpread_ = d && d->viewForZoomingInScrollView(sv) && fingers.size() == 2 ? spread(fingers) : 0;
        if (startSpread_ <= 0) return;
        const CGPoint inContent = sv->convertPointFromView(centroid(fingers), nullptr);
        focus_ = CGPointMake(inContent.x - sv->contentOffset().x, inContent.y - sv->contentOffset().y);
        startScale_ = scale_ = sv->zoomScale();
    }
    void touchesMoved(const NSSetOfTouches&, UIEvent* event) override
    {
        if (startSpread_ <= 0 || !event || event->allTouches().size() != 2) return;
        const CGFloat now = spread(event->allTouches());
        scale_ = startScale_ * now / startSpread_;
        if (recognizing())
            setState(UIGestureRecognizerStateChanged, centroid(event->allTouches()));
        else if (state() == UIGestureRecognizerStatePossible && std::fabs(now - startSpread_) > kBeginsAt)
            setState(UIGestureRecognizerStateBegan, centroid(event->allTouches()));
    }
    void touchesEnded(const NSSetOfTouches& touches, UIEvent*) override
    {
        setState(recognizing() ? UIGestureRecognizerStateEnded : UIGestureRecognizerStateFailed, centroid(touches));
    }

protected:
    void reachedState() override
    {
        if (auto* sv = scrollView()) sv->pinched();
    }

private:
    static CGFloat spread(const NSSetOfTouches& fingers)
    {
        const CGPoint a = fingers[0]->locationInView(nullptr), b = fingers[1]->locationInView(nullptr);
        return std::hypot(a.x - b.x, a.y - b.y);
    }
    UIScrollView* scrollView() const { return dynamic_cast<UIScrollView*>(view()); }
    static constexpr CGFloat kBeginsAt = 1;  // points
    CGFloat startSpread_ = 0, startScale_ = 1, scale_ = 1;
    CGPoint focus_{};
};

UIScrollView::UIScrollView() : pan_(std::make_shared<Pan>()), pinch_(std::make_shared<Pinch>())
{
    setClipsToBounds(true);
    addGestureRecognizer(pan_);
    addGestureRecognizer(pinch_);
}

UIGestureRecognizer* UIScrollView::pinchGestureRecognizer() { return pinch_.get(); }

void UIScrollView::pinched()
{
    switch (pinch_->state()) {
    case UIGestureRecognizerStateBegan:
        if (!beginPinch()) return;
        [[fallthrough]];
    case UIGestureRecognizerStateChanged:
        pinchTo(pinch_->scale(), pinch_->focus());
        break;
    default:
        endPinch();
        break;
    }
}

bool UIScrollView::beginPinch()
{
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(this) : nullptr;
    if (!view) return false;
    zooming_ = true;
    ++zoomRun_;  // fingers on the content stop its zoom springing back
    pinchBegan_ = {contentOffset(), zoomScale_};
    d->scrollViewWillBeginZooming_withView(this, view.get());
    return true;
}

void UIScrollView::pinchTo(CGFloat scale, CGPoint focus)
{
    if (!zooming_) return;
    // Past its limits the zoom goes on, as the rubber band does, a little.
    const CGFloat lo = minimumZoomScale, hi = std::max(minimumZoomScale, maximumZoomScale);
    if (scale > hi) scale = bouncesZoom ? hi * (1 + band(scale / hi - 1, 1)) : hi;
    else if (scale < lo) scale = bouncesZoom && scale > 0 ? lo / (1 + band(lo / scale - 1, 1)) : lo;
    // From where the pinch began, so that the moves of the fingers add no rounding of their own.
    applyZoomScale(scale);
    const CGFloat k = zoomScale_ / pinchBegan_.scale;
    const CGPoint o = pinchBegan_.offset;
    setContentOffset(CGPointMake((o.x + focus.x) * k - focus.x, (o.y + focus.y) * k - focus.y));
}

void UIScrollView::endPinch()
{
    if (!zooming_) return;
    auto keep = self();
    zooming_ = false;
    zoomBack(zoomRun_, {contentOffset(), zoomScale_}, std::clamp(zoomScale_, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale)),
             pinch_ ? pinch_->focus() : CGPointZero, 0);
}

// One step of a zoom let go past its limits easing back within them about
// the pinch's focus; the zoom's end is told as it rests. The offset follows
// from where the zoom was let go, so that the shown offsets' rounding to
// device pixels adds up over none of the steps.
void UIScrollView::zoomBack(unsigned run, ZoomAt letGo, CGFloat to, CGPoint focus, int step)
{
    const CGFloat from = letGo.scale;
    if (run != zoomRun_) return;
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(this) : nullptr;
    if (from == to) {
        fadeIndicators();
        if (d && view) d->scrollViewDidEndZooming_withView_atScale(this, view.get(), zoomScale_);
        return;
    }
    const int steps = static_cast<int>(std::lround(kScrollAnimationDuration / kGlideStep));
    const double left = 1 - static_cast<double>(step) / steps;
    if (step > 0) applyZoomScale(step >= steps ? to : static_cast<CGFloat>(from + (to - from) * (1 - left * left)));
    const CGFloat k = from > 0 ? zoomScale_ / from : 1;
    const CGPoint o = letGo.offset;
    const CGPoint kept = CGPointMake((o.x + focus.x) * k - focus.x, (o.y + focus.y) * k - focus.y);
    if (step < steps) {
        setContentOffset(kept);
        std::weak_ptr<UIView> weak = self();
        nxuiAfterDelay(kGlideStep, [weak, run, letGo, to, focus, step] {
            if (auto v = std::static_pointer_cast<UIScrollView>(weak.lock())) v->zoomBack(run, letGo, to, focus, step + 1);
        });
        return;
    }
    setContentOffset(restingOffset(kept));
    fadeIndicators();
    if (d && view) d->scrollViewDidEndZooming_withView_atScale(this, view.get(), zoomScale_);
}

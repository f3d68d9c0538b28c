#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIKitClock.h"
#include "platform/uikit/UIScrollEvent.h"

// How long a scrolling animation takes before its end is reported.
static constexpr NSTimeInterval kScrollAnimationDuration = 0.3;

void UIScrollView::setContentOffset(CGPoint offset, bool animated)
{
    CGRect b = bounds();
    const bool moved = !(b.origin == offset);
    b.origin = offset;
    setBounds(b);
    auto keep = self();
    if (moved) {
        contentOffsetDidChange();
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
    const CGSize s = bounds().size;
    const CGFloat maxX = std::max(contentSize_.width + contentInset_.right - s.width, -contentInset_.left);
    const CGFloat maxY = std::max(contentSize_.height + contentInset_.bottom - s.height, -contentInset_.top);
    return CGPointMake(std::clamp(o.x, -contentInset_.left, maxX), std::clamp(o.y, -contentInset_.top, maxY));
}

// The offset within the content (and its insets), on a page when paging.
CGPoint UIScrollView::restingOffset(CGPoint o) const
{
    const CGSize s = bounds().size;
    const CGFloat maxX = std::max(contentSize_.width + contentInset_.right - s.width, -contentInset_.left);
    const CGFloat maxY = std::max(contentSize_.height + contentInset_.bottom - s.height, -contentInset_.top);
    o = clampedOffset(o);
    if (pagingEnabled) {
        if (s.width > 0) o.x = std::clamp(std::round(o.x / s.width) * s.width, -contentInset_.left, maxX);
        if (s.height > 0) o.y = std::clamp(std::round(o.y / s.height) * s.height, -contentInset_.top, maxY);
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
        const CGSize size = sv->bounds().size;
        const UIEdgeInsets inset = sv->contentInset();
        const bool across = sv->alwaysBounceHorizontal || sv->contentSize().width + inset.left + inset.right > size.width;
        const bool down = sv->alwaysBounceVertical || sv->contentSize().height + inset.top + inset.bottom > size.height;
        return (across && std::fabs(movement.x) > std::fabs(movement.y)) || (down && std::fabs(movement.y) >= std::fabs(movement.x));
    }

private:
    UIScrollView* scrollView() const { return dynamic_cast<UIScrollView*>(view()); }
};

namespace {

// A recogniser of the scroll view's own, made as it is first asked for.
template <class G>
G* OwnRecognizer(UIScrollView& sv, G*& made, SEL action)
{
    if (!made) {
        auto g = UIGestureRecognizer::initWithTarget<G>(sv.self(), std::move(action));
        made = g.get();
        sv.addGestureRecognizer(g);
    }
    return made;
}

}  // namespace

UIPanGestureRecognizer* UIScrollView::panGestureRecognizer() { return OwnRecognizer(*this, pan_, NX_SEL(UIScrollView, panned)); }

NSString UIScrollView::description() const
{
    return decelerating_ ? NSString::stringWithFormat("%@(gliding)", NSStringFromClass(*this)) : NSObject::description();
}

bool UIScrollView::catchGlide()
{
    if (!decelerating_) return false;
    ++glideRun_;
    decelerating_ = false;
    setContentOffset(restingOffset(contentOffset()));
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(this);
    return true;
}

void UIScrollView::panned(const id&)
{
    if (!pan_ || !scrollEnabled) return;
    const CGPoint moved = pan_->translationInView(nullptr);
    switch (pan_->state()) {
    case UIGestureRecognizerStateBegan:
        // The content follows the finger from where it went down.
        panStart_ = CGPointMake(contentOffset().x - pan_->lead().x, contentOffset().y - pan_->lead().y);
        beginDragging();
        [[fallthrough]];
    case UIGestureRecognizerStateChanged:
        dragTo(CGPointMake(panStart_.x - moved.x, panStart_.y - moved.y));
        break;
    case UIGestureRecognizerStateEnded:
        endDragging(panStart_, pan_->velocityInView(nullptr));
        break;
    default:
        dragging_ = false;
        setContentOffset(restingOffset(contentOffset()));
        break;
    }
}

void UIScrollView::scrollBy(CGPoint translation)
{
    if (!scrollEnabled) return;
    auto keep = self();
    const CGPoint began = contentOffset();
    beginDragging();
    dragTo(CGPointMake(began.x - translation.x, began.y - translation.y));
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

void UIScrollView::dragTo(CGPoint o) { setContentOffset(bounces ? o : restingOffset(o)); }

namespace {
// A glide ends when the content moves slower than this (points per second).
constexpr double kSlowestGlide = 20;
constexpr NSTimeInterval kGlideStep = 1.0 / 60;
}  // namespace

void UIScrollView::endDragging(CGPoint began, CGPoint velocity)
{
    auto keep = self();
    const unsigned run = ++glideRun_;
    dragging_ = false;
    if (pagingEnabled) {
        flingToPage(run, began, velocity);
        return;
    }
    // Speed falls as rate^(milliseconds): exponentially, at this decay per second.
    const double speed = std::hypot(velocity.x, velocity.y);
    const double decay = decelerationRate > 0 && decelerationRate < 1 ? -1000 * std::log(decelerationRate) : 0;
    const bool glides = decay > 0 && speed > kSlowestGlide;
    if (auto d = delegate()) d->scrollViewDidEndDragging_willDecelerate(this, glides);
    if (!glides) {
        setContentOffset(restingOffset(contentOffset()));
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
    if (!glides || run != glideRun_) return;
    decelerating_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(this);
    if (run != glideRun_) return;  // the delegate took the content
    settleOnPage(run, at, target, 0);
}

// One step of the glide onto a page: the content slows as it arrives.
void UIScrollView::settleOnPage(unsigned run, CGPoint from, CGPoint to, int step)
{
    if (run != glideRun_) return;
    const int steps = static_cast<int>(std::lround(kScrollAnimationDuration / kGlideStep));
    if (step >= steps) {
        setContentOffset(to);
        decelerating_ = false;
        if (auto d = delegate()) d->scrollViewDidEndDecelerating(this);
        return;
    }
    if (step > 0) {
        const double left = 1 - static_cast<double>(step) / steps;
        const double done = 1 - left * left;
        setContentOffset(CGPointMake(from.x + (to.x - from.x) * done, from.y + (to.y - from.y) * done));
    }
    std::weak_ptr<UIView> weak = self();
    nxuiAfterDelay(kGlideStep, [weak, run, from, to, step] {
        if (auto v = std::static_pointer_cast<UIScrollView>(weak.lock())) v->settleOnPage(run, from, to, step + 1);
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
    if (t >= duration || atEdge) {
        setContentOffset(restingOffset(o));
        decelerating_ = false;
        if (auto d = delegate()) d->scrollViewDidEndDecelerating(this);
        return;
    }
    if (t > 0) setContentOffset(o);
    std::weak_ptr<UIView> weak = self();
    nxuiAfterDelay(kGlideStep, [weak, run, start, velocity, decay, t, duration] {
        if (auto v = std::static_pointer_cast<UIScrollView>(weak.lock())) v->glide(run, start, velocity, decay, t + kGlideStep, duration);
    });
}

void UIScrollView::setZoomScale(CGFloat scale, bool)
{
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(this) : nullptr;
    if (!view) return;
    scale = std::clamp(scale, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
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

UIGestureRecognizer* UIScrollView::pinchGestureRecognizer() { return OwnRecognizer(*this, pinch_, NX_SEL(UIScrollView, pinched)); }

void UIScrollView::pinched(const id&)
{
    if (!pinch_) return;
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
    pinchBegan_ = {contentOffset(), zoomScale_};
    d->scrollViewWillBeginZooming_withView(this, view.get());
    return true;
}

void UIScrollView::pinchTo(CGFloat scale, CGPoint focus)
{
    if (!zooming_) return;
    // From where the pinch began, so that the moves of the fingers add no rounding of their own.
    setZoomScale(scale);
    const CGFloat k = zoomScale_ / pinchBegan_.scale;
    const CGPoint o = pinchBegan_.offset;
    setContentOffset(CGPointMake((o.x + focus.x) * k - focus.x, (o.y + focus.y) * k - focus.y));
}

void UIScrollView::endPinch()
{
    if (!zooming_) return;
    auto keep = self();
    zooming_ = false;
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(this) : nullptr;
    if (d && view) d->scrollViewDidEndZooming_withView_atScale(this, view.get(), zoomScale_);
}

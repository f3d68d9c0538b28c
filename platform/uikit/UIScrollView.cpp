#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/NXScrollIndicator.h"
#include "platform/uikit/UIKitClock.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollEvent.h"
#include "platform/uikit/UIWindow.h"

namespace {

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
    // A new offset ends a scrolling animation under way where it was.
    if (animatingOffset_) {
        animatingOffset_ = false;
        moving_.reset();
    }
    if (!animated) return showOffset(wanted);
    const NXMotion path = NXMotion::ease(contentOffset(), wanted, NXMotion::kScrollSeconds, NXEase::EaseInOut);
    animatingOffset_ = true;
    // Pictures and the test driver's taps wait for it, as a person looks at
    // the content once it has come; a finger still reaches it meanwhile.
    if (UIWindow* w = window()) w->beginMotion(NXMotion::kScrollSeconds);
    move([this, path](NSTimeInterval t) {
        if (!path.endsBy(t)) {
            showOffset(path.at(t));
            return true;
        }
        animatingOffset_ = false;
        showOffset(path.to());
        if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(this);
        return false;
    });
}

void UIScrollView::showOffset(CGPoint wanted)
{
    const CGPoint offset = onDevicePixels(wanted);
    CGRect b = bounds();
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
    auto keep = self();
    contentOffsetDidChange();
    showIndicators();
    if (auto d = delegate()) d->scrollViewDidScroll(this);
}

bool UIScrollView::touchesShouldBegin(const NSSetOfTouches&, UIEvent*, UIView*) const { return true; }

bool UIScrollView::touchesShouldCancelInContentView(UIView* view) const { return !dynamic_cast<UIControl*>(view); }

bool UIScrollView::holdsInContent(const UIView* view) const { return view && view != this && view->isDescendantOfView(this); }

bool UIScrollView::mayCancelTouchesIn(UIView* view) const
{
    return !holdsInContent(view) || (canCancelContentTouches && touchesShouldCancelInContentView(view));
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
        if (v < lo) return bouncing ? lo + NXMotion::band(v - lo, d) : lo;
        if (v > hi) return bouncing ? hi + NXMotion::band(v - hi, d) : hi;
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
        if (v < lo) return lo + NXMotion::unband(v - lo, d);
        if (v > hi) return hi + NXMotion::unband(v - hi, d);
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
// Fingers down on the content are held back from it while the scroll view
// delays its content's touches, until they have rested there for the delay
// (or lift, or the drag takes them); the scroll view says whether its
// content hears them and whether a drag may take them from it.
class UIScrollView::Pan : public UIPanGestureRecognizer {
public:
    void touchesBegan(const NSSetOfTouches& touches, UIEvent* event) override
    {
        UIPanGestureRecognizer::touchesBegan(touches, event);
        auto* sv = scrollView();
        if (!sv || state() != UIGestureRecognizerStatePossible) return;
        delaysTouchesBegan = sv->delaysContentTouches &&
                             std::any_of(touches.begin(), touches.end(), [&](const auto& t) { return sv->holdsInContent(t->view().get()); });
        if (sv->catchGlide()) {
            takeTouches();
            return;
        }
        if (!delaysTouchesBegan) return;
        sequence_ = std::make_shared<bool>();
        std::weak_ptr<NSObject> weak = shared_from_this();
        nxuiAfterDelay(kContentTouchesDelay, [weak, held = std::weak_ptr<bool>(sequence_)] {
            auto self = std::static_pointer_cast<Pan>(weak.lock());
            if (self && held.lock() && self->state() == UIGestureRecognizerStatePossible) self->letTouchesGo();
        });
    }
    void reset() override
    {
        sequence_.reset();
        UIPanGestureRecognizer::reset();
    }
    bool letsViewBegin(const NSSetOfTouches& touches, UIEvent* event, UIView* view) override
    {
        const auto* sv = scrollView();
        return !sv || !sv->holdsInContent(view) || sv->touchesShouldBegin(touches, event, view);
    }
    bool mayCancelTouchesIn(UIView* view) const override
    {
        const auto* sv = scrollView();
        return !sv || sv->mayCancelTouchesIn(view);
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
    // The sequence whose fingers the delay holds back, while it lasts.
    std::shared_ptr<bool> sequence_;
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
    moving_.reset();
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
    indicatorsFading_.reset();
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
    indicatorsFading_.reset();
    if (std::none_of(std::begin(indicators_), std::end(indicators_), [&](const auto& bar) { return bar && bar->superview() == this; })) return;
    std::weak_ptr<UIView> weak = self();
    nxuiAfterDelay(kIndicatorLinger, [weak, run] {
        auto v = std::static_pointer_cast<UIScrollView>(weak.lock());
        if (!v || run != v->indicatorRun_) return;
        v->indicatorsFading_ = NXFrameClock::run([weak](NSTimeInterval t) {
            auto sv = std::static_pointer_cast<UIScrollView>(weak.lock());
            if (sv) sv->fadeIndicatorsFrom(t);
            return sv && t < kIndicatorFade;
        });
    });
}

// The indicators' fade at a frame; faded out, they leave the content.
void UIScrollView::fadeIndicatorsFrom(NSTimeInterval t)
{
    for (const auto& bar : indicators_) {
        if (!bar || bar->superview() != this) continue;
        if (t >= kIndicatorFade - 1e-9) bar->removeFromSuperview();
        else bar->setAlpha(static_cast<CGFloat>(1 - t / kIndicatorFade));
    }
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
    ++glideRun_;  // a finger on the content stops a glide or a scrolling animation
    moving_.reset();
    animatingOffset_ = false;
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
        spring(edge, CGPointMake(pull.x - edge.x, pull.y - edge.y), CGPointZero);
        return;
    }
    // The content moves against the finger's coordinates: its offset falls as the finger moves on.
    const NXMotion path = NXMotion::decay(contentOffset(), CGPointMake(-velocity.x, -velocity.y), decelerationRate);
    const bool glides = !path.endsBy(0);
    if (auto d = delegate()) d->scrollViewDidEndDragging_willDecelerate(this, glides);
    if (!glides) {
        setContentOffset(restingOffset(contentOffset()));
        fadeIndicators();
        return;
    }
    decelerating_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(this);
    if (run != glideRun_) return;  // the delegate took the content
    move([this, path](NSTimeInterval t) { return glide(path, t); });
}

// A paging view turns at most one page from where the drag began: the way the
// finger moved when it lifted chooses the page, a finger lifted at rest the
// nearest one. The content then eases there on the clock.
void UIScrollView::flingToPage(unsigned run, CGPoint began, CGPoint velocity)
{
    const CGSize s = bounds().size;
    const CGPoint at = contentOffset();
    auto page = [&](CGFloat start, CGFloat now, CGFloat fingerSpeed, CGFloat size) {
        if (size <= 0) return now;
        const CGFloat first = std::round(start / size);
        CGFloat target = std::round(now / size);
        if (fingerSpeed < -NXMotion::kSlowestSpeed) target = first + 1;  // the content follows the finger backwards
        else if (fingerSpeed > NXMotion::kSlowestSpeed) target = first - 1;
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
    // Slowing as it arrives.
    const NXMotion path = NXMotion::ease(at, target, NXMotion::kScrollSeconds, NXEase::EaseOut);
    move([this, path](NSTimeInterval t) {
        if (path.endsBy(t)) {
            setContentOffset(path.to());
            endDecelerating();
            return false;
        }
        setContentOffset(path.at(t));
        return true;
    });
}

// The frames hold the scroll view weakly: one that goes stops moving.
void UIScrollView::move(std::function<bool(NSTimeInterval)> frame)
{
    std::weak_ptr<UIView> weak = self();
    moving_ = NXFrameClock::run([weak, frame = std::move(frame)](NSTimeInterval t) {
        auto keep = weak.lock();
        return keep && frame(t);
    });
}

// A frame of a glide: where the decaying speed has carried the content.
bool UIScrollView::glide(const NXMotion& path, NSTimeInterval t)
{
    const CGPoint wanted = path.at(t);
    const CGPoint o = clampedOffset(wanted);
    const bool atEdge = !(o == wanted);
    if (atEdge && !(bandedOffset(wanted) == o)) {
        // The content runs on past the edge at the speed it met it, and springs back.
        const CGPoint past = CGPointMake(wanted.x - o.x, wanted.y - o.y), v = path.velocityAt(t);
        spring(o, past, CGPointMake(past.x != 0 ? v.x : 0, past.y != 0 ? v.y : 0));
        return false;
    }
    if (path.endsBy(t) || atEdge) {
        setContentOffset(restingOffset(o));
        endDecelerating();
        return false;
    }
    setContentOffset(o);
    return true;
}

// Content springing back onto an edge: critically damped from `past` (before
// the band) at `velocity`, shown through the band.
void UIScrollView::spring(CGPoint edge, CGPoint past, CGPoint velocity)
{
    const NXMotion path = NXMotion::spring(past, CGPointZero, velocity);
    if (springFrame(path, edge, 0)) move([this, path, edge](NSTimeInterval t) { return springFrame(path, edge, t); });
}

bool UIScrollView::springFrame(const NXMotion& path, CGPoint edge, NSTimeInterval t)
{
    const CGPoint away = path.at(t);
    // The edge as the insets now are (a pull-to-refresh header closing its inset moves it).
    const CGPoint onto = clampedOffset(edge);
    const CGPoint shown = bandedOffset(CGPointMake(onto.x + away.x, onto.y + away.y));
    // Past the farthest point, content within half a point of the edge is on it.
    if (path.turnedBy(t) && std::fabs(shown.x - onto.x) < 0.5 && std::fabs(shown.y - onto.y) < 0.5) {
        setContentOffset(onto);
        endDecelerating();
        return false;
    }
    setContentOffset(shown);
    return true;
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
    bool mayCancelTouchesIn(UIView* view) const override
    {
        const auto* sv = scrollView();
        return !sv || sv->mayCancelTouchesIn(view);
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
    zoomMoving_.reset();  // fingers on the content stop its zoom easing back
    pinchBegan_ = {contentOffset(), zoomScale_};
    d->scrollViewWillBeginZooming_withView(this, view.get());
    return true;
}

void UIScrollView::pinchTo(CGFloat scale, CGPoint focus)
{
    if (!zooming_) return;
    // Past its limits the zoom goes on, as the rubber band does, a little.
    const CGFloat lo = minimumZoomScale, hi = std::max(minimumZoomScale, maximumZoomScale);
    if (scale > hi) scale = bouncesZoom ? hi * (1 + NXMotion::band(scale / hi - 1, 1)) : hi;
    else if (scale < lo) scale = bouncesZoom && scale > 0 ? lo / (1 + NXMotion::band(lo / scale - 1, 1)) : lo;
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
    const ZoomAt letGo{contentOffset(), zoomScale_};
    const CGFloat to = std::clamp(zoomScale_, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
    const CGPoint focus = pinch_ ? pinch_->focus() : CGPointZero;
    if (to == letGo.scale) return endZoom();
    const NXMotion scale = NXMotion::ease(CGPointMake(letGo.scale, 0), CGPointMake(to, 0), NXMotion::kScrollSeconds, NXEase::EaseOut);
    std::weak_ptr<UIView> weak = self();
    zoomMoving_ = NXFrameClock::run([weak, scale, letGo, focus](NSTimeInterval t) {
        auto v = std::static_pointer_cast<UIScrollView>(weak.lock());
        return v && v->zoomBack(scale, letGo, focus, t);
    });
}

void UIScrollView::endZoom()
{
    fadeIndicators();
    auto d = delegate();
    if (auto view = d ? d->viewForZoomingInScrollView(this) : nullptr) d->scrollViewDidEndZooming_withView_atScale(this, view.get(), zoomScale_);
}

// A frame of a zoom let go past its limits easing back within them about
// the pinch's focus; the zoom's end is told as it rests. The offset follows
// from where the zoom was let go, so that the shown offsets' rounding to
// device pixels adds up over none of the frames.
bool UIScrollView::zoomBack(const NXMotion& scale, ZoomAt letGo, CGPoint focus, NSTimeInterval t)
{
    const bool rests = scale.endsBy(t);
    applyZoomScale(rests ? scale.to().x : scale.at(t).x);
    const CGFloat k = letGo.scale > 0 ? zoomScale_ / letGo.scale : 1;
    const CGPoint o = letGo.offset;
    const CGPoint kept = CGPointMake((o.x + focus.x) * k - focus.x, (o.y + focus.y) * k - focus.y);
    if (!rests) {
        setContentOffset(kept);
        return true;
    }
    setContentOffset(restingOffset(kept));
    endZoom();
    return false;
}

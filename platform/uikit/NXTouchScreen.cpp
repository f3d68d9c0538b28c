#include "platform/uikit/NXTouchScreen.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"

namespace {

CGPoint midpoint(std::pair<CGPoint, CGPoint> fingers)
{
    return CGPointMake((fingers.first.x + fingers.second.x) / 2, (fingers.first.y + fingers.second.y) / 2);
}

CGFloat distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A finger that moves further than this (points) from where it went down taps no more.
constexpr CGFloat kTapSlop = 8;

CGFloat spread(std::pair<CGPoint, CGPoint> fingers)
{
    return distance(fingers.first, fingers.second);
}

}  // namespace

NXTouchScreen::~NXTouchScreen() { finish(); }

bool NXTouchScreen::tapAt(CGPoint p)
{
    if (!touchDown(p)) return false;
    touchUp();
    return true;
}

UIView* NXTouchScreen::touchDown(CGPoint p, std::optional<NSTimeInterval> at)
{
    const NSTimeInterval now = at.value_or(NSClock::monotonic());
    const bool again = lastTapAt_ >= 0 && now - lastTapAt_ <= kDoubleTapSeconds && distance(p, lastTapPoint_) <= kDoubleTapSlop;
    return begin({p}, again ? lastTapCount_ + 1 : 1, now);
}

void NXTouchScreen::touchMove(CGPoint p, std::optional<NSTimeInterval> at) { touchMove(std::vector<CGPoint>{p}, at); }

void NXTouchScreen::touchMove(const std::vector<CGPoint>& points, std::optional<NSTimeInterval> at)
{
    const size_t n = std::min(points.size(), fingers_.size());
    if (n == 0) return;
    const NSSetOfTouches moving(fingers_.begin(), fingers_.begin() + static_cast<long>(n));
    for (size_t i = 0; i < n; ++i) {
        moving[i]->moveTo(points[i]);
        moving[i]->setTimestamp(at.value_or(NSClock::monotonic()));
    }
    if (distance(points.front(), downPoint_) > kTapSlop) strayed_ = true;
    deliver(moving, UITouch::Moved);
}

void NXTouchScreen::touchUp(std::optional<NSTimeInterval> at) { end({}, false, at.value_or(NSClock::monotonic())); }

void NXTouchScreen::touchCancel() { end({}, true, NSClock::monotonic()); }

bool NXTouchScreen::twoFingerTap(CGPoint first, CGPoint second, bool together)
{
    const NSTimeInterval now = NSClock::monotonic();
    if (!begin({first, second}, 1, now)) return false;
    if (!together) end({fingers_.front()}, false, now);
    end({}, false, now);
    return true;
}

UIView* NXTouchScreen::begin(const std::vector<CGPoint>& points, NSUInteger tapCount, NSTimeInterval at)
{
    touchCancel();  // a sequence never lifted ends before another begins
    auto window = window_.lock();
    UIView* hit = window ? window->hitTest(points.front(), nullptr) : nullptr;
    if (!hit) return nullptr;
    view_ = hit->self();
    viewCancelled_ = false;
    downAt_ = at;
    downPoint_ = points.front();
    strayed_ = false;
    for (const CGPoint& p : points) {
        fingers_.push_back(std::make_shared<UITouch>(view_, p, tapCount));
        fingers_.back()->setTimestamp(at);
    }
    for (UIView* v = hit; v; v = v->superview()) {
        // A scroll view's own pan and pinch are on the path from its first touch.
        if (auto* sv = dynamic_cast<UIScrollView*>(v)) {
            sv->panGestureRecognizer();
            sv->pinchGestureRecognizer();
        }
        for (const auto& g : v->gestureRecognizers())
            if (g->enabled) recognizers_.push_back(g);
    }
    for (const auto& g : recognizers_) g->setRecognitionObserver([this](UIGestureRecognizer& by) { taken(by); });
    deliver(fingers_, UITouch::Began);
    return hit;
}

void NXTouchScreen::end(const NSSetOfTouches& lifting, bool cancelled, NSTimeInterval at)
{
    if (fingers_.empty()) return;
    const NSSetOfTouches touches = lifting.empty() ? fingers_ : lifting;
    const bool held = at - downAt_ >= kTapSeconds;
    for (const auto& t : touches) {
        t->setTimestamp(at);
        if (held && !cancelled) t->setTapCount(0);
    }
    deliver(touches, cancelled ? UITouch::Cancelled : UITouch::Ended);
    std::erase_if(fingers_, [&](const auto& t) { return std::find(touches.begin(), touches.end(), t) != touches.end(); });
    if (!fingers_.empty()) return;
    const bool tapped = !cancelled && !held && !strayed_ && touches.size() == 1;
    lastTapAt_ = tapped ? at : -1;
    lastTapPoint_ = downPoint_;
    lastTapCount_ = tapped ? touches.front()->tapCount() : 0;
    finish();
}

// The recognisers still in the sequence see the fingers first, then the view
// unless its touches were cancelled. One event holds every finger down.
void NXTouchScreen::deliver(const NSSetOfTouches& touches, UITouch::Phase phase)
{
    const auto view = view_;
    const auto recognizers = recognizers_;
    UIEvent event(fingers_);
    for (const auto& g : recognizers) {
        if (std::find(recognizers_.begin(), recognizers_.end(), g) == recognizers_.end() || g->failed()) continue;
        switch (phase) {
        case UITouch::Began: g->touchesBegan(touches, &event); break;
        case UITouch::Moved: g->touchesMoved(touches, &event); break;
        case UITouch::Ended: g->touchesEnded(touches, &event); break;
        default: g->touchesCancelled(touches, &event); break;
        }
    }
    if (viewCancelled_ || !view) return;
    switch (phase) {
    case UITouch::Began: view->touchesBegan(touches, &event); break;
    case UITouch::Moved: view->touchesMoved(touches, &event); break;
    case UITouch::Ended: view->touchesEnded(touches, &event); break;
    default: view->touchesCancelled(touches, &event); break;
    }
}

// A recogniser took the sequence: the others fail and the view, where the
// recogniser says so, hears its touches are cancelled.
void NXTouchScreen::taken(UIGestureRecognizer& by)
{
    auto others = std::move(recognizers_);
    UIEvent event(fingers_);
    for (auto& g : others) {
        if (g.get() == &by) {
            recognizers_.push_back(g);
            continue;
        }
        g->setRecognitionObserver(nullptr);
        g->touchesCancelled(fingers_, &event);
        g->reset();
    }
    if (!by.cancelsTouchesInView || viewCancelled_ || !view_) return;
    viewCancelled_ = true;
    auto view = view_;
    view->touchesCancelled(fingers_, &event);
}

void NXTouchScreen::finish()
{
    for (const auto& g : recognizers_) {
        g->setRecognitionObserver(nullptr);
        g->reset();
    }
    recognizers_.clear();
    fingers_.clear();
    view_.reset();
}

bool NXTouchScreen::pinch(std::pair<CGPoint, CGPoint> from, std::pair<CGPoint, CGPoint> to)
{
    if (!pinchDown(from)) return false;
    pinchMove(to);
    pinchUp();
    return true;
}

bool NXTouchScreen::pinchDown(std::pair<CGPoint, CGPoint> fingers)
{
    if (spread(fingers) <= 0) return false;
    auto window = window_.lock();
    UIView* v = window ? window->hitTest(midpoint(fingers), nullptr) : nullptr;
    for (; v; v = v->superview()) {
        auto* sv = dynamic_cast<UIScrollView*>(v);
        auto d = sv ? sv->delegate() : nullptr;
        if (d && d->viewForZoomingInScrollView(sv)) break;
    }
    return v && begin({fingers.first, fingers.second}, 1, NSClock::monotonic());
}

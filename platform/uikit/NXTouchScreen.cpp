#include "platform/uikit/NXTouchScreen.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/detail/NXDrawing.h"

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

// Whether the status bar is over the window at that point.
bool onStatusBar(const UIWindow& window, CGPoint p)
{
    return window.isKeyWindow() && !UIApplication::sharedApplication().statusBarHidden() && p.y >= window.bounds().origin.y &&
           p.y < window.bounds().origin.y + kNXStatusBarHeight;
}

// The scroll views shown in a tree that scroll to top.
void collectScrollsToTop(UIView& v, std::vector<UIScrollView*>& found)
{
    if (v.hidden() || v.alpha() <= 0) return;
    if (auto* sv = dynamic_cast<UIScrollView*>(&v); sv && sv->scrollsToTop) found.push_back(sv);
    for (const auto& sub : v.subviews()) collectScrollsToTop(*sub, found);
}

// A tap on the status bar: the one scroll view on the window with
// scrollsToTop (default YES) scrolls back to its top; with two or more, the
// platform cannot tell which is meant and none moves (docs: scrollsToTop).
void scrollToTop(UIWindow& window)
{
    std::vector<UIScrollView*> found;
    collectScrollsToTop(window, found);
    if (found.size() != 1) return;
    UIScrollView* sv = found.front();
    const CGPoint top = CGPointMake(sv->contentOffset().x, -sv->contentInset().top);
    if (!(sv->contentOffset() == top)) sv->setContentOffset(top, true);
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
    // A touch moves only when a finger did: a report of fingers where they
    // already are (a button let go where the pointer last moved) is no
    // movement, and would read to a drag as fingers come to rest.
    bool moved = false;
    for (size_t i = 0; i < n; ++i) moved = moved || !(moving[i]->locationInView(nullptr) == points[i]);
    if (!moved) return;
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
    if (!window) return nullptr;
    onStatusBar_ = onStatusBar(*window, points.front());
    UIView* hit = onStatusBar_ ? window.get() : window->hitTest(points.front(), nullptr);
    if (!hit) return nullptr;
    viewCancelled_ = false;
    downAt_ = at;
    downPoint_ = points.front();
    downPoints_ = points;
    strayed_ = false;
    for (const CGPoint& p : points) {
        UIView* on = onStatusBar_ || fingers_.empty() ? hit : window->hitTest(p, nullptr);
        fingers_.push_back(std::make_shared<UITouch>(on ? on->self() : nullptr, p, tapCount));
        fingers_.back()->setTimestamp(at);
    }
    if (onStatusBar_) return hit;  // no view of the application hears of it
    const UIView* exclusive = hit->exclusiveTouch() ? hit : nullptr;
    for (const auto& t : fingers_) {
        const auto on = t->view();
        if (!on) continue;
        const bool known = std::find(views_.begin(), views_.end(), on) != views_.end();
        const bool heard = (!known || on->multipleTouchEnabled()) && (on.get() == hit || (!exclusive && !on->exclusiveTouch()));
        if (heard) heard_.push_back(t);
        if (!heard || known) continue;
        views_.push_back(on);
        for (UIView* v = on.get(); v; v = v->superview())
            for (const auto& g : v->gestureRecognizers())
                if (g->enabled && std::find(recognizers_.begin(), recognizers_.end(), g) == recognizers_.end()) recognizers_.push_back(g);
    }
    // A recogniser hears the fingers that went down on its view or below
    // it, also once their view has left it (a row scrolled away is reused).
    for (const auto& t : fingers_)
        for (UIView* v = t->view().get(); v; v = v->superview())
            for (const auto& g : v->gestureRecognizers()) fingersOf_[g.get()].push_back(t);
    for (const auto& g : recognizers_) g->setObserver(this);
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
    if (auto window = window_.lock(); window && onStatusBar_ && tapped) scrollToTop(*window);
    lastTapAt_ = tapped ? at : -1;
    lastTapPoint_ = downPoint_;
    lastTapCount_ = tapped ? touches.front()->tapCount() : 0;
    finish();
}

// The recognisers still in the sequence see the fingers on their view or
// below it first, in an event of those fingers, then the views unless their
// touches were cancelled.
void NXTouchScreen::deliver(const NSSetOfTouches& touches, UITouch::Phase phase)
{
    const auto recognizers = recognizers_;
    for (const auto& g : recognizers) {
        if (std::find(recognizers_.begin(), recognizers_.end(), g) == recognizers_.end() || g->failed()) continue;
        const NSSetOfTouches mine = seenBy(*g, touches);
        if (mine.empty()) continue;
        UIEvent event(seenBy(*g, fingers_));
        switch (phase) {
        case UITouch::Began: g->touchesBegan(mine, &event); break;
        case UITouch::Moved: g->touchesMoved(mine, &event); break;
        case UITouch::Ended: g->touchesEnded(mine, &event); break;
        default: g->touchesCancelled(mine, &event); break;
        }
    }
    if (viewCancelled_ || views_.empty()) return;
    if (phase == UITouch::Began) {
        heldBack_ = holding();
        if (heldBack_) return;
    } else if (heldBack_) {
        // Held fingers cancelled never reached the views. A finger lifting
        // while held back is no gesture of the recogniser's: the views hear
        // all of it now; moved, they hear of it once no recogniser holds it.
        if (phase == UITouch::Cancelled) heldBack_ = false;
        if (phase == UITouch::Cancelled || (phase == UITouch::Moved && holding())) return;
        releaseHeld();
        if (phase == UITouch::Moved) return;  // the release told them where the fingers are
    }
    deliverToViews(touches, phase);
}

bool NXTouchScreen::holding() const
{
    return std::any_of(recognizers_.begin(), recognizers_.end(), [](const auto& g) { return g->holdsTouchesBegan(); });
}

// Every recogniser over the view, of this sequence or not, has its say.
bool NXTouchScreen::letsBegin(UIView& view, const NSSetOfTouches& touches, UIEvent* event)
{
    for (UIView* v = &view; v; v = v->superview())
        for (const auto& g : v->gestureRecognizers())
            if (g->enabled && !g->letsViewBegin(touches, event, &view)) return false;
    return true;
}

// One event holds every finger down.
void NXTouchScreen::deliverToViews(const NSSetOfTouches& touches, UITouch::Phase phase)
{
    const auto views = views_;
    UIEvent event(fingers_);
    for (const auto& view : views) {
        NSSetOfTouches its;
        for (const auto& t : touches)
            if (t->view() == view && std::find(heard_.begin(), heard_.end(), t) != heard_.end()) its.push_back(t);
        if (its.empty()) continue;
        // A view a recogniser keeps the fingers from hears nothing of them.
        if (phase == UITouch::Began && !letsBegin(*view, its, &event)) {
            std::erase_if(heard_, [&](const auto& t) { return std::find(its.begin(), its.end(), t) != its.end(); });
            continue;
        }
        switch (phase) {
        case UITouch::Began: view->touchesBegan(its, &event); break;
        case UITouch::Moved: view->touchesMoved(its, &event); break;
        case UITouch::Ended: view->touchesEnded(its, &event); break;
        default: view->touchesCancelled(its, &event); break;
        }
    }
}

void NXTouchScreen::releaseHeld()
{
    if (!heldBack_ || viewCancelled_) return;
    heldBack_ = false;
    std::vector<CGPoint> now;
    for (size_t i = 0; i < fingers_.size(); ++i) {
        now.push_back(fingers_[i]->locationInView(nullptr));
        if (i < downPoints_.size()) fingers_[i]->moveTo(downPoints_[i]);
    }
    deliverToViews(fingers_, UITouch::Began);
    bool moved = false;
    for (size_t i = 0; i < fingers_.size(); ++i) {
        moved = moved || !(fingers_[i]->locationInView(nullptr) == now[i]);
        fingers_[i]->moveTo(now[i]);
    }
    if (moved && !viewCancelled_) deliverToViews(fingers_, UITouch::Moved);
}

void NXTouchScreen::recognizerLetsTouchesGo(UIGestureRecognizer&)
{
    if (heldBack_ && !holding()) releaseHeld();
}

// A recogniser took the sequence: the others fail and the views, where the
// recogniser says so, hear their touches are cancelled (touches still held
// back never reach them). Where it may not cancel a touch a view has, it
// does not take the sequence.
bool NXTouchScreen::recognizerTakesTouches(UIGestureRecognizer& by)
{
    const bool tracking = !views_.empty() && !viewCancelled_ && !heldBack_;
    if (tracking && by.cancelsTouchesInView &&
        !std::all_of(views_.begin(), views_.end(), [&](const auto& v) { return by.mayCancelTouchesIn(v.get()); }))
        return false;
    auto others = std::move(recognizers_);
    for (auto& g : others) {
        if (g.get() == &by) {
            recognizers_.push_back(g);
            continue;
        }
        g->setObserver(nullptr);
        UIEvent event(seenBy(*g, fingers_));
        g->touchesCancelled(event.allTouches(), &event);
        g->reset();
    }
    if (!by.cancelsTouchesInView || viewCancelled_ || views_.empty()) return true;
    viewCancelled_ = true;
    if (std::exchange(heldBack_, false)) return true;
    deliverToViews(fingers_, UITouch::Cancelled);
    return true;
}

NSSetOfTouches NXTouchScreen::seenBy(const UIGestureRecognizer& g, const NSSetOfTouches& touches) const
{
    const auto heard = fingersOf_.find(&g);
    NSSetOfTouches seen;
    if (heard == fingersOf_.end()) return seen;
    for (const auto& t : touches)
        if (std::find(heard->second.begin(), heard->second.end(), t) != heard->second.end()) seen.push_back(t);
    return seen;
}

void NXTouchScreen::finish()
{
    for (const auto& g : recognizers_) {
        g->setObserver(nullptr);
        g->reset();
    }
    recognizers_.clear();
    fingers_.clear();
    views_.clear();
    heard_.clear();
    fingersOf_.clear();
    heldBack_ = false;
    onStatusBar_ = false;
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

/*
 * Turns touches into gesture states and tells the targets. Each kind of recognizer follows the
 * fingers in window coordinates and reports what it decides through setState, which claims the
 * touches and performs the actions. The base touchesBegan records the start that later movement is
 * measured from, so overrides call it first. A recognizer that has failed or ended stays so until
 * reset makes it possible again.
 */
#include "platform/uikit/UIGestureRecognizer.h"

#include <cmath>


CGPoint UIGestureRecognizer::locationInView(const UIView* v) const
{
    return v ? v->convertPointFromView(location_, nullptr) : location_;
}

// The limit itself is still near: 6 across and 8 down is exactly 10, which an allowance of 10
// accepts.
bool UIGestureRecognizer::movedFar(CGPoint from, CGPoint to, CGFloat allowance)
{
    return std::hypot(to.x - from.x, to.y - from.y) > allowance;
}

CGPoint UIGestureRecognizer::centroid(const NSSetOfTouches& touches)
{
    CGPoint sum{};
    for (const auto& t : touches) {
        const CGPoint p = t->locationInView(nullptr);
        sum.x += p.x;
        sum.y += p.y;
    }
    // At least 1, so that no touches give the zero point instead of a division by zero.
    const auto n = static_cast<CGFloat>(std::max<size_t>(touches.size(), 1));
    return CGPointMake(sum.x / n, sum.y / n);
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state, CGPoint windowPoint)
{
    // Holds the recognizer until the end, since an action may release its last other owner.
    auto keep = shared_from_this();
    // Touches are claimed once per gesture, on leaving the possible state: at Began for a
    // continuous gesture, or at Ended for one that goes straight there, such as a tap.
    const bool recognizes = state_ == UIGestureRecognizerStatePossible &&
                            (state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateEnded);
    state_ = state;
    location_ = windowPoint;
    if (state == UIGestureRecognizerStateFailed) return;
    // The touch screen hears first, so the view's touches are cancelled
    // before the actions open anything over it.
    if (recognizes && !takeTouches()) {
        // The touches were refused, so the gesture fails and no action is performed.
        state_ = UIGestureRecognizerStateFailed;
        return;
    }
    reachedState();
    // A copy, so an action may add or remove targets during the loop. Targets that no longer exist
    // are skipped.
    const auto targets = targets_;
    for (const auto& t : targets)
        if (auto target = t.target.lock()) t.action.perform(target.get(), keep);
}

void UIGestureRecognizer::touchesBegan(const NSSetOfTouches& touches, UIEvent* event)
{
    touches_ = event ? event->allTouches().size() : touches.size();
    // Only when the new touches are all the event has: a finger that joins others already down
    // does not move the start.
    if (state_ == UIGestureRecognizerStatePossible && !touches.empty() && touches_ == touches.size()) {
        start_ = touches.front()->locationInView(nullptr);
        location_ = start_;
    }
}

void UIGestureRecognizer::touchesMoved(const NSSetOfTouches&, UIEvent*) {}

void UIGestureRecognizer::touchesEnded(const NSSetOfTouches&, UIEvent*) {}

void UIGestureRecognizer::touchesCancelled(const NSSetOfTouches& touches, UIEvent*)
{
    // A gesture not yet recognised has told its targets nothing, so it has nothing to cancel.
    if (recognizing()) setState(UIGestureRecognizerStateCancelled, touches.empty() ? location_ : centroid(touches));
}

void UIGestureRecognizer::reset()
{
    state_ = UIGestureRecognizerStatePossible;
    touches_ = 0;
    letGo_ = false;
}

void UIGestureRecognizer::letTouchesGo()
{
    // The observer hears this at most once between resets.
    if (letGo_) return;
    letGo_ = true;
    if (observer_) observer_->recognizerLetsTouchesGo(*this);
}

void UITapGestureRecognizer::touchesMoved(const NSSetOfTouches& touches, UIEvent*)
{
    for (const auto& t : touches)
        if (movedFar(start_, t->locationInView(nullptr), 10)) setState(UIGestureRecognizerStateFailed, start_);
}

void UITapGestureRecognizer::touchesEnded(const NSSetOfTouches& touches, UIEvent* event)
{
    if (state() != UIGestureRecognizerStatePossible || touches.empty()) return;
    // The fingers still down lift later: the tap is judged as the last does.
    const NSUInteger fingers = event ? event->allTouches().size() : touches.size();
    if (fingers != touches.size() && touches.size() < numberOfTouchesRequired) return;
    // A recognizer asking for two taps fails at the first lift, whose tapCount is 1, and must be
    // reset before the second can succeed.
    const bool asked = fingers == numberOfTouchesRequired && touches.front()->tapCount() == numberOfTapsRequired;
    setState(asked ? UIGestureRecognizerStateEnded : UIGestureRecognizerStateFailed, centroid(touches));
}

// A timer still set means a press is pending, which touchesBegan takes as the sign of a second
// finger, so the field is emptied as the timer is stopped.
void UILongPressGestureRecognizer::stopTimer()
{
    if (auto timer = std::move(timer_)) timer->invalidate();
}

void UILongPressGestureRecognizer::touchesBegan(const NSSetOfTouches& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesBegan(touches, event);
    if (state() != UIGestureRecognizerStatePossible) return;
    // A second finger down before the press is recognised makes it no press.
    if (timer_) {
        stopTimer();
        setState(UIGestureRecognizerStateFailed, start_);
        return;
    }
    at_ = start_;
    // The timer holds only a weak reference, so a waiting press neither keeps the recognizer alive
    // nor calls one that is gone.
    std::weak_ptr<NSObject> weak = shared_from_this();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(minimumPressDuration, false, [weak](NSTimer&) {
        if (auto self = std::static_pointer_cast<UILongPressGestureRecognizer>(weak.lock())) self->pressed();
    });
}

void UILongPressGestureRecognizer::pressed()
{
    timer_ = nullptr;
    // Begins where the finger is now, which may differ from the start by up to the allowed
    // movement.
    if (state() == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateBegan, at_);
}

void UILongPressGestureRecognizer::touchesMoved(const NSSetOfTouches& touches, UIEvent*)
{
    if (touches.empty()) return;
    at_ = touches.front()->locationInView(nullptr);
    // Once the press is recognised, the finger may move any distance; the allowance counts only
    // while waiting.
    if (recognizing()) {
        setState(UIGestureRecognizerStateChanged, at_);
    } else if (state() == UIGestureRecognizerStatePossible && movedFar(start_, at_, allowableMovement)) {
        stopTimer();
        setState(UIGestureRecognizerStateFailed, at_);
    }
}

void UILongPressGestureRecognizer::touchesEnded(const NSSetOfTouches& touches, UIEvent*)
{
    stopTimer();
    if (!touches.empty()) at_ = touches.front()->locationInView(nullptr);
    // Lifting before the timer fires fails the press.
    setState(recognizing() ? UIGestureRecognizerStateEnded : UIGestureRecognizerStateFailed, at_);
}

void UILongPressGestureRecognizer::touchesCancelled(const NSSetOfTouches& touches, UIEvent* event)
{
    stopTimer();
    UIGestureRecognizer::touchesCancelled(touches, event);
}

// Both points are converted before subtracting, so the result is in the view's own scale: 20
// window points are 10 in a view enlarged twice.
CGPoint UIPanGestureRecognizer::translationInView(const UIView* v) const
{
    const CGPoint a = v ? v->convertPointFromView(origin_, nullptr) : origin_;
    const CGPoint b = locationInView(v);
    return {b.x - a.x, b.y - a.y};
}

// Moves the origin instead of storing the translation. At (50, 30), a translation of (10, 0) puts
// the origin at (40, 30), and later movement adds to it.
void UIPanGestureRecognizer::setTranslation(CGPoint t, const UIView* v)
{
    const CGPoint now = locationInView(v);
    const CGPoint origin{now.x - t.x, now.y - t.y};
    origin_ = v ? v->convertPoint(origin, nullptr) : origin;
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView*) const { return velocity_; }

bool UIPanGestureRecognizer::beginsWith(CGPoint movement) const { return movedFar(CGPointZero, movement, 10); }

void UIPanGestureRecognizer::touchesBegan(const NSSetOfTouches& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesBegan(touches, event);
    if (state() != UIGestureRecognizerStatePossible) return;
    // A finger added before the pan begins restarts the origin at the new middle, so its landing
    // does not count as movement.
    origin_ = last_ = centroid(event ? event->allTouches() : touches);
    velocity_ = CGPointZero;
    lastTime_ = touches.empty() ? 0 : touches.front()->timestamp();
}

void UIPanGestureRecognizer::touchesMoved(const NSSetOfTouches& touches, UIEvent* event)
{
    const NSSetOfTouches& fingers = event ? event->allTouches() : touches;
    const CGPoint p = centroid(fingers);
    const NSTimeInterval now = touches.empty() ? lastTime_ : touches.front()->timestamp();
    // Speed in points per second over the latest step: 5 points in 0.02 seconds are 250. Events
    // with equal times keep the old speed and avoid dividing by zero.
    if (now > lastTime_) velocity_ = CGPointMake((p.x - last_.x) / (now - lastTime_), (p.y - last_.y) / (now - lastTime_));
    last_ = p;
    lastTime_ = now;
    if (recognizing()) {
        setState(UIGestureRecognizerStateChanged, p);
    } else if (state() == UIGestureRecognizerStatePossible && fingers.size() >= minimumNumberOfTouches &&
               fingers.size() <= maximumNumberOfTouches && beginsWith(CGPointMake(p.x - origin_.x, p.y - origin_.y))) {
        // The translation counts from here: the way to this point only told it was a pan.
        origin_ = p;
        setState(UIGestureRecognizerStateBegan, p);
    }
}

void UIPanGestureRecognizer::touchesEnded(const NSSetOfTouches& touches, UIEvent* event)
{
    const NSUInteger fingers = event ? event->allTouches().size() : touches.size();
    if (fingers > touches.size()) return;  // fingers still down carry it on
    // A finger that rested before lifting lifts without speed.
    if (!touches.empty() && touches.front()->timestamp() - lastTime_ > 0.1) velocity_ = CGPointZero;
    // Ends at the last middle point seen while moving, not at the lifted finger.
    setState(recognizing() ? UIGestureRecognizerStateEnded : UIGestureRecognizerStateFailed, last_);
}

namespace {

// The angle of the line from the first finger to the second, when two are down.
std::optional<CGFloat> fingersAngle(UIEvent* event)
{
    if (!event || event->allTouches().size() != 2) return std::nullopt;
    const CGPoint a = event->allTouches()[0]->locationInView(nullptr), b = event->allTouches()[1]->locationInView(nullptr);
    // With y pointing down, the angle grows clockwise.
    return std::atan2(b.y - a.y, b.x - a.x);
}

}  // namespace

void UIRotationGestureRecognizer::touchesBegan(const NSSetOfTouches& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesBegan(touches, event);
    // Stays empty with one finger down and is set when the second lands.
    if (state() == UIGestureRecognizerStatePossible) startAngle_ = fingersAngle(event);
}

// Measures the whole turn from the start angle each time instead of adding up steps. From 170 to
// -170 degrees the difference of -340 becomes 20. The turn made before the gesture began stays in
// the rotation.
void UIRotationGestureRecognizer::touchesMoved(const NSSetOfTouches&, UIEvent* event)
{
    const auto angle = fingersAngle(event);
    if (!angle || !startAngle_) return;
    // The turn within half a turn either way.
    rotation = std::remainder(*angle - *startAngle_, 2 * M_PI);
    const CGPoint middle = centroid(event->allTouches());
    if (recognizing())
        setState(UIGestureRecognizerStateChanged, middle);
    else if (state() == UIGestureRecognizerStatePossible && std::fabs(rotation) > kBeginsAt)
        setState(UIGestureRecognizerStateBegan, middle);
}

void UIRotationGestureRecognizer::touchesEnded(const NSSetOfTouches& touches, UIEvent* event)
{
    // The first lift ends the turn, even if the other finger stays down.
    startAngle_.reset();
    setState(recognizing() ? UIGestureRecognizerStateEnded : UIGestureRecognizerStateFailed, centroid(touches));
}

#pragma once
// Gesture recognisers: tap, long press, pan and rotation. They see the fingers
// on their view (and its subviews) as the touch screen delivers them, over
// the clock, and move through their states as the platform's do; reaching a
// state sends the actions.

#include <optional>

#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIView.h"

enum UIGestureRecognizerState : NSInteger {
    UIGestureRecognizerStatePossible = 0,
    UIGestureRecognizerStateBegan = 1,
    UIGestureRecognizerStateChanged = 2,
    UIGestureRecognizerStateEnded = 3,
    UIGestureRecognizerStateCancelled = 4,
    UIGestureRecognizerStateFailed = 5,
};

class UIGestureRecognizer;

// What the touch path hears from the recognisers of the sequence under way.
class UIGestureRecognizerObserver {
public:
    virtual ~UIGestureRecognizerObserver() = default;
    // The recogniser recognises its gesture (its first action): whether it
    // may take the sequence from the views and the other recognisers;
    // answering false, it fails instead.
    virtual bool recognizerTakesTouches(UIGestureRecognizer& by) = 0;
    // The recogniser, still possible, holds the views' fingers back no more.
    virtual void recognizerLetsTouchesGo(UIGestureRecognizer& by) = 0;
};

class UIGestureRecognizer : public NSObject {
public:
    template <class T>
    static std::shared_ptr<T> initWithTarget(const id& target, SEL action)
    {
        auto g = std::make_shared<T>();
        g->addTarget(target, std::move(action));
        return g;
    }
    void addTarget(const id& target, SEL action) { targets_.push_back({target, std::move(action)}); }
    UIView* view() const { return view_; }
    void setView(UIView* v) { view_ = v; }
    UIGestureRecognizerState state() const { return state_; }
    bool enabled = true;
    bool cancelsTouchesInView = true;
    // While the recogniser is possible, the views of its sequence hear
    // nothing of the fingers going down; recognised, they never do; failed,
    // they hear them where they went down, then where they are (docs:
    // delaysTouchesBegan, default NO).
    bool delaysTouchesBegan = false;
    NSUInteger numberOfTouches() const { return state_ == UIGestureRecognizerStatePossible ? 0 : touches_; }
    // Where the gesture is, in a view's coordinates (window coordinates for nullptr).
    CGPoint locationInView(const UIView* v) const;

    // The touch path (NXTouchScreen): the fingers of one sequence on the
    // recogniser's view or below it, in window coordinates. Failed, the
    // recogniser sees nothing more of the sequence.
    virtual void touchesBegan(const NSSetOfTouches& touches, UIEvent* event);
    virtual void touchesMoved(const NSSetOfTouches& touches, UIEvent* event);
    virtual void touchesEnded(const NSSetOfTouches& touches, UIEvent* event);
    virtual void touchesCancelled(const NSSetOfTouches& touches, UIEvent* event);
    // The sequence is over: a recogniser that did not recognise fails and all
    // are possible again for the next one. A recogniser that keeps anything
    // of a sequence lets it go here, and calls this.
    virtual void reset();
    // The touch screen follows the recogniser through the sequence (nullptr
    // once it is over).
    void setObserver(UIGestureRecognizerObserver* observer) { observer_ = observer; }
    bool failed() const { return state_ == UIGestureRecognizerStateFailed; }
    bool recognizing() const { return state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged; }
    // Whether the views of the sequence still wait for this recogniser to
    // hear of the fingers going down.
    bool holdsTouchesBegan() const { return delaysTouchesBegan && !letGo_ && state_ == UIGestureRecognizerStatePossible; }
    // The touch path asks before a view hears of fingers going down on it:
    // whether it may (a scroll view's say over its content).
    virtual bool letsViewBegin(const NSSetOfTouches& touches, UIEvent* event, UIView* view) { return true; }
    // Whether the recogniser, recognising, may cancel the touches a view
    // already has; where it may not, it fails instead.
    virtual bool mayCancelTouchesIn(UIView* view) const { return true; }

protected:
    // The recogniser takes the sequence without a state of its own (a
    // finger that catches a gliding scroll view): as a recognition does.
    bool takeTouches() { return !observer_ || observer_->recognizerTakesTouches(*this); }
    // The views hear the fingers held back for the recogniser now, while it
    // is still possible (a scroll view's delay running out).
    void letTouchesGo();
    // The gesture reached a state at a point of the window: the actions run
    // with the recogniser as argument (a failure runs none).
    void setState(UIGestureRecognizerState state, CGPoint windowPoint);
    // Runs as the gesture reaches a state its actions run for, before them:
    // a view's own recogniser, made with the view before the view can be
    // anyone's target, moves its view here.
    virtual void reachedState() {}
    // The first finger of the sequence, where it went down.
    CGPoint start_{};
    // A finger moved further than this (points) from where it went down.
    static bool movedFar(CGPoint from, CGPoint to, CGFloat allowance);
    static CGPoint centroid(const NSSetOfTouches& touches);

private:
    struct Target {
        std::weak_ptr<NSObject> target;
        SEL action;
    };
    std::vector<Target> targets_;
    UIView* view_ = nullptr;
    UIGestureRecognizerState state_ = UIGestureRecognizerStatePossible;
    CGPoint location_;
    NSUInteger touches_ = 0;
    UIGestureRecognizerObserver* observer_ = nullptr;
    bool letGo_ = false;
};

// Recognised as the fingers lift, when the taps counted and the fingers on
// the view are as required and none moved past its allowance.
class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    NSUInteger numberOfTapsRequired = 1;
    NSUInteger numberOfTouchesRequired = 1;
    void touchesMoved(const NSSetOfTouches& touches, UIEvent* event) override;
    void touchesEnded(const NSSetOfTouches& touches, UIEvent* event) override;
};

// Begins when a finger has been down for minimumPressDuration without moving
// more than allowableMovement; follows it until it lifts.
class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    NSTimeInterval minimumPressDuration = 0.5;
    CGFloat allowableMovement = 10;
    ~UILongPressGestureRecognizer() override { stopTimer(); }
    void touchesBegan(const NSSetOfTouches& touches, UIEvent* event) override;
    void touchesMoved(const NSSetOfTouches& touches, UIEvent* event) override;
    void touchesEnded(const NSSetOfTouches& touches, UIEvent* event) override;
    void touchesCancelled(const NSSetOfTouches& touches, UIEvent* event) override;

private:
    void stopTimer();
    void pressed();
    std::shared_ptr<NSTimer> timer_;
    CGPoint at_{};
};

// Begins when the fingers move past a few points; follows them until they lift.
class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    // The movement since the gesture began (or the last setTranslation), in
    // the given view's coordinates.
    CGPoint translationInView(const UIView* v) const;
    void setTranslation(CGPoint t, const UIView* v);
    // The fingers' speed as last measured, points per second of their touches' times.
    CGPoint velocityInView(const UIView* v) const;
    NSUInteger minimumNumberOfTouches = 1;
    NSUInteger maximumNumberOfTouches = NSUIntegerMax;
    void touchesBegan(const NSSetOfTouches& touches, UIEvent* event) override;
    void touchesMoved(const NSSetOfTouches& touches, UIEvent* event) override;
    void touchesEnded(const NSSetOfTouches& touches, UIEvent* event) override;

protected:
    // Whether a movement this far from where the fingers went down starts
    // the pan (a few points in any direction).
    virtual bool beginsWith(CGPoint movement) const;

private:
    static constexpr NSUInteger NSUIntegerMax = ~NSUInteger{0};
    CGPoint origin_{}, last_{}, velocity_{};
    NSTimeInterval lastTime_ = 0;
};

// Begins when two fingers turn about each other by a few degrees; rotation
// is the turn since they went down.
class UIRotationGestureRecognizer : public UIGestureRecognizer {
public:
    CGFloat rotation = 0;  // radians
    CGFloat velocity = 0;
    void touchesBegan(const NSSetOfTouches& touches, UIEvent* event) override;
    void touchesMoved(const NSSetOfTouches& touches, UIEvent* event) override;
    void touchesEnded(const NSSetOfTouches& touches, UIEvent* event) override;

private:
    static constexpr CGFloat kBeginsAt = 0.05;  // radians
    std::optional<CGFloat> startAngle_;
};

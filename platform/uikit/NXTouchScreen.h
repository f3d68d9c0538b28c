#pragma once
// The screen's touch entry: fingers at window points become the touches the
// views and their gesture recognisers get, over the clock. A sequence starts
// as the first fingers go down; each finger belongs to the view hit where it
// went down (a view that is not multipleTouchEnabled hears only its first
// finger, and an exclusiveTouch view keeps the others' fingers from them).
// The recognisers of those views and the views above them see the fingers
// on their view or below it first, then the views (touchesBegan/Moved/Ended). A recogniser that recognises takes the
// sequence: the view's touches are cancelled (where it cancels touches in
// view, and may cancel each view's; else it fails) and the other recognisers
// see no more of it. While a recogniser of the sequence holds the fingers
// back (delaysTouchesBegan), the views hear nothing of them; a view hears
// of fingers going down only where the recognisers over it let it. The
// rules of a scroll view's content live in the scroll view's own pan. A
// finger on the status bar is the status bar's: its tap scrolls the one
// scroll view that scrolls to top back to its top.
// The test driver and the desktop window's mouse both come through here.

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/NSClock.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

class NXTouchScreen : private UIGestureRecognizerObserver {
public:
    // The screen follows the window while it lives (it does not keep it).
    explicit NXTouchScreen(const std::shared_ptr<UIWindow>& window) : window_(window) {}
    ~NXTouchScreen() override;
    NXTouchScreen(const NXTouchScreen&) = delete;
    NXTouchScreen& operator=(const NXTouchScreen&) = delete;
    UIWindow* window() const { return window_.lock().get(); }

    // A finger down at a point and lifted there at once. False when nothing
    // is hit.
    bool tapAt(CGPoint windowPoint);
    // One finger: down at a point (nullptr when nothing is hit, else the view
    // hit), moves, up. A finger down again soon after a tap, near it, counts
    // the next tap (tap count 2 for a double tap); a finger held longer than
    // a tap lifts with tap count 0.
    // Each takes the time the event happened (the clock's now when
    // absent), so that events handled late keep their pace.
    UIView* touchDown(CGPoint windowPoint, std::optional<NSTimeInterval> at = std::nullopt);
    // Fingers moved to where they already are move nothing: no view or
    // recogniser hears of it.
    void touchMove(CGPoint windowPoint, std::optional<NSTimeInterval> at = std::nullopt);
    // Several fingers down in one event (the view hit at the first is the
    // one returned) and moved together, each to its point; they lift with
    // touchUp.
    UIView* touchDown(const std::vector<CGPoint>& windowPoints) { return begin(windowPoints, 1, NSClock::monotonic()); }
    void touchMove(const std::vector<CGPoint>& windowPoints, std::optional<NSTimeInterval> at = std::nullopt);
    void touchUp(std::optional<NSTimeInterval> at = std::nullopt);
    // The system takes the fingers down (a call, the window losing focus):
    // everything that saw them hears they are cancelled.
    void touchCancel();
    // Two fingers down in one event, lifted together or (together false)
    // the first one first; false when nothing is hit at the first.
    bool twoFingerTap(CGPoint first, CGPoint second, bool together = true);
    // Two fingers down at `from` points that lift at `to` points: the zooming
    // scroll view under them zooms through its pinch, by the ratio of their
    // spreads, the content at their first midpoint staying there. False when
    // no scroll view that zooms is under their midpoint.
    bool pinch(std::pair<CGPoint, CGPoint> from, std::pair<CGPoint, CGPoint> to);
    // The same as the fingers move: down in one event (false, with no finger
    // down, when no scroll view that zooms is under them or they touch one
    // point), moved together, and lifted.
    bool pinchDown(std::pair<CGPoint, CGPoint> fingers);
    void pinchMove(std::pair<CGPoint, CGPoint> fingers) { touchMove({fingers.first, fingers.second}); }
    void pinchUp() { touchUp(); }

    // A finger held this long (seconds) lifts as no tap.
    static constexpr NSTimeInterval kTapSeconds = 0.5;
    // Two taps this close in time (seconds) and place (points) are one double tap.
    static constexpr NSTimeInterval kDoubleTapSeconds = 0.35;
    static constexpr CGFloat kDoubleTapSlop = 20;

private:
    // Fingers down at points, in one event, each on the view hit there; the
    // view hit at the first is returned.
    UIView* begin(const std::vector<CGPoint>& points, NSUInteger tapCount, NSTimeInterval at);
    // The listed fingers lift (all when empty) or are cancelled.
    void end(const NSSetOfTouches& lifting, bool cancelled, NSTimeInterval at);
    void deliver(const NSSetOfTouches& touches, UITouch::Phase phase);
    // Each view hears its fingers among the touches.
    void deliverToViews(const NSSetOfTouches& touches, UITouch::Phase phase);
    // A recogniser recognises: whether it may take the sequence (false when
    // it would cancel touches a view may keep).
    bool recognizerTakesTouches(UIGestureRecognizer& by) override;
    // A recogniser no longer holds the fingers back: the views hear them
    // once none does.
    void recognizerLetsTouchesGo(UIGestureRecognizer& by) override;
    // Whether a recogniser of the sequence holds the fingers back from the views.
    bool holding() const;
    // Whether the recognisers over a view let it hear of fingers going down on it.
    static bool letsBegin(UIView& view, const NSSetOfTouches& touches, UIEvent* event);
    // The fingers among the touches that the recogniser hears.
    NSSetOfTouches seenBy(const UIGestureRecognizer& g, const NSSetOfTouches& touches) const;
    // The view hears the held-back fingers: where they went down, then where they are.
    void releaseHeld();
    void finish();

    std::weak_ptr<UIWindow> window_;
    // The sequence under way: its fingers, the views they went down on (in
    // finger order), the fingers those views hear, the recognisers still in
    // it and whether the views' touches were cancelled.
    NSSetOfTouches fingers_;
    std::vector<std::shared_ptr<UIView>> views_;
    NSSetOfTouches heard_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
    // The fingers each recogniser hears: those that went down on its view
    // or below it.
    std::map<const UIGestureRecognizer*, NSSetOfTouches> fingersOf_;
    bool viewCancelled_ = false;
    // The views' touches are held back while a recogniser holds them
    // (delaysTouchesBegan), until the fingers lift or it takes them.
    bool heldBack_ = false;
    std::vector<CGPoint> downPoints_;
    NSTimeInterval downAt_ = 0;
    CGPoint downPoint_{};
    bool strayed_ = false;
    // The sequence is the status bar's.
    bool onStatusBar_ = false;
    // The last tap, for counting the next.
    NSTimeInterval lastTapAt_ = -1;
    CGPoint lastTapPoint_{};
    NSUInteger lastTapCount_ = 0;
};

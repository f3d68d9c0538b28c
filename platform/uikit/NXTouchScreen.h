#pragma once
// The screen's touch entry: fingers at window points become the touches the
// views get (hit test, tap recognisers, touchesBegan/Moved/Ended). The test
// driver and the desktop window's mouse both come through here.

#include <memory>
#include <utility>

#include "platform/uikit/UIApplication.h"

class UIScrollView;

class NXTouchScreen {
public:
    explicit NXTouchScreen(std::shared_ptr<UIWindow> window) : window_(std::move(window)) {}
    UIWindow* window() const { return window_.get(); }

    // A tap at a point as a finger makes it: a one-tap recogniser on the way
    // up from the view hit takes it; otherwise the view hit gets the touches.
    // False when nothing is hit.
    bool tapAt(CGPoint windowPoint);
    // One finger's raw sequence: down at a point (the view hit gets
    // touchesBegan; nullptr when nothing is hit), moves, and up
    // (touchesEnded). tapCount numbers quick successive taps.
    UIView* touchDown(CGPoint windowPoint, NSUInteger tapCount = 1);
    void touchMove(CGPoint windowPoint);
    void touchUp();
    // The finger down, while it is.
    const std::shared_ptr<UITouch>& touch() const { return touch_; }
    // Two fingers down in one event on the view hit at the first, lifted
    // together or (together false) the first one first; false when nothing is
    // hit there.
    bool twoFingerTap(CGPoint first, CGPoint second, bool together = true);
    // Two fingers down at `from` points that lift at `to` points: the zooming
    // scroll view under their midpoint zooms by the ratio of their spreads,
    // the content at that midpoint staying there. False when no scroll view
    // that zooms is there.
    bool pinch(std::pair<CGPoint, CGPoint> from, std::pair<CGPoint, CGPoint> to);
    // The same as the fingers move: down (false when no scroll view that
    // zooms is under them or they touch one point), each move of both
    // fingers together zooms from where they went down, and the zoom ends as
    // they lift.
    bool pinchDown(std::pair<CGPoint, CGPoint> fingers);
    void pinchMove(std::pair<CGPoint, CGPoint> fingers);
    void pinchUp();

private:
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UITouch> touch_;
    // The pinch under way: its scroll view, scale, spread and focus as it began.
    std::shared_ptr<UIScrollView> pinched_;
    CGFloat pinchScale_ = 1, pinchSpread_ = 0;
    CGPoint pinchFocus_{};
};

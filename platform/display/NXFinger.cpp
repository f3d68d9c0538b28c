#include "platform/display/NXFinger.h"

#include <cmath>

#include "platform/display/NXPhoneScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

// A second finger that moves further than this (points) before it lifts pinches.
constexpr CGFloat kTapSlop = 8;

CGFloat distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The second finger, as phone simulators place it: the first mirrored about
// the screen's centre.
CGPoint mirrored(CGPoint p) { return CGPointMake(kNXPhoneScreen.width - p.x, kNXPhoneScreen.height - p.y); }

}  // namespace

void NXFinger::down(const std::shared_ptr<UIWindow>& window, CGPoint p, bool twoFingers, NSTimeInterval at)
{
    if (!screen_ || screen_->window() != window.get()) screen_ = std::make_unique<NXTouchScreen>(window);
    start_ = p;
    pinching_ = false;
    twoFingers_ = twoFingers;
    pressed_ = true;
    if (!twoFingers) screen_->touchDown(p, at);
}

void NXFinger::move(CGPoint p, NSTimeInterval at)
{
    if (!pressed_) return;
    if (!twoFingers_) {
        screen_->touchMove(p, at);
        return;
    }
    if (!pinching_ && distance(p, start_) <= kTapSlop) return;
    if (!pinching_) pinching_ = screen_->pinchDown({start_, mirrored(start_)});
    screen_->pinchMove({p, mirrored(p)});
}

void NXFinger::up(CGPoint p, NSTimeInterval at)
{
    if (!pressed_) return;
    move(p, at);
    pressed_ = false;
    if (!twoFingers_)
        screen_->touchUp(at);
    else if (pinching_)
        screen_->pinchUp();
    else
        screen_->twoFingerTap(start_, mirrored(start_));
}

bool NXFinger::cancel()
{
    if (!pressed_) return false;
    pressed_ = false;
    // A second finger that has not pinched has touched nothing yet.
    if (!twoFingers_ || pinching_) screen_->touchCancel();
    return true;
}

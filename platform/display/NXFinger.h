#pragma once
// The left button as one finger on the window's touch screen: down, moves
// and up as the button goes, so that holds, drags, glides and double taps
// are the views' and recognisers' own, over the clock. Pressed with a second
// finger, a press moved pinches as it moves and a press released in place
// is a two-finger tap. Times are the events' (when the X server or SDL took
// them in), so a burst of events handled late keeps its pace.

#include <memory>

#include "platform/uikit/NXTouchScreen.h"

class NXFinger {
public:
    void down(const std::shared_ptr<UIWindow>& window, CGPoint p, bool twoFingers, NSTimeInterval at);
    void move(CGPoint p, NSTimeInterval at);
    void up(CGPoint p, NSTimeInterval at);
    // The system took the finger (the window lost the focus or went, or
    // another program took the pointer): the press ends as no tap, hold or
    // drag, and the button's release, wherever it comes, ends nothing more.
    // Whether a finger was down.
    bool cancel();

private:
    std::unique_ptr<NXTouchScreen> screen_;
    CGPoint start_{};
    bool pressed_ = false, pinching_ = false, twoFingers_ = false;
};

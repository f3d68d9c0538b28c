#pragma once
// A person's double click on a dialog's or a sheet's button as the screen
// gets it: two taps at one point, the second a moment of the clock after the
// first, not waiting for what the first set going (the dialog going away, a
// screen sliding in).

#include <string>

#include "platform/testing/NXUITestDriver.h"

// A person's double click lands its clicks 0.1 to 0.3 seconds apart.
constexpr NSTimeInterval kNXDoubleClickApart = 0.15;

struct NXDoubleClick {
    bool firstReached = false;   // the first tap reached the button
    bool secondReached = false;  // the second reached anything at all
    bool buttonStays = false;    // the button is still on the window once the slides have ended
    // What went wrong for a button that answers its dialog, "" when nothing:
    // the first click presses it, the second reaches nothing, and the dialog
    // has gone.
    std::string fault() const
    {
        if (!firstReached) return "the first click did not reach the button";
        if (secondReached) return "the second click reached the screen";
        return buttonStays ? "the dialog is still there" : "";
    }
};

inline NXDoubleClick NXDoubleClickOn(NXUITestDriver& driver, UIView* button, NSTimeInterval apart = kNXDoubleClickApart)
{
    NXDoubleClick clicks;
    if (!button) return clicks;
    auto keep = button->self();
    const CGRect b = button->bounds();
    const CGPoint p = button->convertPoint(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
    clicks.firstReached = driver.tap(button);
    if (!clicks.firstReached) return clicks;
    driver.advanceClock(apart);
    clicks.secondReached = driver.tapAtWithoutWaiting(p);
    driver.letTransitionsEnd();
    clicks.buttonStays = button->window() != nullptr;
    return clicks;
}

// What moves on its own moves on one clock: the display's frames on the main
// run loop, whatever moves at once.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXFrameClock.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

namespace {

// The timers on the main loop that come again within a frame: frame loops.
long frameTimers()
{
    const auto timers = NSRunLoop::mainRunLoop()->timersIn(NSDefaultRunLoopMode);
    return std::count_if(timers.begin(), timers.end(), [](const auto& t) {
        return t->fireDate() - NSClock::timeIntervalSinceReferenceDate() <= NXFrameClock::kFrameSeconds + 1e-6;
    });
}

// A glide, a push's slide and an alert's fade under way together, each
// checked to be moving: one timer for the next frame serves them all, and
// none is left once they rest.
TEST(NXFrameClock, OneFrameTimerServesAGlideASlideAndAnAlertMovingTogether)
{
    NXUITestDriver driver;
    auto nav = UINavigationController::initWithRootViewController(UIViewController::init<UIViewController>());
    driver.show(nav);
    auto sv = UIScrollView::initWithFrame(CGRectMake(0, 300, 320, 100));
    sv->setContentSize(CGSizeMake(320, 100000));
    driver.window()->addSubview(sv);

    ASSERT_TRUE(driver.fling(sv.get(), CGPointMake(0, -50), CGPointMake(0, -3000)));
    nav->pushViewController(UIViewController::init<UIViewController>(), true);
    auto alert = UIAlertView::initWithTitle("Title", "Message", nullptr, "Cancel", {});
    alert->show();
    alert->dismissWithClickedButtonIndex(0, true);
    driver.advanceClock(2 * NXFrameClock::kFrameSeconds);

    const CGFloat glided = sv->contentOffset().y;
    const CGFloat faded = alert->alpha();
    const CGAffineTransform slid = nav->topViewController()->view()->transform();
    EXPECT_EQ(frameTimers(), 1);
    driver.advanceClock(NXFrameClock::kFrameSeconds);
    EXPECT_GT(sv->contentOffset().y, glided);
    EXPECT_LT(alert->alpha(), faded);
    EXPECT_LT(nav->topViewController()->view()->transform().tx, slid.tx);
    EXPECT_EQ(frameTimers(), 1);

    driver.advanceClock(10);
    EXPECT_FALSE(sv->decelerating());
    EXPECT_EQ(frameTimers(), 0);
}

}  // namespace

// A driven run repeats itself byte for byte: each driver fixes the random
// sequence (the sign-up screen's code comes from it), as it fixes the time,
// and hands the system's source back when it goes. Its taps are a finger's,
// bar buttons among them.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NXRandom.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UINavigationController.h"

namespace {

std::vector<uint32_t> drawnInADrivenRun()
{
    NXUITestDriver driver;
    std::vector<uint32_t> drawn;
    for (int i = 0; i < 4; ++i) drawn.push_back(NXArc4Random());
    return drawn;
}

TEST(NXUITestDriver, EveryDrivenRunDrawsTheSameRandomNumbers)
{
    const std::vector<uint32_t> first = drawnInADrivenRun();
    NXArc4Random();  // numbers drawn between runs do not shift the next run's
    EXPECT_EQ(drawnInADrivenRun(), first);
}

// A gated move stops at the gate before it starts and after every step; the
// pieces add up to the move exactly, and the timers fire as in one move.
TEST(NXUITestDriver, AGatedClockMoveStopsAtTheGateEveryStepAndEndsWhereAnUngatedOneDoes)
{
    NXUITestDriver driver;
    const NSClock::Ticks start = NSClock::monotonicTicks();
    std::vector<NSClock::Ticks> gates, fires;
    driver.setClockGate(0.1, [&] { gates.push_back(NSClock::monotonicTicks() - start); });
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.25, true, [&](NSTimer&) { fires.push_back(NSClock::monotonicTicks() - start); });

    driver.advanceClock(0.35);

    const NSClock::Ticks tenth = NSClock::ticks(0.1);
    EXPECT_EQ(gates, (std::vector<NSClock::Ticks>{0, tenth, 2 * tenth, 3 * tenth}));
    EXPECT_EQ(fires, (std::vector<NSClock::Ticks>{NSClock::ticks(0.25)}));
    EXPECT_EQ(NSClock::monotonicTicks() - start, NSClock::ticks(0.35));
    timer->invalidate();
}

// A target that counts the taps it hears.
class Counter : public NSObject {
public:
    void tapped() { ++taps; }
    int taps = 0;
};

// A bar button is tapped as a finger taps it, where its bar draws it: one
// the bar does not show, or one an alert covers, takes no tap. One set a
// moment ago shows once the screen is laid out, as before it is drawn.
TEST(NXUITestDriver, ABarButtonIsTappedWhereItsBarShowsItAndNowhereElse)
{
    NXUITestDriver driver;
    auto screen = UIViewController::init();
    driver.show(UINavigationController::initWithRootViewController(screen));
    auto counter = std::make_shared<Counter>();
    auto item = [&] {
        return UIBarButtonItem::initWithTitle("Refresh", UIBarButtonItemStyleBordered, counter, NX_SEL0(Counter, tapped));
    };
    auto shown = item();
    screen->navigationItem()->setRightBarButtonItem(shown);
    EXPECT_TRUE(driver.tapBarButtonItem(shown.get()));
    EXPECT_EQ(counter->taps, 1);

    auto elsewhere = item();
    EXPECT_FALSE(driver.tapBarButtonItem(elsewhere.get())) << "no bar shows it";
    EXPECT_FALSE(driver.tapBarButtonItem(nullptr));
    EXPECT_EQ(counter->taps, 1);

    auto alert = UIAlertView::initWithTitle("Wait", "A question first", nullptr, "OK", {});
    alert->show();
    EXPECT_FALSE(driver.tapBarButtonItem(shown.get())) << "the alert covers it";
    EXPECT_EQ(counter->taps, 1);
    driver.pressAlertButton(0);
    driver.advanceClock(1);
    EXPECT_TRUE(driver.tapBarButtonItem(shown.get()));
    EXPECT_EQ(counter->taps, 2);
}

}  // namespace

// A driven run repeats itself byte for byte: each driver fixes the random
// sequence (the sign-up screen's code comes from it), as it fixes the time,
// and hands the system's source back when it goes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NXRandom.h"
#include "platform/testing/NXUITestDriver.h"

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

}  // namespace

// When the window draws: frames on the display's refresh under a moving
// finger, and a window at rest woken only for its clock's minute. Times are
// exact nanoseconds, or the virtual clock; frames and wake-ups are counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXFrame.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/detail/NXDrawing.h"

namespace {

using Nanoseconds = NXFramePacer::Nanoseconds;
constexpr Nanoseconds kSecond = 1'000'000'000;
constexpr Nanoseconds kMillisecond = 1'000'000;

TEST(NXFramePacer, SlotsLieOnTheRefreshExactlyHoweverFarTheyRun)
{
    const NXFramePacer pacer(60, 5);
    EXPECT_EQ(pacer.slot(0), 5);
    EXPECT_EQ(pacer.slot(1), 5 + 16'666'666);
    EXPECT_EQ(pacer.slot(2), 5 + 33'333'333);
    EXPECT_EQ(pacer.slot(60), 5 + kSecond);
    EXPECT_EQ(pacer.slot(60LL * 86'400 * 365), 5 + 86'400 * 365 * kSecond);  // a year on
    EXPECT_EQ(pacer.slot(60LL * 86'400 * 365 + 1), 5 + 86'400 * 365 * kSecond + 16'666'666);
}

TEST(NXFramePacer, OneFrameASlotAndAFrameAfterARestAtOnce)
{
    NXFramePacer pacer(60, 0);
    EXPECT_TRUE(pacer.frameDue(0));
    struct Case {
        Nanoseconds shown, nextDue;
    };
    for (const Case& c : {Case{0, 16'666'666}, Case{16'666'665, 16'666'666}, Case{16'666'666, 33'333'333},
                          Case{20 * kMillisecond, 33'333'333}, Case{kSecond - 1, kSecond}, Case{kSecond, kSecond + 16'666'666}}) {
        pacer.frameShown(c.shown);
        EXPECT_FALSE(pacer.frameDue(c.nextDue - 1)) << c.shown;
        EXPECT_EQ(pacer.untilDue(c.nextDue - 1), 1) << c.shown;
        EXPECT_TRUE(pacer.frameDue(c.nextDue)) << c.shown;
    }
    // A tap long after the last frame is shown in the pass that handles it.
    EXPECT_TRUE(pacer.frameDue(kSecond + 5 * kSecond));
}

// A finger dragging for a second: every wake-up comes late (the loop sleeps in
// whole milliseconds rounded up, then is scheduled 0.7 ms later) and finds a
// change to draw. Each refresh still shows one frame, sixty a second, where
// pacing from the last draw loses a slot every few frames.
TEST(NXFramePacer, ADragKeepsTheRefreshRateWhateverTheLatenessOfEachWakeUp)
{
    for (const int hz : {60, 75}) {
        NXFramePacer pacer(hz, 0);
        std::vector<Nanoseconds> frames;
        for (Nanoseconds now = 0; now < kSecond;) {
            if (pacer.frameDue(now)) {
                pacer.frameShown(now);
                frames.push_back(now);
            }
            const Nanoseconds sleep = (pacer.untilDue(now) + kMillisecond - 1) / kMillisecond * kMillisecond;
            now += sleep + 700'000;
        }
        ASSERT_EQ(frames.size(), static_cast<size_t>(hz)) << hz << " Hz";
        for (size_t k = 0; k < frames.size(); ++k) {
            EXPECT_GE(frames[k], pacer.slot(static_cast<int64_t>(k))) << hz << " Hz, frame " << k;
            EXPECT_LT(frames[k], pacer.slot(static_cast<int64_t>(k) + 1)) << hz << " Hz, frame " << k;
        }
    }
}

Nanoseconds virtualNow() { return NSClock::monotonicTicks() * 1000; }

// The window's loop as the desktop window runs it, without events: a look at
// the window (a frame drawn when one is due), then a sleep as long as the
// pacer allows and no longer than to the run loop's next timer, the virtual
// clock moved on by it.
struct Loop {
    Loop(NXUITestDriver& driver) : driver(driver), window(*driver.window()), pacer(60, virtualNow()) {}

    // One look; the sleep it allows.
    NSTimeInterval look()
    {
        NSTimeInterval untilTimer = std::numeric_limits<NSTimeInterval>::infinity();
        for (const auto& timer : NSRunLoop::mainRunLoop()->timersIn(NSDefaultRunLoopMode))
            untilTimer = std::min(untilTimer, std::max(timer->fireDate() - NSClock::timeIntervalSinceReferenceDate(), 0.0));
        return pacer.lookBeforeSleep(&window, virtualNow(), untilTimer, [&](UIWindow& w) {
            const NXFrame::Rect r = frame.draw(&w);
            if (!r.empty()) drawn.push_back(r);
            return !r.empty();
        });
    }
    // The clock moved on by the sleep, rounded up to the clock's whole
    // microseconds as the window rounds it up to whole milliseconds.
    void sleep(NSTimeInterval seconds) { driver.advanceClock(std::ceil(seconds * 1e6) / 1e6); }
    // The frames of a screen just built: a view that takes its settings at its
    // first drawing (a date picker's mode and limits) is drawn once more.
    // The sleep allowed after them.
    NSTimeInterval settle()
    {
        NSTimeInterval sleep = look();
        for (int frame = 0; frame < 5 && sleep < 1; ++frame) {
            this->sleep(sleep);
            sleep = look();
        }
        return sleep;
    }
    // Sleeps and looks for `seconds` of the clock; the wake-ups.
    int runFor(NSTimeInterval seconds, NSTimeInterval sleep)
    {
        const NSTimeInterval end = NSClock::monotonic() + seconds;
        int wakeUps = 0;
        while (std::isfinite(sleep) && NSClock::monotonic() + sleep <= end && wakeUps <= 1000) {
            this->sleep(sleep);
            ++wakeUps;
            sleep = look();
        }
        return wakeUps;
    }

    NXUITestDriver& driver;
    UIWindow& window;
    NXFrame frame{CGSizeMake(320, 480), 1};
    NXFramePacer pacer;
    std::vector<NXFrame::Rect> drawn;
};

std::shared_ptr<UIDatePicker> datePickerIn(UIWindow& window)
{
    auto picker = UIDatePicker::initWithFrame(CGRectMake(0, 200, 320, 216));
    picker->datePickerMode = UIDatePickerModeDate;
    picker->minimumDate = NSClock::timeIntervalSince1970() - 86'400 * 30;
    picker->maximumDate = NSClock::timeIntervalSince1970();
    window.addSubview(picker);
    return picker;
}

// A screen with a date picker and a status bar, left alone for ten minutes:
// one wake-up a minute, each drawing the status bar's strip alone, and the
// clock's text built once a minute however often the window looks at it.
TEST(NXFramePacer, AWindowAtRestWakesOnlyForItsClocksMinute)
{
    NXUITestDriver driver;  // 12:00:00 on the virtual clock
    Loop loop(driver);
    datePickerIn(loop.window);
    const NSTimeInterval sleep = loop.settle();
    EXPECT_GT(sleep, 59.9);
    const size_t first = loop.drawn.size();

    const uint64_t textsBefore = NXStatusBarClockTextsBuilt();
    EXPECT_EQ(loop.runFor(600, sleep), 10);
    ASSERT_EQ(loop.drawn.size(), first + 10);
    for (size_t frame = first; frame < loop.drawn.size(); ++frame) {
        const NXFrame::Rect& r = loop.drawn[frame];
        EXPECT_EQ(r.y, 0) << frame;
        EXPECT_EQ(r.h, static_cast<int>(kNXStatusBarHeight)) << frame;
        EXPECT_EQ(r.w, 320) << frame;
    }
    EXPECT_EQ(NXStatusBarClockTextsBuilt() - textsBefore, 10u);

    // Other wake-ups within a minute (a timer, a reply) draw nothing and
    // build no clock text.
    for (int wake = 0; wake < 50; ++wake) {
        driver.advanceClock(0.5);
        loop.look();
    }
    EXPECT_EQ(loop.drawn.size(), first + 10);
    EXPECT_EQ(NXStatusBarClockTextsBuilt() - textsBefore, 10u);
}

// A wheel turning on the frame clock is marked at each frame, so each
// refresh shows it further on; come to rest, the window sleeps until the
// minute again.
TEST(NXFramePacer, ATurningWheelIsDrawnEachRefreshUntilItRests)
{
    NXUITestDriver driver;
    Loop loop(driver);
    auto picker = datePickerIn(loop.window);
    EXPECT_GT(loop.settle(), 59.9);

    driver.tapAt(CGPointMake(160, 200 + 108 - 44));  // the day before turns into the band
    ASSERT_TRUE(picker->wheels()->isSpinning(1));
    NSTimeInterval sleep = loop.look();
    int frames = 0;
    for (int wake = 0; picker->wheels()->isSpinning(1) && wake < 200; ++wake) {
        EXPECT_LE(sleep, 1.0 / 60 + 1e-6) << "frame " << frames;  // a frame, on the clock's whole microseconds
        loop.sleep(sleep);
        const size_t before = loop.drawn.size();
        sleep = loop.look();
        frames += static_cast<int>(loop.drawn.size() - before);
    }
    EXPECT_GE(frames, 15);  // 0.3 s of turning
    EXPECT_LE(frames, 20);
    // At rest again: the last frame shows it there, and the loop sleeps till the minute.
    sleep = loop.look();
    if (sleep < 1) {
        loop.sleep(sleep);
        sleep = loop.look();
    }
    EXPECT_GT(sleep, 50);
}

}  // namespace

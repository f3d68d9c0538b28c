/*
 * Tests a run loop: which timers, blocks, sources and descriptors a pass serves in a given mode,
 * and what ends a wait. The basic step is runMode, which returns false at once when the mode has
 * nothing to serve and otherwise serves or waits up to its limit date. The fixture's clock moves
 * only when advanced, so a wait until distantFuture has to be ended by an event, and a Watchdog
 * tells a real wake-up from a hang. Threads that wake a loop first watch currentMode() to see that
 * its run has begun. The last tests hand the sleeping over to a waiter object and check how long
 * it is asked to sleep.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "tests/platform/foundation/RunTimeTestSupport.h"

namespace {

// This mode is not one of the common modes: what is added for NSRunLoopCommonModes is not served
// in it.
const NSString kCustom = "NXHTTPRequestRunLoopMode";

class NSRunLoopTest : public VirtualClockTest {
protected:
    // The main loop is shared and outlives the fixture, so tests take the sources they add off it
    // again. A source left behind would keep its mode from counting as empty.
    std::shared_ptr<NSRunLoop> loop = NSRunLoop::mainRunLoop();
    NSTimeInterval now() const { return NSClock::timeIntervalSinceReferenceDate(); }
};

TEST_F(NSRunLoopTest, RunModeReturnsNoAtOnceWhenTheModeHasNothingToServe)
{
    // The distant limit shows that the return comes from the mode being empty and not from time
    // running out.
    EXPECT_FALSE(loop->runMode("NothingHere", NSClock::distantFuture));
    auto timer = NSTimer::timerWithTimeInterval(1.0, false, [](NSTimer&) {});
    loop->addTimer(timer, kCustom);
    // A timer in one mode does not give another mode anything to wait for.
    EXPECT_FALSE(loop->runMode("NothingHere", NSClock::distantFuture));
    // An invalidated timer no longer counts, so its mode is empty again.
    timer->invalidate();
    EXPECT_FALSE(loop->runMode(kCustom, NSClock::distantFuture));
}

TEST_F(NSRunLoopTest, ModesIsolateTimersSourcesAndBlocks)
{
    std::vector<std::string> ran;
    // An interval of 0 makes the timer due at once, so the first pass in a matching mode fires it.
    // The name is captured by value because the parameter is gone by the time the timer fires.
    auto timerIn = [&](const NSString& mode, std::string name) {
        auto t = NSTimer::timerWithTimeInterval(0, false, [&ran, name](NSTimer&) { ran.push_back(name); });
        loop->addTimer(t, mode);
        return t;
    };
    auto defaultTimer = timerIn(NSDefaultRunLoopMode, "default timer");
    auto commonTimer = timerIn(NSRunLoopCommonModes, "common timer");
    auto customTimer = timerIn(kCustom, "custom timer");
    auto source = NSRunLoopSource::sourceWithHandler([&] { ran.push_back("custom source"); });
    loop->addSource(source, kCustom);
    source->signal();
    loop->performBlock([&] { ran.push_back("common block"); });
    loop->performBlock([&] { ran.push_back("custom block"); }, {kCustom});

    // A limit of now allows one pass without waiting. It serves timers first, then blocks, then
    // signalled sources, which is why the source comes last although it was signalled before the
    // block was queued.
    EXPECT_TRUE(loop->runMode(kCustom, now()));
    EXPECT_EQ(ran, (std::vector<std::string>{"custom timer", "custom block", "custom source"}));

    ran.clear();
    source->signal();  // stays pending while the loop runs in other modes
    // A block queued without modes goes to the common modes, and the default mode is one of them.
    // That is why it was passed over in the custom run and is served here.
    EXPECT_TRUE(loop->runMode(NSDefaultRunLoopMode, now()));
    EXPECT_EQ(ran, (std::vector<std::string>{"default timer", "common timer", "common block"}));

    ran.clear();
    // The one-shot timer and the block were used up in the first custom pass, so only the kept
    // signal is left to serve.
    EXPECT_TRUE(loop->runMode(kCustom, now()));
    EXPECT_EQ(ran, (std::vector<std::string>{"custom source"}));
    source->invalidate();
}

TEST_F(NSRunLoopTest, AdvancingServesOnlyTheRunningModeOfTheMainLoop)
{
    int customFired = 0, defaultFired = 0;
    auto custom = NSTimer::timerWithTimeInterval(1.0, false, [&](NSTimer&) { ++customFired; });
    loop->addTimer(custom, kCustom);
    loop->addTimer(NSTimer::timerWithTimeInterval(1.0, false, [&](NSTimer&) { ++defaultFired; }), NSDefaultRunLoopMode);
    // Both timers come due at 1.0, but advancing serves only the default mode. The custom timer is
    // overdue yet still valid, and fires on the first pass in its own mode.
    NSClock::advance(2.0);
    EXPECT_EQ(defaultFired, 1);
    EXPECT_EQ(customFired, 0);
    EXPECT_TRUE(custom->isValid());
    EXPECT_TRUE(loop->runMode(kCustom, now()));
    EXPECT_EQ(customFired, 1);
}

TEST_F(NSRunLoopTest, BlocksRunInQueueOrderAndThoseQueuedWhileRunningWaitForTheNextPass)
{
    std::vector<int> ran;
    // Block 3 is queued while block 1 runs and so stands behind block 2. A pass takes only the
    // blocks that were queued when it began, which leaves 3 for the second run.
    loop->performBlock([&] {
        ran.push_back(1);
        loop->performBlock([&] { ran.push_back(3); });
    });
    loop->performBlock([&] { ran.push_back(2); });
    EXPECT_TRUE(loop->runMode(NSDefaultRunLoopMode, NSClock::distantFuture));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_TRUE(loop->runMode(NSDefaultRunLoopMode, NSClock::distantFuture));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(NSRunLoopTest, ABlockThatThrowsLeavesTheLaterBlocksQueued)
{
    bool laterRan = false;
    loop->performBlock([] { throw std::runtime_error("boom"); });
    loop->performBlock([&] { laterRan = true; });
    // The exception passes through runMode to its caller. The block that threw is used up, since
    // the second run does not throw, while the one behind it keeps its place in the queue.
    EXPECT_THROW(loop->runMode(NSDefaultRunLoopMode, now()), std::runtime_error);
    EXPECT_FALSE(laterRan);
    EXPECT_TRUE(loop->runMode(NSDefaultRunLoopMode, now()));
    EXPECT_TRUE(laterRan);
}

TEST_F(NSRunLoopTest, SourceSignalledFromAnotherThreadWakesAWaitingLoop)
{
    // Under the virtual clock only the wake-up can end these waits.
    std::atomic<int> handled{0};
    auto source = NSRunLoopSource::sourceWithHandler([&] { ++handled; });
    loop->addSource(source, kCustom);
    Watchdog watchdog(loop, 20.0);
    // Repeating the exchange gives the signal many chances to arrive just as the loop goes to
    // sleep, where a wake-up could be lost.
    for (int round = 1; round <= 50; ++round) {
        // The signal waits until the loop reports the mode, so it reaches a run that has begun
        // instead of being found pending at the start.
        NSThread::detachNewThreadWithBlock([&] {
            while (loop->currentMode() != kCustom) std::this_thread::yield();
            source->signal();
        });
        EXPECT_TRUE(loop->runMode(kCustom, NSClock::distantFuture));
        ASSERT_FALSE(watchdog.fired());
        // Each round must handle exactly one signal: a lost one leaves the count short and a
        // repeated one puts it ahead.
        ASSERT_EQ(handled.load(), round);
        // The thread of this round has to end before the next starts, or two of them could signal
        // in the same round.
        ASSERT_TRUE(NSThread::joinDetachedThreads(10.0));
    }
    source->invalidate();
}

TEST_F(NSRunLoopTest, StopFromAnotherThreadEndsTheRunOfALoopThatNeverFires)
{
    // The shape of a request thread: a source that never fires keeps the loop running.
    auto idle = NSRunLoopSource::sourceWithHandler([] {});
    loop->addSource(idle, NSDefaultRunLoopMode);
    Watchdog watchdog(loop, 20.0);
    NSThread::detachNewThreadWithBlock([&] {
        while (loop->currentMode() != NSDefaultRunLoopMode) std::this_thread::yield();
        loop->stop();
    });
    // Returns true although no handler ran: the result says that the mode had something to serve,
    // not that it was served.
    EXPECT_TRUE(loop->runMode(NSDefaultRunLoopMode, NSClock::distantFuture));
    EXPECT_FALSE(watchdog.fired());
    EXPECT_TRUE(loop->currentMode().isNil());
    idle->invalidate();
}

TEST_F(NSRunLoopTest, LimitDateEndsTheWaitWhenTheClockIsAdvancedFromAnotherThread)
{
    auto idle = NSRunLoopSource::sourceWithHandler([] {});
    loop->addSource(idle, NSDefaultRunLoopMode);
    Watchdog watchdog(loop, 20.0);
    // Worked out before the thread starts. Taken later, it might already include the advance, and
    // the loop would wait for a time that the clock never reaches.
    NSTimeInterval limit = now() + 5.0;
    NSThread::detachNewThreadWithBlock([&] {
        while (loop->currentMode() != NSDefaultRunLoopMode) std::this_thread::yield();
        // Moves the clock exactly to the limit. The advance must also wake the sleeping loop,
        // which would otherwise not look at the clock again.
        NSClock::advance(5.0);
    });
    EXPECT_TRUE(loop->runMode(NSDefaultRunLoopMode, limit));
    EXPECT_FALSE(watchdog.fired());
    EXPECT_GE(now(), limit);
    idle->invalidate();
}

TEST_F(NSRunLoopTest, FileDescriptorSourceReportsReadableAndWritable)
{
    int fds[2];
    // A pipe offers both cases: its read end becomes ready only when a byte is written, while its
    // write end is ready as long as there is room.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::vector<std::string> seen;
    auto reader = NSFileDescriptorSource::sourceWithFileDescriptor(
        fds[0], NSFileDescriptorSource::Readable, [&](int fd, unsigned ready) {
            // The handler has to take the byte out, because a descriptor with unread data stays
            // readable and would be reported again.
            char c;
            ASSERT_EQ(read(fd, &c, 1), 1);
            seen.push_back(std::string(ready == NSFileDescriptorSource::Readable ? "readable " : "? ") + c);
        });
    loop->addSource(reader, kCustom);

    Watchdog watchdog(loop, 20.0);
    NSThread::detachNewThreadWithBlock([&] {
        while (loop->currentMode() != kCustom) std::this_thread::yield();
        ASSERT_EQ(write(fds[1], "x", 1), 1);
    });
    EXPECT_TRUE(loop->runMode(kCustom, NSClock::distantFuture));
    EXPECT_FALSE(watchdog.fired());
    EXPECT_EQ(seen, (std::vector<std::string>{"readable x"}));

    // Paused, pending bytes are not reported; resumed, they are.
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    // With no events asked for, the source still belongs to the mode. The run therefore returns
    // true, but the waiting byte is not reported.
    reader->setEvents(NSFileDescriptorSource::None);
    EXPECT_TRUE(loop->runMode(kCustom, now()));
    EXPECT_EQ(seen.size(), 1u);
    reader->setEvents(NSFileDescriptorSource::Readable);
    EXPECT_TRUE(loop->runMode(kCustom, now()));
    EXPECT_EQ(seen.back(), "readable y");

    unsigned writerReady = 0;
    auto writer = NSFileDescriptorSource::sourceWithFileDescriptor(
        fds[1], NSFileDescriptorSource::Writable, [&](int, unsigned ready) { writerReady = ready; });
    loop->addSource(writer, kCustom);
    // The reader has been drained, so only the writer can end this wait, and an empty pipe is
    // writable at once.
    EXPECT_TRUE(loop->runMode(kCustom, NSClock::distantFuture));
    EXPECT_EQ(writerReady, unsigned(NSFileDescriptorSource::Writable));

    reader->invalidate();
    // One source leaves by invalidation and the other by removal, and afterwards the mode must be
    // empty.
    loop->removeSource(writer, kCustom);
    EXPECT_FALSE(loop->runMode(kCustom, NSClock::distantFuture));
    // The descriptors are closed only once no source on the loop refers to them, since the system
    // may hand out the same numbers again.
    close(fds[0]);
    close(fds[1]);
}

TEST_F(NSRunLoopTest, ARunThatServesASourceAlsoServesADescriptorAlreadyReady)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    // Written before the run, so the descriptor is ready from the start and needs no wake-up.
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    std::vector<std::string> served;
    auto reader = NSFileDescriptorSource::sourceWithFileDescriptor(fds[0], NSFileDescriptorSource::Readable, [&](int fd, unsigned) {
        char c;
        ASSERT_EQ(read(fd, &c, 1), 1);
        served.push_back("descriptor");
    });
    auto source = NSRunLoopSource::sourceWithHandler([&] { served.push_back("source"); });
    loop->addSource(reader, kCustom);
    loop->addSource(source, kCustom);
    source->signal();
    // The signalled source alone would be enough to end the run. The same run must still look at
    // the descriptors, so that a busy source cannot starve them.
    EXPECT_TRUE(loop->runMode(kCustom, NSClock::distantFuture));
    EXPECT_EQ(served, (std::vector<std::string>{"source", "descriptor"}));
    reader->invalidate();
    source->invalidate();
    close(fds[0]);
    close(fds[1]);
}

TEST_F(NSRunLoopTest, RunUntilWaitsForWorkQueuedLaterAndIsBounded)
{
    std::atomic<bool> done{false};
    NSThread::detachNewThreadWithBlock([&] { loop->performBlock([&] { done = true; }); });
    // Unlike runMode, runUntil has to keep waiting when there is nothing to serve yet, because the
    // block may be queued only after it has started.
    EXPECT_TRUE(loop->runUntil([&] { return done.load(); }, 10.0));
    // The condition never holds and the test does not advance the clock, so the time-out alone has
    // to end this wait.
    EXPECT_FALSE(loop->runUntil([] { return false; }, 0.05));
}

TEST_F(NSRunLoopTest, BlocksQueuedFromManyThreadsAllRunInEachThreadsOrder)
{
    constexpr int kThreads = 4, kBlocks = 200;
    // The vector has its full size before the threads start and is filled only by blocks on the
    // main thread, so it needs no lock.
    std::vector<std::vector<int>> ran(kThreads);
    for (int t = 0; t < kThreads; ++t)
        NSThread::detachNewThreadWithBlock([&, t] {
            // The values of t and i are captured by copy because the block runs later, when the
            // loop variables have changed or are gone.
            for (int i = 0; i < kBlocks; ++i) loop->performBlock([&, t, i] { ran[t].push_back(i); });
        });
    auto total = [&] {
        size_t n = 0;
        for (auto& r : ran) n += r.size();
        return n;
    };
    // Waits for all 4 × 200 = 800 blocks. Those of different threads may interleave, so order is
    // checked only within each thread's own vector.
    ASSERT_TRUE(loop->runUntil([&] { return total() == kThreads * kBlocks; }, 10.0));
    for (auto& r : ran) {
        ASSERT_EQ(r.size(), size_t(kBlocks));
        EXPECT_TRUE(std::is_sorted(r.begin(), r.end()));
    }
}

TEST_F(NSRunLoopTest, ATimerCallbackMayRunTheLoopAgainWithoutFiringTwice)
{
    // A synchronous exchange started from a timer runs the same loop nested.
    int fired = 0;
    NSString innerMode;
    // The callback runs the loop twice more before it returns, once in each mode, while this timer
    // is still being fired.
    NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](NSTimer&) {
        ++fired;
        // Gives the nested custom run something to serve; with an empty mode it would return
        // without running anything.
        loop->performBlock([&] { innerMode = loop->currentMode(); }, {kCustom});
        loop->runMode(kCustom, NSClock::distantFuture);
        // The clock still stands at the time the timer came due, so this nested pass meets the
        // same timer again. It must not fire it, or fired would reach 2.
        loop->runMode(NSDefaultRunLoopMode, NSClock::timeIntervalSinceReferenceDate());
    });
    NSClock::advance(1.0);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(innerMode, kCustom);
    EXPECT_TRUE(loop->currentMode().isNil());
}

TEST_F(NSRunLoopTest, CurrentModeIsTheInnermostRunsAndNilOutsideAnyRun)
{
    std::vector<NSString> seen;
    // Runs in the default mode, starts a nested custom run, and notes the mode before, during and
    // after it.
    loop->performBlock(
        [&] {
            seen.push_back(loop->currentMode());
            loop->performBlock([&] { seen.push_back(loop->currentMode()); }, {kCustom});
            loop->runMode(kCustom, NSClock::distantFuture);
            seen.push_back(loop->currentMode());
        },
        {NSDefaultRunLoopMode});
    loop->runMode(NSDefaultRunLoopMode, NSClock::distantFuture);
    seen.push_back(loop->currentMode());
    // A later outermost run in the other mode is reported as that mode.
    loop->performBlock([&] { seen.push_back(loop->currentMode()); }, {kCustom});
    loop->runMode(kCustom, NSClock::distantFuture);
    // In order: the outer run, the nested run, the outer run restored, nil between runs, and the
    // later custom run.
    EXPECT_EQ(seen, (std::vector<NSString>{NSDefaultRunLoopMode, kCustom, NSDefaultRunLoopMode, NSString(), kCustom}));
}

TEST_F(NSRunLoopTest, ASourceOnTwoLoopsWakesTheSecondAndLeavesBothWhenInvalidated)
{
    // The main loop takes the source first, a worker's loop second: the signal
    // must wake the worker's, and the invalidation take it off both.
    std::atomic<int> handled{0};
    auto source = NSRunLoopSource::sourceWithHandler([&] { ++handled; });
    loop->addSource(source, kCustom);
    std::atomic<NSRunLoop*> workerLoop{nullptr};
    // The flag servedAfter starts as true, so it turns false only if the worker's second run finds
    // nothing to serve.
    std::atomic<bool> firstRunOver{false}, invalidated{false}, servedAfter{true}, watchdogFired{false};
    NSThread::detachNewThreadWithBlock([&] {
        auto own = NSRunLoop::currentRunLoop();
        Watchdog watchdog(own, 20.0);
        own->addSource(source, kCustom);
        // Published only after the source has been added, so once the main thread sees the pointer
        // both loops hold the source.
        workerLoop = own.get();
        own->runMode(kCustom, NSClock::distantFuture);
        firstRunOver = true;
        while (!invalidated && !watchdog.fired()) std::this_thread::yield();
        // The source was this mode's only content, so after the invalidation the run must return
        // at once. If the source were still there, the loop would wait for the watchdog.
        servedAfter = own->runMode(kCustom, NSClock::distantFuture);
        watchdogFired = watchdog.fired();
    });
    // A limit in real time, so a worker that never enters its mode leads to failed checks and not
    // to an endless spin.
    auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The pointer is tested before it is followed, as the worker may not have published its loop
    // yet.
    while ((!workerLoop || workerLoop.load()->currentMode() != kCustom) && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    // The main loop holds the source too but is not running. Waking only the first loop that took
    // the source would leave the worker asleep.
    source->signal();
    // The handler runs while the worker's pass still holds the source: its
    // run must be over before the count of holders says anything.
    while (!firstRunOver && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
    // With both loops letting go, the local variable is the one owner left: the thread captured it
    // by reference and adds nothing to the count.
    source->invalidate();
    // Neither loop holds it any longer, nor serves it.
    EXPECT_EQ(source.use_count(), 1);
    EXPECT_FALSE(loop->runMode(kCustom, NSClock::distantFuture));
    // Lets the worker go on to its second run, which has to come after the invalidation to mean
    // anything.
    invalidated = true;
    ASSERT_TRUE(NSThread::joinDetachedThreads(30.0));
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(handled.load(), 1);
    EXPECT_FALSE(servedAfter);
}

TEST(NSRunLoopThreads, EachThreadHasItsOwnLoopAndTheMainLoopIsSharedWithWorkers)
{
    auto mainLoop = NSRunLoop::currentRunLoop();
    EXPECT_EQ(mainLoop, NSRunLoop::mainRunLoop());
    // Holding the worker's loop by shared pointer keeps it alive after its thread ends, so its
    // address stays distinct when the loops are compared.
    std::shared_ptr<NSRunLoop> workerLoop, workerMain;
    NSThread::detachNewThreadWithBlock([&] {
        workerLoop = NSRunLoop::currentRunLoop();
        workerMain = NSRunLoop::mainRunLoop();
        EXPECT_EQ(workerLoop, NSRunLoop::currentRunLoop());
    });
    // The join comes before the comparisons, so the worker has finished writing both pointers.
    ASSERT_TRUE(NSThread::joinDetachedThreads(10.0));
    EXPECT_NE(workerLoop, mainLoop);
    EXPECT_EQ(workerMain, mainLoop);
}

TEST(NSRunLoopThreads, WorkAThreadGivesItsOwnLoopNeedsNoWakeUp)
{
    // A thread waking its own loop writes nothing: what it queued before
    // running the loop, and what a handler queues, are served by looking.
    std::vector<std::string> served;
    NSThread::detachNewThreadWithBlock([&] {
        auto own = NSRunLoop::currentRunLoop();
        Watchdog watchdog(own, 20.0);
        auto source = NSRunLoopSource::sourceWithHandler([&] { served.push_back("source"); });
        own->addSource(source, kCustom);
        // Queued before the loop runs, so no sleep has to be interrupted: the first pass finds the
        // block by looking at its queue.
        own->performBlock(
            [&] {
                served.push_back("block");
                own->performBlock([&] { served.push_back("second block"); }, {kCustom});
                source->signal();
            },
            {kCustom});
        while (served.size() < 3 && !watchdog.fired()) own->runMode(kCustom, NSClock::distantFuture);
        EXPECT_FALSE(watchdog.fired());
        source->invalidate();
    });
    ASSERT_TRUE(NSThread::joinDetachedThreads(30.0));
    // The first pass serves "block", and the source it signalled follows because sources come
    // after blocks. The block queued in the middle of that pass has to wait for the next one, so
    // it is last.
    EXPECT_EQ(served, (std::vector<std::string>{"block", "source", "second block"}));
}

}  // namespace

namespace {

// A display's event queue stand-in: records how long the loop asks it to
// sleep and sleeps until woken (bounded, so that a lost wake-up fails).
class RecordingWaiter : public NSRunLoopWaiter {
public:
    bool waitFor(NSTimeInterval seconds) override
    {
        std::unique_lock lock(m);
        asked.push_back(seconds);
        // Announces under the lock that the sleep has begun, which the test's worker thread waits
        // for before it queues work.
        waiting = true;
        changed.notify_all();
        // Checking woken first means that a wake() which came before the sleep ends it at once and
        // is not lost.
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return woken; });
        waiting = false;
        // Cleared on the way out, so one wake() ends one sleep and the next call sleeps again.
        woken = false;
        return false;
    }
    // Called from the thread that queues the work, so it shares its state with waitFor() under m.
    void wake() override
    {
        std::lock_guard lock(m);
        woken = true;
        ++wakes;
        changed.notify_all();
    }
    std::mutex m;
    std::condition_variable changed;
    std::vector<NSTimeInterval> asked;
    bool waiting = false, woken = false;
    int wakes = 0;
};

}  // namespace

TEST_F(NSRunLoopTest, AWaiterSleepsForTheMainLoopUntilAnotherThreadQueuesWork)
{
    auto waiter = std::make_shared<RecordingWaiter>();
    loop->setWaiter(waiter);
    bool ran = false;
    std::thread worker([&] {
        {
            // The inner block gives up m before performBlock is called. That call leads to wake(),
            // which takes m itself and would block for ever if this thread still held it.
            std::unique_lock lock(waiter->m);
            waiter->changed.wait_for(lock, std::chrono::seconds(5), [&] { return waiter->waiting; });
        }
        loop->performBlock([&] { ran = true; });
    });
    // Both the queued block and this condition run on the main thread, so ran can be a plain bool.
    loop->runUntilDone([&] { return ran; });
    worker.join();
    // The main loop is shared with other tests, so the waiter is taken off again.
    loop->setWaiter(nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(waiter->wakes, 1);
    // Nothing timed was waiting: the first sleep had no time-out.
    ASSERT_FALSE(waiter->asked.empty());
    // Infinity is how the loop asks for a sleep without a time-out.
    EXPECT_EQ(waiter->asked.front(), std::numeric_limits<NSTimeInterval>::infinity());
}

TEST_F(NSRunLoopTest, AWaiterIsAskedToSleepNoLongerThanTheNextTimer)
{
    class StoppingWaiter : public NSRunLoopWaiter {
    public:
        // Does not sleep: it notes the time it was given and stops the loop, so the test takes no
        // 30 seconds.
        bool waitFor(NSTimeInterval seconds) override
        {
            asked = seconds;
            NSRunLoop::mainRunLoop()->stop();
            return false;
        }
        void wake() override {}
        // A value no real request would have, so the lower bound below fails if the waiter is
        // never asked.
        NSTimeInterval asked = -1;
    };
    auto waiter = std::make_shared<StoppingWaiter>();
    loop->setWaiter(waiter);
    auto timer = NSTimer::timerWithTimeInterval(30, false, [](NSTimer&) {});
    // The virtual clock stands still here, so only a timer on the real clock can limit how long
    // the waiter may sleep.
    timer->setUsesRealClock(true);
    loop->addTimer(timer, NSDefaultRunLoopMode);
    bool stopped = false;
    // The exchange returns the old value: false on the first check, which lets the loop go on to
    // its waiter, and true on the next, which ends the run.
    loop->runUntilDone([&] { return std::exchange(stopped, true); });
    timer->invalidate();
    loop->setWaiter(nullptr);
    // A little real time passes between adding the timer and the request, so the answer lies just
    // under 30 and is not compared for equality.
    EXPECT_GT(waiter->asked, 29);
    EXPECT_LE(waiter->asked, 30);
}

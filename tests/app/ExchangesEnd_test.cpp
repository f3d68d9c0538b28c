// Letting the exchanges end, as the tour and the screens' tests do before
// they move the clock, runs the hand-backs of the exchanges that ended and
// what those start. A hand-back may leave its next step for the loop's next
// pass (a hop), which starts the next exchange only then: that exchange ends
// too before the wait does, however soon the worker behind the hand-back was
// seen to end. Otherwise the clock moves before it starts, and what the next
// picture shows depends on the threads' timing.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/foundation/NSThread.h"
#include "platform/testing/NXUITestDriver.h"
#include "tools/tour/TabSet.h"

namespace {

TEST(ExchangesEnd, AnExchangeAHandBacksHopStartsEndsBeforeTheWaitDoes)
{
    NXUITestDriver driver;
    auto answered = std::make_shared<std::atomic<bool>>(false);
    NSThread::detachNewThreadWithBlock([answered] {
        NSThread::performBlockOnMainThread([answered] {
            NSThread::performBlockOnMainThread([answered] {
                NSThread::detachNewThreadWithBlock([answered] {
                    NSThread::performBlockOnMainThread([answered] { *answered = true; }, false);
                });
            }, false);
        }, false);
    });
    // The first worker has ended before the wait looks: its hand-back is
    // already queued, and no pass of the loop has run it yet.
    ASSERT_TRUE(NSThread::joinDetachedThreads(10));
    tour::letExchangesEnd(driver);
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(NSThread::joinDetachedThreads(10));
}

}  // namespace

/*
 * Forwards each callable by move to NSThread or NSTimer and keeps no state of its own.
 */
#include "exchange/ExchangeThreads.h"

#include "platform/foundation/NSThread.h"

void ExchangeThreads::detach(std::function<void()> work) { NSThread::detachNewThreadWithBlock(std::move(work)); }

void ExchangeThreads::onMainThread(std::function<void()> step)
{
    // False returns without waiting, so `step` must not hold references to the caller's locals.
    NSThread::performBlockOnMainThread(std::move(step), false);
}

std::shared_ptr<NSTimer> ExchangeThreads::schedule(NSTimeInterval seconds, bool repeats, NSTimer::Block tick)
{
    return NSTimer::scheduledTimerWithTimeInterval(seconds, repeats, std::move(tick));
}

#include "exchange/ListPaging.h"

#include <algorithm>

#include "platform/foundation/NSTimer.h"

PageCursor::~PageCursor() { stopTimer(); }

void PageCursor::stopTimer()
{
    if (retry_) retry_->invalidate();
    retry_.reset();
}

void PageCursor::arrived()
{
    stopTimer();
    failures_ = 0;
    waiting_ = false;
}

NSTimeInterval PageCursor::failed()
{
    stopTimer();
    NSTimeInterval delay = kFirstDelay;
    for (int i = 0; i < failures_ && delay < kLongestDelay; ++i) delay *= 2;
    delay = std::min(delay, kLongestDelay);
    ++failures_;
    waiting_ = true;
    // The block holds no owner: the exchange's weak reference inside
    // `askAgain_` decides whether anyone is still there to ask.
    retry_ = NSTimer::scheduledTimerWithTimeInterval(delay, false, [this](NSTimer&) {
        waiting_ = false;
        retry_.reset();
        // Asking again sends anew, which sets the asker anew: call a copy.
        if (auto askAgain = askAgain_) askAgain();
    });
    return delay;
}

#include "http/NXNetworkActivity.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSTimer.h"

namespace {

constexpr double kHideIndicatorDelay = 0.5;

std::mutex gActivityLock;
int gScheduledStreamCount = 0;
bool gShouldUpdateIndicator = true;
// Every show moves it on, so a hide planned before that show does nothing.
unsigned long gIndicatorGeneration = 0;
std::atomic<bool> gIndicatorVisible{false};
std::atomic<void (*)(bool)> gIndicatorPresenter{nullptr};

// The status bar belongs to the main thread: a show from a worker or the
// request thread is handed over there. The state is read when the block
// runs, so shows and hides handed over in turn end as the last one left it.
void presentIndicator()
{
    auto present = [] {
        if (auto presenter = gIndicatorPresenter.load()) presenter(gIndicatorVisible);
    };
    if (NSThread::isMainThread()) present();
    else NSRunLoop::mainRunLoop()->performBlock(present);
}

// On the main thread only. One hide is planned at a time: a newer one moves
// it on, so a run of requests neither piles up timers nor makes one each.
void planIndicatorHide(unsigned long generation)
{
    static auto* planned = new std::shared_ptr<NSTimer>;  // outlives the run loops at exit
    static unsigned long plannedGeneration = 0;
    plannedGeneration = generation;
    if (*planned && (*planned)->isValid()) {
        // Half a second from now again, a date only ever later than the last.
        (*planned)->restartInterval();
        return;
    }
    *planned = NSTimer::scheduledTimerWithTimeInterval(kHideIndicatorDelay, false, [](NSTimer&) {
        std::lock_guard l(gActivityLock);
        if (plannedGeneration == gIndicatorGeneration && gScheduledStreamCount == 0)
            NXNetworkActivity::hideNetworkActivityIndicator();
    });
}

}  // namespace

bool NXNetworkActivity::isNetworkInUse()
{
    std::lock_guard l(gActivityLock);
    return gScheduledStreamCount > 0;
}

void NXNetworkActivity::setShouldUpdateNetworkActivityIndicator(bool update)
{
    std::lock_guard l(gActivityLock);
    gShouldUpdateIndicator = update;
}

void NXNetworkActivity::showNetworkActivityIndicator()
{
    gIndicatorVisible = true;
    presentIndicator();
}

void NXNetworkActivity::hideNetworkActivityIndicator()
{
    gIndicatorVisible = false;
    presentIndicator();
}

bool NXNetworkActivity::isNetworkActivityIndicatorVisible() { return gIndicatorVisible; }

void NXNetworkActivity::setNetworkActivityIndicatorPresenter(void (*present)(bool visible)) { gIndicatorPresenter = present; }

void NXNetworkActivity::streamScheduled()
{
    std::lock_guard l(gActivityLock);
    ++gScheduledStreamCount;
    if (!gShouldUpdateIndicator) return;
    ++gIndicatorGeneration;
    showNetworkActivityIndicator();
}

void NXNetworkActivity::streamUnscheduled()
{
    std::lock_guard l(gActivityLock);
    --gScheduledStreamCount;
    if (!gShouldUpdateIndicator || gScheduledStreamCount > 0) return;
    // The hide runs on the main run loop, which outlives the worker threads
    // of synchronous requests.
    unsigned long generation = gIndicatorGeneration;
    if (NSThread::isMainThread()) planIndicatorHide(generation);
    else NSRunLoop::mainRunLoop()->performBlock([generation] { planIndicatorHide(generation); });
}

#include <atomic>
#include <deque>
#include <mutex>
#include <numeric>

#include "http/NXHTTPBandwidth.h"

#include <algorithm>
#include <memory>
#include "http/Reachability.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

constexpr unsigned long kWWANDefaultLimit = 14800;

// Guarded by gBandwidthLock, which is never taken twice on one thread. What
// needs a destructor is made once and never destroyed: a request still waiting
// on a worker as the process ends measures on until the process has gone.
std::mutex gBandwidthLock;
unsigned long gLimit = 0;
std::optional<double> gPeriodEnd;  // NSClock::monotonic()
std::deque<unsigned long>& gUsageHistory = *new std::deque<unsigned long>;
unsigned long gAverage = 0;
std::optional<double> gWakeUpTime;
bool gWWANActive = false;
bool gWWANOnly = false;

// Read and counted without the lock: every request asks whether throttling
// is on, counts its bytes and measures its usage several times, and while
// throttling is off none of that needs more than these.
std::atomic<bool> gThrottled{false};              // throttledLocked(), as last changed under the lock
std::atomic<unsigned long> gBytesThisPeriod{0};   // taken whole under the lock as a period closes
std::atomic<double> gRunningPeriodEnd{-1.0};      // *gPeriodEnd once set, for the check without the lock

// The class keeps its own monitor while WWAN throttling is on, so that
// changes are seen even when nobody else watches the network.
std::mutex gReachabilityLock;
std::shared_ptr<Reachability>& gMonitor = *new std::shared_ptr<Reachability>;
id& gObserverToken = *new id;

bool throttledLocked() { return gWWANActive || (!gWWANOnly && gLimit > 0); }

// After any change of what throttledLocked() reads; the caller holds the lock.
void noteThrottlingLocked() { gThrottled = throttledLocked(); }

// Closes the current period; the caller holds the lock.
void recordBandwidthUsage(double now)
{
    const unsigned long bytes = gBytesThisPeriod.exchange(0);
    if (bytes == 0) {
        gUsageHistory.clear();
    } else {
        // One oldest entry goes for every second (or part) the period end lies behind.
        double d = gPeriodEnd ? *gPeriodEnd - now : 0;
        while ((d < 0 || gUsageHistory.size() >= 6) && !gUsageHistory.empty()) {
            gUsageHistory.pop_front();
            d += 1.0;
        }
    }
    gUsageHistory.push_back(bytes);
    gPeriodEnd = now + 1.0;
    gRunningPeriodEnd = *gPeriodEnd;
    gAverage = std::accumulate(gUsageHistory.begin(), gUsageHistory.end(), 0ul) / gUsageHistory.size();
}

}  // namespace

bool NXHTTPBandwidth::isBandwidthThrottled() { return gThrottled; }

unsigned long NXHTTPBandwidth::maxBandwidthPerSecond()
{
    std::lock_guard l(gBandwidthLock);
    return gLimit;
}

void NXHTTPBandwidth::setMaxBandwidthPerSecond(unsigned long bytes)
{
    std::lock_guard l(gBandwidthLock);
    gLimit = bytes;
    noteThrottlingLocked();
}

void NXHTTPBandwidth::incrementBandwidthUsedInLastSecond(unsigned long bytes) { gBytesThisPeriod += bytes; }

unsigned long NXHTTPBandwidth::averageBandwidthUsedPerSecond()
{
    std::lock_guard l(gBandwidthLock);
    return gAverage;
}

std::optional<double> NXHTTPBandwidth::bandwidthWakeUpTime()
{
    std::lock_guard l(gBandwidthLock);
    return gWakeUpTime;
}

void NXHTTPBandwidth::measureBandwidthUsage(double now)
{
    // Within a running period and without throttling there is nothing to do.
    if (!gThrottled && gRunningPeriodEnd >= now) return;
    std::lock_guard l(gBandwidthLock);
    if (!gPeriodEnd || *gPeriodEnd < now) recordBandwidthUsage(now);
    // Sleep to the end of the period, then as long again as the overdraft takes at the limit.
    const unsigned long used = gBytesThisPeriod;
    if (throttledLocked() && gLimit > 0 && used > gLimit)
        gWakeUpTime = *gPeriodEnd + static_cast<double>(used - gLimit) / static_cast<double>(gLimit);
}

unsigned long NXHTTPBandwidth::maxUploadReadLength()
{
    std::lock_guard l(gBandwidthLock);
    const unsigned long used = gBytesThisPeriod;
    unsigned long toRead = gLimit / 4;
    if (gLimit > 0 && static_cast<unsigned long long>(used) + toRead > gLimit)
        toRead = gLimit > used ? gLimit - used : 0;
    if (toRead == 0 || !gPeriodEnd || *gPeriodEnd < NSClock::monotonic()) gWakeUpTime = gPeriodEnd;
    return toRead;
}

size_t NXHTTPBandwidth::throttledReadLength(size_t length)
{
    std::lock_guard l(gBandwidthLock);
    if (gLimit > 0) {
        const unsigned long used = gBytesThisPeriod;
        if (used > gLimit) length = 1;
        else length = std::min<size_t>(length, (gLimit - used) / 4);
    }
    return std::max<size_t>(length, 1);
}

// ---- Mobile network -------------------------------------------------------------

void NXHTTPBandwidth::setShouldThrottleBandwidthForWWAN(bool throttle)
{
    if (throttle) {
        throttleBandwidthForWWANUsingLimit(kWWANDefaultLimit);
        return;
    }
    unsubscribeFromNetworkReachabilityNotifications();
    setMaxBandwidthPerSecond(0);
    std::lock_guard l(gBandwidthLock);
    gWWANActive = false;
    gWWANOnly = false;
    noteThrottlingLocked();
}

void NXHTTPBandwidth::throttleBandwidthForWWANUsingLimit(unsigned long limit)
{
    {
        std::lock_guard l(gBandwidthLock);
        gWWANOnly = true;
        gLimit = limit;
        noteThrottlingLocked();
    }
    registerForNetworkReachabilityNotifications();
    reachabilityChanged(nullptr);
}

void NXHTTPBandwidth::registerForNetworkReachabilityNotifications()
{
    auto monitor = Reachability::reachabilityForInternetConnection();
    if (monitor) monitor->startNotifier();
    std::lock_guard l(gReachabilityLock);
    gMonitor = monitor;
    auto center = NSNotificationCenter::defaultCenter();
    if (gObserverToken) center->removeObserver(gObserverToken.get());
    gObserverToken = center->addObserverForName(kReachabilityChangedNotification, nullptr,
                                                 [](const std::shared_ptr<NSNotification>& n) { reachabilityChanged(n); });
}

void NXHTTPBandwidth::unsubscribeFromNetworkReachabilityNotifications()
{
    std::lock_guard l(gReachabilityLock);
    if (gObserverToken) NSNotificationCenter::defaultCenter()->removeObserver(gObserverToken.get());
    gObserverToken.reset();
    if (gMonitor) gMonitor->stopNotifier();
    gMonitor.reset();
}

bool NXHTTPBandwidth::isNetworkReachableViaWWAN()
{
    auto internet = Reachability::reachabilityForInternetConnection();
    return internet && internet->currentReachabilityStatus() == ReachableViaWWAN;
}

void NXHTTPBandwidth::reachabilityChanged(const id&)
{
    bool wwan = isNetworkReachableViaWWAN();
    std::lock_guard l(gBandwidthLock);
    gWWANActive = wwan;
    noteThrottlingLocked();
}

#pragma once
// One bandwidth allowance shared by every running request, measured in
// one-second periods on NSClock::monotonic(); optionally applied only while
// the internet is reached over the mobile network. A request that overdraws
// it sleeps by taking its read stream off the run loop until wakeUpTime; the
// body stream reads no more than the allowance left.

#include <cstddef>
#include <optional>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSObject.h"

class NXHTTPBandwidth {
public:
    NXHTTPBandwidth() = delete;

    static bool isBandwidthThrottled();
    // Bytes per second; 0 = no limit.
    static unsigned long maxBandwidthPerSecond();
    static void setMaxBandwidthPerSecond(unsigned long bytes);
    static void incrementBandwidthUsedInLastSecond(unsigned long bytes);
    static unsigned long averageBandwidthUsedPerSecond();
    // Closes an elapsed one-second period and works out when overdrawing
    // requests may go on, as of `now` (NSClock::monotonic()).
    static void measureBandwidthUsage(double now = NSClock::monotonic());
    // What one read of an upload may take now.
    static unsigned long maxUploadReadLength();
    // Read length of a download read while throttling is on.
    static size_t throttledReadLength(size_t length);
    // Throttling only while the internet is reached over the mobile network:
    // YES limits to 14800 bytes per second there, NO switches it off.
    static void setShouldThrottleBandwidthForWWAN(bool throttle);
    static void throttleBandwidthForWWANUsingLimit(unsigned long limit);
    static void registerForNetworkReachabilityNotifications();
    static void unsubscribeFromNetworkReachabilityNotifications();
    static bool isNetworkReachableViaWWAN();
    static void reachabilityChanged(const id& notification);
    // Until when throttled requests keep their streams off the run loop (on
    // NSClock::monotonic()); nullopt when never set.
    static std::optional<double> bandwidthWakeUpTime();
};

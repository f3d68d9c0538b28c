#pragma once
// A network whose reads wait until let go, as a name's lookup may wait on
// the network, with the reads for scheduled handles performed on a thread of
// its own, in order, as the Linux provider performs them. It counts the reads
// made on the main thread, which no run loop should wait for.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/systemconfiguration/SCNetworkReachability.h"

class NXSlowNetwork : public SCNetworkReachabilityProvider {
public:
    NXSlowNetwork();
    ~NXSlowNetwork() override;

    // Every target's flags, read once let go (or after a bound of 2 s, so that
    // a read made where it must not be is counted, not a hang).
    std::optional<SCNetworkReachabilityFlags> flagsForTarget(const SCNetworkReachabilityTarget& target) override;
    void perform(std::function<void()> work) override;
    void letGo();
    // New flags, the change told from the provider's own thread.
    void setFlags(SCNetworkReachabilityFlags flags);
    // Runs the main loop until everything performed so far, and every block
    // it queued on the loop, has run; false when that took past the bound.
    bool drain();

    std::atomic<int> readsOnTheLoop = 0;

private:
    void work();

    std::mutex lock_;
    std::condition_variable held_, queued_;
    bool letGo_ = false;
    SCNetworkReachabilityFlags flags_ = kSCNetworkReachabilityFlagsReachable;
    std::deque<std::function<void()>> queue_;
    std::thread worker_;
};

#pragma once
// The one thread asynchronous requests and cancels run on, made on first use,
// and the queue that feeds it (startAsynchronous, at most 4 at once). It is
// no detached NSThread that tests wait for: it lives as long as the process.
// At exit it stops serving before the state its requests use is destroyed,
// so a pooled connection the far end closes just then never wakes it into
// freed memory. It then waits for the process to end rather than ending
// itself: its own thread state (the TLS library's, say) would be torn down
// after that library's exit clean-up.

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "platform/foundation/NSOperation.h"
#include "platform/foundation/NSRunLoop.h"

class NXHTTPRequestThread {
public:
    // The thread's run loop.
    static std::shared_ptr<NSRunLoop> runLoop();
    static std::shared_ptr<NSOperationQueue> sharedQueue();

    NXHTTPRequestThread(const NXHTTPRequestThread&) = delete;
    NXHTTPRequestThread& operator=(const NXHTTPRequestThread&) = delete;

private:
    NXHTTPRequestThread();
    ~NXHTTPRequestThread();

    struct Stop {
        std::atomic<bool> requested{false};
        std::promise<void> done;
    };
    static constexpr std::chrono::seconds kStopWait{5};
    // The thread keeps its own share: it may outlive this object.
    const std::shared_ptr<Stop> stop_ = std::make_shared<Stop>();
    std::shared_ptr<NSRunLoop> loop_;
};

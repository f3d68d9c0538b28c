/*
 * Runs queued work in order on one worker thread, while flag reads block their caller until
 * released or timed out. One mutex guards the queue, the flags and the release state.
 */
#include "platform/testing/NXSlowNetwork.h"

#include <chrono>
#include <memory>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"

// The worker starts at once, so it is declared after the members it uses.
NXSlowNetwork::NXSlowNetwork() : worker_([this] { work(); }) {}

NXSlowNetwork::~NXSlowNetwork()
{
    // An empty function is the stop mark; work queued earlier still runs first.
    perform({});
    worker_.join();
}

std::optional<SCNetworkReachabilityFlags> NXSlowNetwork::flagsForTarget(const SCNetworkReachabilityTarget&)
{
    std::unique_lock hold(lock_);
    if (NSThread::isMainThread()) ++readsOnTheLoop;
    // Waiting gives up the lock, so letGo() and perform() can get in.
    held_.wait_for(hold, std::chrono::seconds(2), [this] { return letGo_; });
    return flags_;
}

void NXSlowNetwork::perform(std::function<void()> work)
{
    std::lock_guard guard(lock_);
    queue_.push_back(std::move(work));
    queued_.notify_all();
}

void NXSlowNetwork::letGo()
{
    std::lock_guard guard(lock_);
    letGo_ = true;
    held_.notify_all();
}

void NXSlowNetwork::setFlags(SCNetworkReachabilityFlags flags)
{
    {
        // Scoped because perform() takes this same non-recursive lock.
        std::lock_guard guard(lock_);
        flags_ = flags;
    }
    perform([this] { changed(); });
}

bool NXSlowNetwork::drain()
{
    // Shared with the blocks, which may run after a drain that gave up.
    auto done = std::make_shared<std::atomic<bool>>(false);
    perform([done] { NSRunLoop::mainRunLoop()->performBlock([done] { *done = true; }); });
    return NSRunLoop::mainRunLoop()->runUntil([&] { return done->load(); }, 5.0);
}

void NXSlowNetwork::work()
{
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock hold(lock_);
            queued_.wait(hold, [this] { return !queue_.empty(); });
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        if (!next) return;
        // Run unlocked, so work may itself call perform() or read flags.
        next();
    }
}

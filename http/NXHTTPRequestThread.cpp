#include "http/NXHTTPRequestThread.h"

#include <thread>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSThread.h"

namespace {

constexpr long kSharedQueueWidth = 4;

}  // namespace

NXHTTPRequestThread::NXHTTPRequestThread()
{
    std::promise<std::shared_ptr<NSRunLoop>> ready;
    auto future = ready.get_future();
    std::thread([stop = stop_, &ready] {
        NSThread::currentThread()->setName("NXHTTPRequest");
        auto current = NSRunLoop::currentRunLoop();
        // A source that never fires keeps the loop waiting for work.
        current->addSource(NSRunLoopSource::sourceWithHandler([] {}), NSDefaultRunLoopMode);
        ready.set_value(current);
        while (!stop->requested) current->runMode(NSDefaultRunLoopMode, NSClock::distantFuture);
        stop->done.set_value();
        std::promise<void>().get_future().wait();
    }).detach();
    loop_ = future.get();
}

NXHTTPRequestThread::~NXHTTPRequestThread()
{
    stop_->requested = true;
    loop_->stop();
    // A handler waiting for the main thread, which is exiting, would never
    // let the loop stop: exit goes on without it after a bounded wait.
    stop_->done.get_future().wait_for(kStopWait);
}

std::shared_ptr<NSRunLoop> NXHTTPRequestThread::runLoop()
{
    // Made on first use, after the statics made before it, so destroyed before
    // them. What its requests first make later (the connection pools, the
    // cookie store, the user agent) is never destroyed: it would go first.
    static NXHTTPRequestThread thread;
    return thread.loop_;
}

std::shared_ptr<NSOperationQueue> NXHTTPRequestThread::sharedQueue()
{
    static const std::shared_ptr<NSOperationQueue> queue = [] {
        auto q = NSOperationQueue::init();
        q->setMaxConcurrentOperationCount(kSharedQueueWidth);
        return q;
    }();
    return queue;
}

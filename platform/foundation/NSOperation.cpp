/*
 * Runs units of work under a queue that decides when each may start. The queue keeps an entry for
 * an operation until the operation reports its end; adding, finishing, changing the limit and
 * resuming all lead to the same pass, which picks ready entries and starts them. The report
 * travels through an observer that the queue owns and the operation holds weakly, so an operation
 * never keeps its queue alive. Queue and operation each have their own mutex: the queue's may be
 * held while an operation's is taken, so an operation must release its own before it calls an
 * observer.
 */
#include "platform/foundation/NSOperation.h"

#include <algorithm>

#include "platform/foundation/NSThread.h"

// ---- NSOperation ----------------------------------------------------------------

void NSOperation::start()
{
    {
        std::lock_guard l(m_);
        // A repeated start does nothing while the work runs or once it is over.
        if (executing_ || finished_) return;
        executing_ = !cancelled_;
    }
    if (!isCancelled()) main();
    {
        std::lock_guard l(m_);
        executing_ = false;
        finished_ = true;
    }
    // Called after the lock is released, since m_ is not recursive and didChangeFinished takes it
    // again.
    didChangeFinished();
}

void NSOperation::cancel()
{
    std::lock_guard l(m_);
    // Only a flag: main() already under way goes on unless it checks isCancelled() itself, and an
    // operation not yet started still passes through start(), which finishes it without main().
    cancelled_ = true;
}

bool NSOperation::isExecuting() const { std::lock_guard l(m_); return executing_; }
bool NSOperation::isFinished() const { std::lock_guard l(m_); return finished_; }
bool NSOperation::isCancelled() const { std::lock_guard l(m_); return cancelled_; }

bool NSOperation::isReady() const
{
    // Works on a copy, so m_ is free while the dependencies take their own locks. With no
    // dependencies the answer is true.
    auto deps = dependencies();
    return std::all_of(deps.begin(), deps.end(), [](const auto& d) { return d->isFinished(); });
}

void NSOperation::addDependency(const std::shared_ptr<NSOperation>& operation)
{
    // An operation waiting for itself would never become ready.
    if (!operation || operation.get() == this) return;
    std::lock_guard l(m_);
    dependencies_.push_back(operation);
}

std::vector<std::shared_ptr<NSOperation>> NSOperation::dependencies() const
{
    std::lock_guard l(m_);
    return dependencies_;
}

long NSOperation::queuePriority() const { std::lock_guard l(m_); return priority_; }
void NSOperation::setQueuePriority(long priority) { std::lock_guard l(m_); priority_ = priority; }

void NSOperation::addFinishObserver(const std::shared_ptr<Observer>& observer)
{
    std::lock_guard l(m_);
    observers_.push_back(observer);
    observed_ = true;
}

void NSOperation::didChangeFinished()
{
    if (!observed_) return;
    std::vector<std::shared_ptr<Observer>> live;
    {
        std::lock_guard l(m_);
        for (auto& w : observers_)
            if (auto o = w.lock()) live.push_back(o);
    }
    // A queue's entry may be the last owner, and an observer erases it; this reference keeps the
    // operation alive until the loop ends.
    auto keep = shared_from_this();
    for (auto& o : live) (*o)(this);
}

// ---- NSOperationQueue -------------------------------------------------------------

NSOperationQueue::NSOperationQueue() = default;
NSOperationQueue::~NSOperationQueue() = default;

void NSOperationQueue::addOperation(const std::shared_ptr<NSOperation>& operation)
{
    if (!operation) return;
    {
        std::lock_guard l(m_);
        if (!observer_) {
            // Built on the first add because shared_from_this() cannot be used in the constructor.
            // The capture is weak since the queue owns the observer and would otherwise own
            // itself.
            std::weak_ptr<NSOperationQueue> weak = std::static_pointer_cast<NSOperationQueue>(shared_from_this());
            observer_ = std::make_shared<NSOperation::Observer>([weak](NSOperation* op) {
                if (auto q = weak.lock()) q->operationFinished(op);
            });
        }
        entries_.push_back(Entry{operation});
    }
    operation->addFinishObserver(observer_);
    startReadyOperations();
}

std::vector<std::shared_ptr<NSOperation>> NSOperationQueue::operations() const
{
    std::lock_guard l(m_);
    std::vector<std::shared_ptr<NSOperation>> ops;
    for (const auto& e : entries_) ops.push_back(e.operation);
    return ops;
}

unsigned long NSOperationQueue::operationCount() const
{
    std::lock_guard l(m_);
    return entries_.size();
}

void NSOperationQueue::cancelAllOperations()
{
    // Cancelled operations stay in the queue until they finish, so the count does not drop here.
    for (auto& op : operations()) op->cancel();
}

long NSOperationQueue::maxConcurrentOperationCount() const { std::lock_guard l(m_); return maxConcurrent_; }

void NSOperationQueue::setMaxConcurrentOperationCount(long count)
{
    {
        std::lock_guard l(m_);
        maxConcurrent_ = count;
    }
    startReadyOperations();
}

bool NSOperationQueue::isSuspended() const { std::lock_guard l(m_); return suspended_; }

void NSOperationQueue::setSuspended(bool suspended)
{
    {
        std::lock_guard l(m_);
        suspended_ = suspended;
    }
    startReadyOperations();
}

void NSOperationQueue::startReadyOperations()
{
    for (;;) {
        std::shared_ptr<NSOperation> next;
        {
            std::lock_guard l(m_);
            if (suspended_) return;
            long running = std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.started; });
            // Started entries stay until they finish, so they count as running. A limit of 2 with
            // two started ends the pass; 0 starts nothing; a negative limit is never reached.
            if (maxConcurrent_ >= 0 && running >= maxConcurrent_) return;
            // The ready operation of highest priority; among equals the first added.
            Entry* best = nullptr;
            for (auto& e : entries_) {
                if (e.started || !e.operation->isReady()) continue;
                if (!best || e.operation->queuePriority() > best->operation->queuePriority()) best = &e;
            }
            if (!best) return;
            // Marked under the lock, so a pass on another thread cannot choose the same entry.
            best->started = true;
            next = best->operation;
        }
        // An operation that finished before the observer was attached sends this queue no report,
        // so its entry is removed here.
        if (next->isFinished()) {
            operationFinished(next.get());
        } else if (next->isConcurrent()) {
            // Started without the lock: it may finish before start() returns, and the report then
            // takes m_ on this same thread.
            next->start();
        } else {
            NSThread::detachNewThreadWithBlock([next] { next->start(); });
        }
    }
}

void NSOperationQueue::operationFinished(NSOperation* operation)
{
    auto keep = shared_from_this();
    {
        std::lock_guard l(m_);
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.operation.get() == operation; });
        if (it == entries_.end()) return;
        entries_.erase(it);
    }
    startReadyOperations();
}

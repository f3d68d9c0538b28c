#include "platform/foundation/NSRunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/foundation/NSThread.h"

const NSString NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
const NSString NSRunLoopCommonModes = "kCFRunLoopCommonModes";

namespace {

constexpr NSTimeInterval kNever = std::numeric_limits<NSTimeInterval>::infinity();
// How often runUntil looks at its condition even when nothing wakes the loop.
constexpr NSTimeInterval kConditionSlice = 0.01;

// The seconds left to a run's limit date and to its real deadline. A run
// that has neither (a limit of distantFuture, a date never met, and no real
// deadline), as a request's synchronous run, reads no clock for them.
NSTimeInterval secondsToLimit(NSTimeInterval limitDate)
{
    return limitDate >= NSClock::distantFuture ? kNever : limitDate - NSClock::timeIntervalSinceReferenceDate();
}
NSTimeInterval realSecondsTo(NSTimeInterval realDeadline)
{
    return realDeadline == kNever ? kNever : realDeadline - NSClock::realMonotonic();
}

bool servedIn(const NSString& registered, const NSString& running)
{
    return registered == running || (registered == NSRunLoopCommonModes && running == NSDefaultRunLoopMode);
}

// The loop of this thread, once it has asked for it. Its own thread never
// needs to wake it: the thread is not waiting in it, and every pass looks at
// the timers, blocks and sources afresh before it waits.
thread_local const NSRunLoop* tOwnLoop = nullptr;

// Every live loop, so that a clock change can wake them all.
struct LoopRegistry {
    std::mutex m;
    std::vector<NSRunLoop*> loops;
};

LoopRegistry& registry()
{
    static LoopRegistry* r = new LoopRegistry;  // loops of late threads may outlive static destructors
    return *r;
}

// Drops the later copies of an entry, in place (an input or timer can be in
// several modes that one run serves).
template <class T>
void dedupe(std::vector<std::shared_ptr<T>>& v)
{
    auto kept = v.begin();
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (std::find(v.begin(), kept, *it) != kept) continue;
        if (kept != it) *kept = std::move(*it);
        ++kept;
    }
    v.erase(kept, v.end());
}

// What takeMatching moved out, to be let go of outside the loop's lock. Nearly
// always one entry (an input invalidated, a timer removed): that one is held
// without a list made for it.
template <class Entry>
struct Taken {
    std::optional<Entry> first;
    std::vector<Entry> rest;
    void push(Entry&& e)
    {
        if (!first) first.emplace(std::move(e));
        else rest.push_back(std::move(e));
    }
};

// Moves the entries that match out of entries into taken, keeping the order
// of the rest; no allocation when at most one matches.
template <class Entry, class Match>
void takeMatching(std::vector<Entry>& entries, Taken<Entry>& taken, Match matches)
{
    auto kept = entries.begin();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (matches(*it)) {
            taken.push(std::move(*it));
            continue;
        }
        if (kept != it) *kept = std::move(*it);
        ++kept;
    }
    entries.erase(kept, entries.end());
}

// A timer due in a pass, with what orders it among the others due.
struct DueTimer {
    NSClock::Ticks fire;
    uint64_t order;
    std::shared_ptr<NSTimer> timer;
};

}  // namespace

struct NSRunLoop::State {
    // An entry's mode points into modeNames: a mode's name is too long to be
    // copied without an allocation, and a stream adds and removes its inputs
    // and timers at every request.
    struct TimerEntry {
        std::shared_ptr<NSTimer> timer;
        const NSString* mode;
        uint64_t order;
    };
    struct InputEntry {
        std::shared_ptr<NSRunLoopInput> input;
        const NSString* mode;
    };
    struct Block {
        std::function<void()> run;
        std::vector<NSString> modes;
        bool servedIn(const NSString& mode) const
        {
            return std::any_of(modes.begin(), modes.end(), [&](const NSString& m) { return ::servedIn(m, mode); });
        }
    };

    mutable nxlock::LightMutex m;
    int wakeFd = -1;
    // Set by the first wake-up after the loop last emptied wakeFd: later ones
    // need no write (a request's stream wakes its loop several times a pass).
    std::atomic<bool> wakePending{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> ended{false};
    uint64_t nextOrder = 0;
    std::vector<TimerEntry> timers;
    std::vector<InputEntry> inputs;
    std::deque<Block> blocks;
    std::deque<NSString> modeNames;  // every mode an entry was added in; a loop sees a handful
    // The runs in progress, innermost last: the first `depth` of `modes`, each
    // the kept name of its mode (modeNames), so that entering one copies no
    // name; a request's synchronous run enters the loop twice or more every
    // request. The entries past `depth` are kept to be assigned over. A run
    // enters under the lock and leaves without it: only the loop's thread
    // changes `depth`, and an entry past it still names a kept mode.
    std::vector<const NSString*> modes;
    std::atomic<size_t> depth{0};
    std::shared_ptr<NSRunLoopWaiter> waiter;
    std::atomic<bool> hasWaiter{false};  // read without the lock on every wake-up

    // A run's mode is kept as the entries' are (run() keeps it as it starts),
    // and kept names are equal only when they are the same one: a run's
    // passes tell which entries it serves by their addresses. `kept` below is
    // always such a name.
    const NSString* defaultName = nullptr;  // the kept NSDefaultRunLoopMode, once kept
    const NSString* commonName = nullptr;   // the kept NSRunLoopCommonModes, once kept
    bool servedInKept(const NSString* registered, const NSString& kept) const
    {
        return registered == &kept || (registered == commonName && &kept == defaultName);
    }

    // Appends the valid inputs of type T that a run in `kept` serves.
    template <class T>
    void inputsIn(const NSString& kept, std::vector<std::shared_ptr<T>>& found) const
    {
        std::lock_guard lock(m);
        inputsInLocked(kept, found);
    }
    // The same; the caller holds m.
    template <class T>
    void inputsInLocked(const NSString& kept, std::vector<std::shared_ptr<T>>& found) const
    {
        for (auto& e : inputs)
            if (e.input->kind_ == T::kKind && servedInKept(e.mode, kept) && e.input->isValid())
                found.push_back(std::static_pointer_cast<T>(e.input));
        dedupe(found);
    }

    // The kept name equal to mode, kept from now on if new; the caller holds m.
    const NSString& modeNamed(const NSString& mode)
    {
        for (auto& name : modeNames)
            if (name == mode) return name;
        const NSString& kept = modeNames.emplace_back(mode);
        if (kept == NSDefaultRunLoopMode) defaultName = &kept;
        if (kept == NSRunLoopCommonModes) commonName = &kept;
        return kept;
    }

    // Whether a run in `kept` has a timer, an input or a block to serve; the caller holds m.
    bool hasWorkLocked(const NSString& kept) const
    {
        for (auto& e : timers)
            if (servedInKept(e.mode, kept) && e.timer->isValid()) return true;
        for (auto& e : inputs)
            if (servedInKept(e.mode, kept) && e.input->isValid()) return true;
        return std::any_of(blocks.begin(), blocks.end(), [&](const Block& b) { return b.servedIn(kept); });
    }

    // Appends the valid timers of `kept` due now, each once; the caller holds m.
    void dueTimersLocked(const NSString& kept, std::vector<DueTimer>& due) const
    {
        for (auto& e : timers) {
            if (!servedInKept(e.mode, kept)) continue;
            // Without the timer's lock: firing checks the date again under it.
            const NSTimer& timer = *e.timer;
            const NSClock::Ticks fire = timer.fire_;
            if (timer.valid_ && fire <= timer.clockNow() &&
                std::none_of(due.begin(), due.end(), [&](const DueTimer& d) { return d.timer == e.timer; }))
                due.push_back({fire, e.order, e.timer});
        }
    }

    // Fires the timers in fire-date order, then order of adding.
    static void fireInOrder(std::vector<DueTimer>& due)
    {
        std::sort(due.begin(), due.end(), [](const DueTimer& a, const DueTimer& b) {
            return a.fire != b.fire ? a.fire < b.fire : a.order < b.order;
        });
        for (auto& d : due) d.timer->fireScheduled(d.timer);
    }

    std::vector<std::shared_ptr<NSTimer>> timersIn(const NSString& mode) const
    {
        std::vector<std::shared_ptr<NSTimer>> found;
        std::lock_guard lock(m);
        for (auto& e : timers)
            if (servedIn(*e.mode, mode)) found.push_back(e.timer);
        dedupe(found);
        return found;
    }
};

namespace {

// What one pass collects, kept on the loop's thread for the next pass at the
// same depth (a handler may run the loop again): once grown, a pass
// allocates nothing. Emptied when the pass ends, so it holds no input alive.
struct PassScratch {
    std::vector<DueTimer> due;
    std::vector<std::shared_ptr<NSRunLoopSource>> sources;
    std::vector<std::shared_ptr<NSFileDescriptorSource>> descriptors;
    std::vector<pollfd> fds;
    std::vector<NSFileDescriptorSource*> watched;
};

class PassScratchLease {
public:
    PassScratchLease() : depth_(depth()++)
    {
        if (pool().size() <= depth_) pool().emplace_back();
        scratch_ = &pool()[depth_];
    }
    ~PassScratchLease()
    {
        auto& s = *scratch_;
        s.due.clear();
        s.sources.clear();
        s.descriptors.clear();
        s.fds.clear();
        s.watched.clear();
        --depth();
    }
    PassScratchLease(const PassScratchLease&) = delete;
    PassScratchLease& operator=(const PassScratchLease&) = delete;
    // Found once: a pass reaches its scratch some six times, and each look
    // through the thread's own storage costs a call.
    PassScratch* operator->() const { return scratch_; }

private:
    static std::deque<PassScratch>& pool()
    {
        thread_local std::deque<PassScratch> scratch;  // a deque: deeper passes never move shallower ones
        return scratch;
    }
    static size_t& depth()
    {
        thread_local size_t d = 0;
        return d;
    }
    const size_t depth_;
    PassScratch* scratch_;
};

}  // namespace

// ---- Inputs -----------------------------------------------------------------

void NSRunLoopInput::invalidate()
{
    valid_ = false;
    std::weak_ptr<NSRunLoop> first;
    std::vector<std::weak_ptr<NSRunLoop>> more;
    {
        std::lock_guard lock(loopsMutex_);
        first.swap(firstLoop_);
        more.swap(moreLoops_);
        onlyLoop_ = nullptr;
    }
    if (auto loop = first.lock()) loop->removeInput(this);
    for (auto& weak : more)
        if (auto loop = weak.lock()) loop->removeInput(this);
}

void NSRunLoopInput::wakeLoops()
{
    // Its own thread never needs to wake a loop (see wakeUp).
    if (tOwnLoop && onlyLoop_.load() == tOwnLoop) return;
    // An input is nearly always on one loop (a stream's, a timer's): that one
    // is woken without a list made for it. The loops are woken outside the lock.
    std::shared_ptr<NSRunLoop> only;
    std::vector<std::shared_ptr<NSRunLoop>> loops;
    {
        std::lock_guard lock(loopsMutex_);
        only = firstLoop_.lock();
        for (auto& weak : moreLoops_)
            if (auto loop = weak.lock()) loops.push_back(std::move(loop));
    }
    if (only) only->wakeUp();
    for (auto& loop : loops) loop->wakeUp();
}

void NSRunLoopSource::signal()
{
    signalled_ = true;
    wakeLoops();
}

void NSFileDescriptorSource::setEvents(unsigned events)
{
    events_ = events;
    wakeLoops();
}

// ---- Loops ------------------------------------------------------------------

NSRunLoop::NSRunLoop() : state_(std::make_unique<State>())
{
    state_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state_->wakeFd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    auto& r = registry();
    std::lock_guard lock(r.m);
    r.loops.push_back(this);
}

NSRunLoop::~NSRunLoop()
{
    {
        auto& r = registry();
        std::lock_guard lock(r.m);
        r.loops.erase(std::remove(r.loops.begin(), r.loops.end(), this), r.loops.end());
    }
    // Timers release their targets here, which breaks the cycles of targets
    // that hold their own timers.
    std::vector<State::TimerEntry> timers;
    {
        std::lock_guard lock(state_->m);
        timers.swap(state_->timers);
    }
    for (auto& e : timers) e.timer->invalidate();
    close(state_->wakeFd);
}

const std::shared_ptr<NSRunLoop>& NSRunLoop::mainRunLoop()
{
    // Kept for the whole process: workers may queue onto it until the very end.
    static auto* loop = new std::shared_ptr<NSRunLoop>(std::make_shared<NSRunLoop>());
    return *loop;
}

const std::shared_ptr<NSRunLoop>& NSRunLoop::currentRunLoop()
{
    // Found once per thread: a request asks at each of its steps.
    thread_local const std::shared_ptr<NSRunLoop>* found = nullptr;
    if (found) return *found;
    if (NSThread::isMainThread()) {
        const auto& main = mainRunLoop();
        tOwnLoop = main.get();
        found = &main;
        return main;
    }
    thread_local std::shared_ptr<NSRunLoop> loop = [] {
        auto made = std::make_shared<NSRunLoop>();
        tOwnLoop = made.get();
        return made;
    }();
    found = &loop;
    return loop;
}

void NSRunLoop::wakeAll()
{
    auto& r = registry();
    std::lock_guard lock(r.m);
    for (NSRunLoop* loop : r.loops) loop->wakeUp();
}

void NSRunLoop::wakeUp()
{
    if (tOwnLoop == this) return;
    // The waiter hears every wake-up: a pending one may have come before it
    // was installed, or been written while it was not waiting.
    if (state_->hasWaiter.load()) {
        std::shared_ptr<NSRunLoopWaiter> waiter;
        {
            std::lock_guard lock(state_->m);
            waiter = state_->waiter;
        }
        if (waiter) waiter->wake();
    }
    if (state_->wakePending.exchange(true)) return;
    uint64_t one = 1;
    // A full counter already means "awake": the write may then fail harmlessly.
    [[maybe_unused]] auto written = write(state_->wakeFd, &one, sizeof one);
}

void NSRunLoop::setWaiter(std::shared_ptr<NSRunLoopWaiter> waiter)
{
    std::lock_guard lock(state_->m);
    state_->hasWaiter = waiter != nullptr;
    state_->waiter = std::move(waiter);
}

void NSRunLoop::stop()
{
    state_->stopRequested = true;
    wakeUp();
}

void NSRunLoop::end()
{
    state_->ended = true;
    stop();
}

bool NSRunLoop::ended() const { return state_->ended; }

NSString NSRunLoop::currentMode() const
{
    std::lock_guard lock(state_->m);
    const size_t depth = state_->depth.load();
    return depth == 0 ? NSString() : *state_->modes[depth - 1];
}

void NSRunLoop::addTimer(const std::shared_ptr<NSTimer>& timer, const NSString& mode)
{
    if (!timer || !timer->isValid()) return;
    timer->attach(std::static_pointer_cast<NSRunLoop>(shared_from_this()));
    {
        std::lock_guard lock(state_->m);
        for (auto& e : state_->timers)
            if (e.timer == timer && *e.mode == mode) return;
        state_->timers.push_back({timer, &state_->modeNamed(mode), state_->nextOrder++});
    }
    wakeUp();
}

std::vector<std::shared_ptr<NSTimer>> NSRunLoop::timersIn(const NSString& mode) const
{
    auto found = state_->timersIn(mode);
    std::erase_if(found, [](const auto& t) { return !t->isValid(); });
    return found;
}

void NSRunLoop::removeTimer(const NSTimer* timer)
{
    Taken<State::TimerEntry> removed;
    {
        std::lock_guard lock(state_->m);
        takeMatching(state_->timers, removed, [&](const State::TimerEntry& e) { return e.timer.get() == timer; });
    }
}

void NSRunLoop::removeTimer(const std::shared_ptr<NSTimer>& timer, const NSString& mode)
{
    Taken<State::TimerEntry> removed;
    {
        std::lock_guard lock(state_->m);
        takeMatching(state_->timers, removed,
                     [&](const State::TimerEntry& e) { return e.timer == timer && *e.mode == mode; });
    }
}

void NSRunLoop::addSource(const std::shared_ptr<NSRunLoopInput>& source, const NSString& mode)
{
    if (!source || !source->isValid()) return;
    auto self = std::static_pointer_cast<NSRunLoop>(shared_from_this());
    {
        // The loops the input knows are told from this one by their owners,
        // without taking each of them: this loop is alive, so a reference
        // sharing its owner is to it.
        auto isSelf = [&](const std::weak_ptr<NSRunLoop>& w) { return !w.owner_before(self) && !self.owner_before(w); };
        std::lock_guard lock(source->loopsMutex_);
        auto& more = source->moreLoops_;
        if (!isSelf(source->firstLoop_) && std::none_of(more.begin(), more.end(), isSelf)) {
            if (source->firstLoop_.expired()) source->firstLoop_ = self;
            else more.push_back(self);
        }
        source->onlyLoop_ = more.empty() ? this : nullptr;
    }
    {
        std::lock_guard lock(state_->m);
        for (auto& e : state_->inputs)
            if (e.input == source && *e.mode == mode) return;
        state_->inputs.push_back({source, &state_->modeNamed(mode)});
    }
    wakeUp();
}

void NSRunLoop::removeSource(const std::shared_ptr<NSRunLoopInput>& source, const NSString& mode)
{
    Taken<State::InputEntry> removed;
    {
        std::lock_guard lock(state_->m);
        takeMatching(state_->inputs, removed,
                     [&](const State::InputEntry& e) { return e.input == source && *e.mode == mode; });
    }
}

void NSRunLoop::removeInput(const NSRunLoopInput* input)
{
    Taken<State::InputEntry> removed;
    {
        std::lock_guard lock(state_->m);
        takeMatching(state_->inputs, removed, [&](const State::InputEntry& e) { return e.input.get() == input; });
    }
}

void NSRunLoop::performBlock(std::function<void()> block)
{
    performBlock(std::move(block), {NSRunLoopCommonModes});
}

void NSRunLoop::performBlock(std::function<void()> block, const std::vector<NSString>& modes)
{
    {
        std::lock_guard lock(state_->m);
        state_->blocks.push_back({std::move(block), modes});
    }
    wakeUp();
}

void NSRunLoop::cancelPerformRequests(const NSObject* target, const std::string* selector, const NSObject* argument)
{
    std::vector<std::shared_ptr<NSTimer>> all;
    {
        std::lock_guard lock(state_->m);
        for (auto& e : state_->timers) all.push_back(e.timer);
    }
    dedupe(all);
    for (auto& timer : all) {
        bool matches;
        {
            std::lock_guard lock(timer->m_);
            const auto& p = timer->perform_;
            matches = p && p->target == target && (!selector || (p->selector == *selector && p->argument == argument));
        }
        if (matches) timer->invalidate();
    }
}

bool NSRunLoop::hasWork(const NSString& mode) const
{
    std::lock_guard lock(state_->m);
    return state_->hasWorkLocked(mode);
}

std::optional<NSClock::Ticks> NSRunLoop::nextVirtualFire(const NSString& mode) const
{
    std::optional<NSClock::Ticks> next;
    for (auto& timer : state_->timersIn(mode)) {
        std::lock_guard lock(timer->m_);
        if (timer->valid_ && !timer->realClock_ && (!next || timer->fire_ < *next)) next = timer->fire_;
    }
    return next;
}

void NSRunLoop::fireDueTimers(const NSString& mode)
{
    std::vector<DueTimer> due;
    {
        std::lock_guard lock(state_->m);
        state_->dueTimersLocked(state_->modeNamed(mode), due);
    }
    State::fireInOrder(due);
}

bool NSRunLoop::pass(const NSString& mode, NSTimeInterval limitDate, NSTimeInterval realDeadline)
{
    bool handled = false;
    PassScratchLease scratch;

    // The timers due fire first. Then the blocks queued for this mode, oldest
    // first; one that throws leaves the rest queued. Without any, the
    // signalled sources are found in the same hold of the lock, and when no
    // timer was due (nothing ran since), in the hold that found none.
    size_t count = 0;
    auto blocksOrSourcesLocked = [&] {
        count = std::count_if(state_->blocks.begin(), state_->blocks.end(),
                              [&](const State::Block& b) { return b.servedIn(mode); });
        if (count == 0) state_->inputsInLocked(mode, scratch->sources);
    };
    {
        std::lock_guard lock(state_->m);
        state_->dueTimersLocked(mode, scratch->due);
        if (scratch->due.empty()) blocksOrSourcesLocked();
    }
    if (!scratch->due.empty()) {
        State::fireInOrder(scratch->due);
        scratch->due.clear();  // the timers are not held through the wait
        std::lock_guard lock(state_->m);
        blocksOrSourcesLocked();
    }
    if (count > 0) {
        for (; count > 0; --count) {
            std::function<void()> block;
            {
                std::lock_guard lock(state_->m);
                auto& blocks = state_->blocks;
                auto it = std::find_if(blocks.begin(), blocks.end(), [&](const State::Block& b) { return b.servedIn(mode); });
                if (it == blocks.end()) break;
                block = std::move(it->run);
                blocks.erase(it);
            }
            block();
            handled = true;
        }
        state_->inputsIn(mode, scratch->sources);
    }
    for (auto& source : scratch->sources) {
        if (source->isValid() && source->signalled_.exchange(false)) {
            source->perform();
            handled = true;
        }
    }

    // How long to wait: not at all when something was handled or is due.
    // The timers, the descriptors and the waiter are looked at in one hold
    // of the lock: no handler runs between them.
    NSTimeInterval wait = kNever;
    const bool waits = !handled && !state_->stopRequested;
    const bool isVirtual = waits && NSClock::isVirtual();
    std::shared_ptr<NSRunLoopWaiter> waiter;
    {
        std::lock_guard lock(state_->m);
        if (waits) {
            for (auto& e : state_->timers) {
                if (!state_->servedInKept(e.mode, mode)) continue;
                // Without the timer's lock, as the due timers are found: a date
                // moved meanwhile by another thread wakes the loop to look again.
                const NSTimer& timer = *e.timer;
                if (!timer.valid_) continue;
                NSTimeInterval remaining = NSClock::seconds(timer.fire_ - timer.clockNow());
                // A virtual-time timer that is not due yet becomes due only through
                // NSClock::advance, which wakes the loop.
                if (timer.realClock_ || !isVirtual || remaining <= 0) wait = std::min(wait, remaining);
            }
        }
        state_->inputsInLocked(mode, scratch->descriptors);
        waiter = state_->waiter;
    }
    if (waits) {
        NSTimeInterval toLimit = secondsToLimit(limitDate);
        if (!isVirtual || toLimit <= 0) wait = std::min(wait, toLimit);
        wait = std::min(wait, realSecondsTo(realDeadline));
        wait = std::max(wait, 0.0);
    } else {
        wait = 0;
    }

    auto& fds = scratch->fds;
    auto& watched = scratch->watched;
    fds.push_back({state_->wakeFd, POLLIN, 0});
    for (auto& source : scratch->descriptors) {
        unsigned events = source->events();
        if (!events) continue;
        short pollEvents = ((events & NSFileDescriptorSource::Readable) ? POLLIN : 0) |
                           ((events & NSFileDescriptorSource::Writable) ? POLLOUT : 0);
        fds.push_back({source->fileDescriptor(), pollEvents, 0});
        watched.push_back(source.get());
    }
    if (waiter) {
        // The waiter sleeps; the poll below then only collects the wake-up and
        // the descriptors that became ready meanwhile.
        if (waiter->waitFor(watched.empty() ? wait : std::min(wait, kConditionSlice))) handled = true;
        wait = 0;
    }
    // A pass that handled work polls without waiting, only for what became
    // ready meanwhile: with no descriptor of its own and no wake-up written
    // (the flag is set before the write), there is nothing to find.
    if (handled && watched.empty() && !waiter && !state_->wakePending.load()) return handled;
    timespec ts{};
    timespec* timeout = nullptr;
    if (std::isfinite(wait)) {
        NSTimeInterval whole = std::floor(wait);
        ts.tv_sec = static_cast<time_t>(std::min(whole, 1e9));
        ts.tv_nsec = static_cast<long>(std::ceil((wait - whole) * 1e9));
        if (ts.tv_nsec >= 1000000000L) {
            ts.tv_sec += 1;
            ts.tv_nsec -= 1000000000L;
        }
        timeout = &ts;
    }
    int ready = ppoll(fds.data(), fds.size(), timeout, nullptr);
    if (ready <= 0) return handled;  // time-out, or a signal interrupted the wait
    if (fds[0].revents) {
        uint64_t count;
        [[maybe_unused]] auto read_ = read(state_->wakeFd, &count, sizeof count);
        // Cleared after the read: a wake-up that comes in between finds the flag
        // still set and writes nothing, and its work is seen by the next pass.
        state_->wakePending.exchange(false);
    }
    for (size_t i = 1; i < fds.size(); ++i) {
        short revents = fds[i].revents;
        NSFileDescriptorSource* source = watched[i - 1];
        if (!revents || !source->isValid()) continue;
        if (revents & POLLNVAL) {
            // The descriptor was closed under the source: nothing can be waited for.
            source->invalidate();
            continue;
        }
        unsigned events = source->events();
        unsigned readyFor = 0;
        if ((events & NSFileDescriptorSource::Readable) && (revents & (POLLIN | POLLHUP | POLLERR)))
            readyFor |= NSFileDescriptorSource::Readable;
        if ((events & NSFileDescriptorSource::Writable) && (revents & (POLLOUT | POLLHUP | POLLERR)))
            readyFor |= NSFileDescriptorSource::Writable;
        if (!readyFor) continue;
        source->handle(source->fileDescriptor(), readyFor);
        handled = true;
    }
    return handled;
}

bool NSRunLoop::run(const NSString& mode, NSTimeInterval limitDate, NSTimeInterval realDeadline,
                    bool returnWhenEmpty)
{
    const NSString* kept;
    {
        // Asked in the same hold of the lock as the mode is entered: a request's
        // synchronous run enters the loop twice or more every request.
        std::lock_guard lock(state_->m);
        kept = &state_->modeNamed(mode);
        if (returnWhenEmpty && !state_->hasWorkLocked(*kept)) return false;
        const size_t depth = state_->depth.load();
        if (depth < state_->modes.size()) state_->modes[depth] = kept;
        else state_->modes.push_back(kept);
        state_->depth.store(depth + 1);
    }
    struct PopMode {
        State& s;
        ~PopMode() { --s.depth; }
    } popMode{*state_};

    for (;;) {
        if (state_->stopRequested.exchange(false)) return true;
        bool handled = pass(*kept, limitDate, realDeadline);
        if (state_->stopRequested.exchange(false) || handled) return true;
        if (secondsToLimit(limitDate) <= 0 || realSecondsTo(realDeadline) <= 0) return true;
        if (returnWhenEmpty && !hasWork(*kept)) return true;
    }
}

bool NSRunLoop::runMode(const NSString& mode, NSTimeInterval limitDate)
{
    return run(mode, limitDate, kNever, true);
}

void NSRunLoop::runUntilDone(const std::function<bool()>& done)
{
    while (!done()) run(NSDefaultRunLoopMode, NSClock::distantFuture, kNever, false);
}

void NSRunLoop::runUntilDate(NSTimeInterval limitDate)
{
    while (NSClock::timeIntervalSinceReferenceDate() < limitDate)
        if (!runMode(NSDefaultRunLoopMode, limitDate)) return;
}

bool NSRunLoop::runUntil(const std::function<bool()>& done, NSTimeInterval timeout, const NSString& mode)
{
    NSTimeInterval deadline = NSClock::realMonotonic() + timeout;
    while (!done()) {
        NSTimeInterval now = NSClock::realMonotonic();
        if (now >= deadline) return done();
        run(mode, NSClock::distantFuture, std::min(deadline, now + kConditionSlice), false);
    }
    return true;
}

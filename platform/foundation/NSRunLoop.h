#pragma once
// One run loop per thread. A loop runs in one named mode at a time and then
// serves only the timers, sources and queued blocks registered for that mode.
// Other threads reach a loop by signalling its sources or queueing blocks on
// it; both wake it from its wait.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NXNotInScreens.h"
#include "platform/foundation/detail/LightMutex.h"

// "kCFRunLoopDefaultMode".
extern const NSString NSDefaultRunLoopMode;
// The set of common modes: something registered here is served in each of them.
// The default mode is the common mode of this system.
extern const NSString NSRunLoopCommonModes;

class NSRunLoop;

// What a run loop serves besides timers: a signalled source or a descriptor.
class NSRunLoopInput : public NSObject {
public:
    // Removes the input from every loop and mode; its handler never runs again.
    void invalidate();
    bool isValid() const { return valid_.load(); }

protected:
    // What the input is, told by its class once: a pass sorts a loop's inputs
    // by it at every turn, where a dynamic_cast each costs some hundred
    // instructions.
    enum class Kind : unsigned char { Source, FileDescriptor };
    explicit NSRunLoopInput(Kind kind) : kind_(kind) {}

    // Wakes every loop the input is on.
    void wakeLoops();

private:
    friend class NSRunLoop;
    const Kind kind_;
    std::atomic<bool> valid_{true};
    nxlock::LightMutex loopsMutex_;
    // The loops the input is on: the first held apart, since an input is
    // nearly always on one loop and a list would be made for each input.
    std::weak_ptr<NSRunLoop> firstLoop_;
    std::vector<std::weak_ptr<NSRunLoop>> moreLoops_;
    // The first loop while it is the only one (else null), set under
    // loopsMutex_: a signal on that loop's own thread (a stream's kick from
    // curl's callbacks) has nothing to wake and takes no lock.
    std::atomic<const NSRunLoop*> onlyLoop_{nullptr};
};

// A source that any thread signals; its handler then runs once on the loop's
// thread, the next time the loop runs in one of the source's modes.
class NSRunLoopSource : public NSRunLoopInput {
public:
    static constexpr Kind kKind = Kind::Source;
    explicit NSRunLoopSource(std::function<void()> handler) : NSRunLoopInput(Kind::Source), handler_(std::move(handler)) {}
    static std::shared_ptr<NSRunLoopSource> sourceWithHandler(std::function<void()> handler)
    {
        return std::make_shared<NSRunLoopSource>(std::move(handler));
    }
    // Thread-safe. Several signals before the loop gets to it run the handler once.
    void signal();

protected:
    // A source whose class handles it (perform): one made at every request
    // then needs no handler of its own, which a std::function holding more
    // than a pointer allocates.
    NSRunLoopSource() : NSRunLoopInput(Kind::Source) {}
    // What a signal runs on the loop's thread: the handler.
    virtual void perform() { handler_(); }

private:
    friend class NSRunLoop;
    std::atomic<bool> signalled_{false};
    const std::function<void()> handler_;
};

// A file descriptor the loop watches while it runs in the source's modes; the
// handler gets the descriptor and what it became ready for.
class NSFileDescriptorSource : public NSRunLoopInput {
public:
    static constexpr Kind kKind = Kind::FileDescriptor;
    enum Events : unsigned { None = 0, Readable = 1, Writable = 2 };
    using Handler = std::function<void(int fd, unsigned ready)>;

    NSFileDescriptorSource(int fd, unsigned events, Handler handler)
        : NSRunLoopInput(Kind::FileDescriptor), fd_(fd), events_(events), handler_(std::move(handler)) {}
    static std::shared_ptr<NSFileDescriptorSource> sourceWithFileDescriptor(int fd, unsigned events, Handler handler)
    {
        return std::make_shared<NSFileDescriptorSource>(fd, events, std::move(handler));
    }

    int fileDescriptor() const { return fd_; }
    unsigned events() const { return events_.load(); }
    // Thread-safe: changes what is waited for (None pauses the source).
    void setEvents(unsigned events);

protected:
    // A source whose class handles it (handle), as NSRunLoopSource's.
    NSFileDescriptorSource(int fd, unsigned events) : NSRunLoopInput(Kind::FileDescriptor), fd_(fd), events_(events) {}
    // What readiness runs on the loop's thread: the handler.
    virtual void handle(int fd, unsigned ready) { handler_(fd, ready); }

private:
    friend class NSRunLoop;
    const int fd_;
    std::atomic<unsigned> events_;
    const Handler handler_;
};

// What the main thread's loop sleeps in instead of its own wait, for a
// display whose events come through a call of its own (a desktop window's
// event queue). The loop still serves its timers, blocks and sources.
class NSRunLoopWaiter {
public:
    virtual ~NSRunLoopWaiter() = default;
    // On the loop's thread, once each pass: handles what came and sleeps at
    // most the seconds (0: not at all; infinity: until woken or something
    // comes). Returns whether it handled anything.
    virtual bool waitFor(NSTimeInterval seconds) = 0;
    // Any thread: ends the wait in progress, or the next one at once.
    virtual void wake() = 0;
};

class NSRunLoop : public NSObject {
public:
    // The calling thread's loop, made on first use; the reference lasts as
    // long as the thread (a request asks for it at each of its steps, and a
    // copy of the pointer costs two atomic operations).
    static const std::shared_ptr<NSRunLoop>& currentRunLoop();
    // The main thread's loop (reachable from any thread; it lives as long as the process).
    static const std::shared_ptr<NSRunLoop>& mainRunLoop();

    // The mode of the innermost run in progress on this loop, nil when none.
    NSString currentMode() const;

    // A timer is on one loop at a time, in any number of modes.
    void addTimer(const std::shared_ptr<NSTimer>& timer, const NSString& mode);
    // Takes a timer off the loop in the mode; it stays valid and may be added again.
    void removeTimer(const std::shared_ptr<NSTimer>& timer, const NSString& mode);
    void addSource(const std::shared_ptr<NSRunLoopInput>& source, const NSString& mode);
    // The valid timers a run in the mode would fire (what a loop's owner
    // looks at to know when it wakes next).
    std::vector<std::shared_ptr<NSTimer>> timersIn(const NSString& mode) const;
    void removeSource(const std::shared_ptr<NSRunLoopInput>& source, const NSString& mode);

    // Queues a block to run on this loop's thread the next time it runs in one of
    // the modes (common modes by default), in the order queued; wakes the loop.
    void performBlock(std::function<void()> block) NX_NOT_IN_SCREENS(NX_SCREENS_SOON);
    void performBlock(std::function<void()> block, const std::vector<NSString>& modes) NX_NOT_IN_SCREENS(NX_SCREENS_SOON);

    // Runs the loop once in a mode: fires due timers and waits, at most until
    // the limit date (seconds since the reference date), for a source, a queued
    // block or a ready descriptor to be handled; returns after handling it, at
    // the limit date, or when stopped. Returns NO at once when the mode has
    // nothing to serve. Under a virtual clock the wait ends only by advancing
    // the clock, a signal from another thread or a stop.
    bool runMode(const NSString& mode, NSTimeInterval limitDate);
    // Runs in the default mode until the date, or until nothing is left to serve.
    void runUntilDate(NSTimeInterval limitDate);
    // Runs in a mode until `done` holds (checked after every pass and at least
    // every 10 ms) or `timeout` real seconds have passed; returns `done()`.
    // Also waits while the mode has nothing to serve yet. A safe bound for
    // tests and for blocking callers.
    bool runUntil(const std::function<bool()>& done, NSTimeInterval timeout,
                  const NSString& mode = NSDefaultRunLoopMode);

    // Runs in the default mode until `done` holds, looked at after every pass.
    // No bound and no slices: the loop sleeps as long as nothing comes, so
    // what makes `done` hold must also wake it (stop() does).
    void runUntilDone(const std::function<bool()>& done);

    // The main loop waits in the waiter from now on (nullptr: its own wait
    // again). Descriptors watched by the loop are looked at between waits at
    // least every 10 ms while there are any.
    void setWaiter(std::shared_ptr<NSRunLoopWaiter> waiter);

    // Makes the innermost run in progress return (or the next one, when none
    // runs). Thread-safe.
    void stop();
    // Stops the innermost run for good: the loop's owner is ending, and a
    // caller that runs the loop until its own work is done (a request waited
    // for on this thread) gives that work up rather than hold the end back.
    // Thread-safe.
    void end();
    bool ended() const;
    // Thread-safe: ends the loop's current wait.
    void wakeUp();

    NSRunLoop();
    ~NSRunLoop() override;
    NSRunLoop(const NSRunLoop&) = delete;
    NSRunLoop& operator=(const NSRunLoop&) = delete;

private:
    friend class NSClock;
    friend class NSTimer;
    friend class NSObject;
    friend class NSRunLoopInput;
    struct State;

    // One pass: fires due timers, runs queued blocks and signalled sources,
    // then waits for descriptors and wake-ups (not at all when something was
    // handled; else until a timer is due, the limit date or the real deadline)
    // and handles ready descriptors. Returns whether anything but a timer was
    // handled. `mode` is the loop's own kept copy of the run's mode (run()).
    bool pass(const NSString& mode, NSTimeInterval limitDate, NSTimeInterval realDeadline);
    bool run(const NSString& mode, NSTimeInterval limitDate, NSTimeInterval realDeadline, bool returnWhenEmpty);
    // Whether a run in the mode, a kept copy as pass's, has anything to serve.
    bool hasWork(const NSString& mode) const;
    // Fires the timers of `mode` due now, in fire-date order.
    void fireDueTimers(const NSString& mode);
    // The earliest fire date (in NSClock::monotonicTicks) of a virtual-time timer of `mode`.
    std::optional<NSClock::Ticks> nextVirtualFire(const NSString& mode) const;
    void removeTimer(const NSTimer* timer);
    void removeInput(const NSRunLoopInput* input);
    void cancelPerformRequests(const NSObject* target, const std::string* selector, const NSObject* argument);
    static void wakeAll();

    std::unique_ptr<State> state_;
};

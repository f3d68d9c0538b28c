// The engine's message runtime: two bounded rings of engine messages drained
// one message per DispatchMessage on the main thread (the priority ring
// first), and the engine timers walked on the 100 ms steps of the host's
// clock on a thread of their own, which sleeps until the next step at which
// a timer is due.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "engine/base/EngineHost.h"
#include "engine/base/EngineMessages.h"
#include "engine/base/VThread.h"

namespace mapengine {

struct tagEngineMsg {
  int message;
  int wParam;
  int lParam;
};

// Handler of a ring: (context, message, wParam, lParam) -> result.
using EngineMsgProc = int (*)(void* context, int message, int wParam, int lParam);

// Message ring: 50 slots, at most 49 messages.
struct tagMsgRing {
  static constexpr int kSlots = 50;
  tagEngineMsg slots[kSlots];
  int readIndex = 0;
  int writeIndex = 0;
  std::mutex lock;
};

class CVMsgMan {
public:
  // The grid of the timer walk: timers fire at whole 100 ms steps of the clock.
  static constexpr int kTimerWalkMs = 100;

  CVMsgMan() = default;
  ~CVMsgMan();
  CVMsgMan(const CVMsgMan&) = delete;
  CVMsgMan& operator=(const CVMsgMan&) = delete;

  // Queues the message on the ring of type 1 (normal) or 2 (priority). 1, or
  // 0 for another type or when it could not be queued.
  int PostMessage(int type, int message, int wParam, int lParam);
  // Queues a message on a ring without ever blocking the poster, then wakes
  // the engine's host. A progress message (1002, 2002; 65289 with
  // wParam 2, the import's package) replaces the lParam of a queued one of
  // the same number and wParam instead of taking a slot; a city's progress
  // (65289 with wParam 0) is queued once per city. A full ring drops its
  // oldest message that is not a completion (1003 to 1007, 1120, 2000, 8010, 8022,
  // every offline command 8013 and the offline outcomes 65289 with wParam 3
  // to 6); when it holds only completions, a new non-completion is dropped
  // and a new completion is refused (0). 1 when queued, coalesced or dropped
  // by that rule.
  int PushMessage(tagMsgRing* ring, const tagEngineMsg& msg);
  // Takes the oldest message of a ring; 1, or 0 when it is empty.
  int PopMessage(tagMsgRing* ring, tagEngineMsg& out);
  // The ring of type 1 or 2; null for another type.
  tagMsgRing* GetRing(int type);
  // Delivers at most one message on the calling thread: the oldest of the
  // priority ring, else of the normal ring, to that ring's handler. The
  // handler's result; 0 when both rings are empty or the ring's handler is
  // not installed yet (the message then stays queued).
  int DispatchMessage();
  // Calls the handler of the type at once on the calling thread.
  int SendMessage(int type, int message, int wParam, int lParam);
  // Installs both handlers; clears both rings when a reset is pending, then
  // wakes the engine's host once for every message still queued
  // (queued before the handlers, they found none). 1, or 0 (nothing stored)
  // when the timer thread does not run.
  int SetHandlers(EngineMsgProc normal, EngineMsgProc priority);

  // Starts the timer thread; 1, or 0 when it runs already or cannot start.
  // It follows the clock of the engine's host at its start (the real clock
  // without one) and walks only at the 100 ms steps of it at which a timer is
  // due: on a clock of its own pace it sleeps until the next such step, or
  // until a timer is set, the timers resume or the clock changes; on a
  // stepped clock the host hands it each such step and waits for it:
  // advancing a virtual clock 10 s at once fires a 1000 ms timer ten times,
  // in order. Without a timer it never wakes.
  int StartTimerThread();
  // Stops the timer thread and waits for it to end (unless called from it).
  void StopTimerThread();
  // Pauses the timers until the handlers are installed again. 1.
  int Reset();
  // Whether the engine is stopped: timers and the socket worker pause.
  bool IsReset() const { return m_reset.load() != 0; }

  // Adds a timer firing every interval ms (message 8 with wParam = id to the
  // normal handler, on the timer thread); an id already set restarts its
  // count. Returns the id, or 0 when memory ran out.
  int SetTimer(int id, unsigned interval);
  // 1 when the timer was set; it no longer fires.
  int KillTimer(int id);
  // One timer walk at the given tick: every timer whose interval has passed
  // since its last firing fires. Handlers run outside the table lock, so they
  // may set and kill timers.
  void ServeTimers(unsigned now);
  int GetTimerCount() const;
  int GetTimerCapacity() const;
  // How often the timer thread woke from its sleep since it started.
  unsigned GetTimerThreadWakes() const { return m_wakes.load(); }

private:
  struct TimerEntry {
    int id;
    unsigned interval;
    unsigned lastTick;
  };
  // The timer thread as a follower of a stepped clock.
  class WalkFollower final : public EngineClockFollower {
  public:
    explicit WalkFollower(CVMsgMan& owner) : m_owner(owner) {}
    std::optional<EngineTicks> NextStep(EngineTicks after) override { return m_owner.NextWalk(after); }
    void Step(EngineTicks at) override { m_owner.WalkAt(at); }
    void ClockChanged() override { m_owner.Nudge(); }

  private:
    CVMsgMan& m_owner;
  };
  static void* TimerThreadProc(void* runtime);
  // SetTimer's change of the table.
  int StoreTimer(int id, unsigned interval);
  EngineMsgProc Handler(int type) const;
  // One walk, unless the timers are paused.
  void Walk(unsigned now);
  // The first 100 ms step of the clock after `after` at which a timer is due.
  std::optional<EngineTicks> NextWalk(EngineTicks after) const;
  // Has the timer thread walk at the step and waits until it has.
  void WalkAt(EngineTicks at);
  // Whether the clock the timer thread follows moves only in steps.
  bool IsClockStepped() const;
  // Has a timer thread on a clock of its own pace look again when its next
  // walk is due.
  void Nudge();

  std::atomic<EngineMsgProc> m_normalHandler{nullptr};
  std::atomic<EngineMsgProc> m_priorityHandler{nullptr};
  CVThread m_timerThread;
  tagMsgRing m_normalRing;
  tagMsgRing m_priorityRing;
  std::atomic<int> m_reset{0};
  std::atomic<int> m_run{1};
  std::mutex m_runLock;
  std::condition_variable m_runChanged;
  // The host whose clock the timer thread follows, from its start to its
  // stop (null: the real clock).
  EngineHost* m_clockHost = nullptr;
  // A step of the stepped clock handed to the timer thread, under m_runLock.
  bool m_stepPending = false;
  EngineTicks m_stepAt = 0;
  // The steps the thread has done; the clock waits on it for a step's end.
  std::atomic<unsigned> m_stepsDone{0};
  // Under m_runLock: the timers or the clock changed since the thread looked.
  bool m_nudged = false;
  std::atomic<unsigned> m_wakes{0};
  WalkFollower m_follower{*this};
  TimerEntry* m_pTimers = nullptr;
  int m_nTimers = 0;
  mutable std::mutex m_timerLock;
};

}  // namespace mapengine

// The one way the engine reaches the program that hosts it. The engine never
// calls the host platform's notification centre, settings store, thread
// checks, clock or positioning itself, and this interface speaks only the
// engine's own types; the SDK implements it and installs it once, before it
// starts the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mapengine {

// Time on the engine's clock: whole microseconds of a monotonic clock.
using EngineTicks = int64_t;
inline constexpr EngineTicks kEngineTicksPerSecond = 1'000'000;

// Work a thread of the engine does at steps of a stepped clock (the timer
// walk). The host asks for the next step and hands each one over, in time
// order, waiting until it is done.
class EngineClockFollower {
public:
  virtual ~EngineClockFollower() = default;
  // The first time after `after` at which there is work; none for none.
  virtual std::optional<EngineTicks> NextStep(EngineTicks after) = 0;
  // Does the work due at `at` (the clock reads `at`); returns when done.
  virtual void Step(EngineTicks at) = 0;
  // The clock changed between stepped and its own pace. Any thread.
  virtual void ClockChanged() = 0;
};

// The device's current position as the host's positioning has it.
struct tagHostFix {
  bool valid = false;            // false: no fix yet
  double longitude = 0;          // degrees
  double latitude = 0;
  double course = -1;            // degrees, negative when invalid
  double speed = -1;             // metres per second, negative when invalid
  double horizontalAccuracy = 0; // metres; not a number when unknown
};

class EngineHost {
public:
  virtual ~EngineHost() = default;
  // A message was queued on a ring: the main thread should dispatch one. Any
  // thread.
  virtual void WakeMainThread() = 0;
  // The map's image was redrawn and should be shown.
  virtual void MapImageChanged() = 0;
  // An engine download began connecting: whatever shows the network's
  // activity should look again. Any thread.
  virtual void NetworkActivityBegan() {}
  // A stored setting as UTF-8; empty (or 0) when it is not set.
  virtual std::string StringSetting(const char* key) = 0;
  virtual long IntegerSetting(const char* key) = 0;
  // Whether the caller runs on the main thread.
  virtual bool IsMainThread() = 0;

  // The clock the engine's timers and time stamps follow: monotonic, in
  // whole microseconds. Any thread.
  virtual EngineTicks MonotonicTicks() = 0;
  // Whether the clock moves only in steps the host hands its followers (a
  // test's virtual clock). The timer thread then walks only at those steps;
  // otherwise it keeps its own pace of the clock.
  virtual bool IsClockStepped() = 0;
  // The follower is asked for and handed the steps of a stepped clock, and
  // told of every change between stepped and free, until UnfollowClock
  // returns.
  virtual void FollowClock(EngineClockFollower* follower) = 0;
  virtual void UnfollowClock(EngineClockFollower* follower) = 0;

  // The device's positioning: started and stopped on the host's main thread
  // without waiting (any thread may ask); the fix is read on any thread. A
  // host without positioning never has a fix.
  virtual void StartPositioning() {}
  virtual void StopPositioning() {}
  virtual tagHostFix CurrentFix() { return {}; }
};

// The host, or null before one is installed. Without a host the engine
// wakes nobody, reads no settings (their defaults apply), treats every
// thread as not the main one, so timer ticks are always queued, has no
// position and runs on the real monotonic clock a device has, which is never
// stepped.
EngineHost* GetEngineHost();
void SetEngineHost(EngineHost* host);

// The engine's clock: the host's, or the real monotonic clock without one.
EngineTicks EngineClockTicks();
// The real monotonic clock, whatever the host's clock does: for time-outs
// that must pass in real time.
EngineTicks RealClockTicks();

}  // namespace mapengine

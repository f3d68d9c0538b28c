// The one way the engine reaches the program that hosts it. The engine never
// calls the host platform's notification centre, settings store, thread
// checks or clock itself; the SDK implements this interface and installs it
// once, before it starts the engine.
#pragma once

#include "platform/foundation/NSClockFollower.h"
#include "platform/foundation/NSString.h"

namespace mapengine {

class EngineHost {
public:
  virtual ~EngineHost() = default;
  // A message was queued on a ring: the main thread should dispatch one. Any
  // thread.
  virtual void WakeMainThread() = 0;
  // The map's image was redrawn and should be shown.
  virtual void MapImageChanged() = 0;
  // A stored setting; nil (or 0) when it is not set.
  virtual NSString StringSetting(const char* key) = 0;
  virtual long IntegerSetting(const char* key) = 0;
  // Whether the caller runs on the main thread.
  virtual bool IsMainThread() = 0;

  // The clock the engine's timers and time stamps follow: monotonic, in
  // whole microseconds. Any thread.
  virtual NSClock::Ticks MonotonicTicks() = 0;
  // Whether the clock moves only in steps the host hands its followers (a
  // test's virtual clock). The timer thread then walks only at those steps;
  // otherwise it keeps its own pace of the clock.
  virtual bool IsClockStepped() = 0;
  // The follower is asked for and handed the steps of a stepped clock until
  // UnfollowClock returns.
  virtual void FollowClock(NSClockFollower* follower) = 0;
  virtual void UnfollowClock(NSClockFollower* follower) = 0;
};

// The host, or null before one is installed. Without a host the engine
// wakes nobody, reads no settings (their defaults apply), treats every
// thread as not the main one, so timer ticks are always queued, and runs on
// the real monotonic clock a device has, which is never stepped.
EngineHost* GetEngineHost();
void SetEngineHost(EngineHost* host);

// The engine's clock: the host's, or the real monotonic clock without one.
NSClock::Ticks EngineClockTicks();

}  // namespace mapengine

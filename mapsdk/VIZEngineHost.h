#pragma once
// The SDK's side of the engine's host interface: queued engine messages and
// redrawn map images become notifications ("NotificationEngineMessage",
// "NotificationMainMapPaint"), settings come from the user defaults, and the
// main thread and the clock (NSClock, virtual in tests) are the platform's.

#include "engine/base/EngineHost.h"

class VIZEngineHost final : public mapengine::EngineHost {
public:
    // Installs the one host in the engine; again is harmless. The map
    // manager's start-up installs it before it starts the engine, and the
    // SDK's device-settings reads before they ask the engine
    // (VIZIsRetinaScreen), which views do before any map manager starts.
    static void install();

    void WakeMainThread() override;
    void MapImageChanged() override;
    NSString StringSetting(const char* key) override;
    long IntegerSetting(const char* key) override;
    bool IsMainThread() override;
    NSClock::Ticks MonotonicTicks() override;
    bool IsClockStepped() override;
    void FollowClock(NSClockFollower* follower) override;
    void UnfollowClock(NSClockFollower* follower) override;
};

// Posted on the posting thread for every engine message queued.
inline constexpr const char* kNotificationEngineMessage = "NotificationEngineMessage";

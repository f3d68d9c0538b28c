#pragma once
// The SDK's side of the engine's host interface: queued engine messages and
// redrawn map images become notifications ("NotificationEngineMessage",
// "NotificationMainMapPaint"), settings come from the user defaults, the main
// thread and the clock (NSClock, virtual in tests) are the platform's, and
// positioning is the SDK's bridge over the location manager (IphoneGPSMan).
// The engine's tests derive their own host from it, with wakes of their own.

#include <map>
#include <memory>
#include <mutex>

#include "engine/base/EngineHost.h"

class NSClockFollower;

class VIZEngineHost : public mapengine::EngineHost {
public:
    // Installs the one host in the engine; again is harmless. The map
    // manager's start-up installs it before it starts the engine, and the
    // SDK's device-settings reads before they ask the engine
    // (VIZIsRetinaScreen), which views do before any map manager starts.
    static void install();

    VIZEngineHost();
    ~VIZEngineHost() override;

    void WakeMainThread() override;
    void MapImageChanged() override;
    void NetworkActivityBegan() override;
    std::string StringSetting(const char* key) override;
    long IntegerSetting(const char* key) override;
    bool IsMainThread() override;
    mapengine::EngineTicks MonotonicTicks() override;
    bool IsClockStepped() override;
    void FollowClock(mapengine::EngineClockFollower* follower) override;
    void UnfollowClock(mapengine::EngineClockFollower* follower) override;
    void StartPositioning() override;
    void StopPositioning() override;
    mapengine::tagHostFix CurrentFix() override;

private:
    // Each engine follower as the clock's follower.
    std::mutex followersLock_;
    std::map<mapengine::EngineClockFollower*, std::unique_ptr<NSClockFollower>> followers_;
};

// Posted on the posting thread for every engine message queued.
inline constexpr const char* kNotificationEngineMessage = "NotificationEngineMessage";

/*
 * Answers the engine's host calls with platform services, as notifications, user defaults, clock
 * readings and calls to the positioning bridge. The part with state is the clock: FollowClock
 * wraps an engine follower in an adapter and registers that with NSClock, and the host owns the
 * adapter until UnfollowClock or its own destruction.
 */
#include "mapsdk/VIZEngineHost.h"

#include "engine/render/VWnd.h"
#include "mapsdk/EngineMsgDispatcher.h"
#include "mapsdk/IphoneGPSMan.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSClockFollower.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

// The clock's steps and changes handed to an engine follower.
class ClockFollower final : public NSClockFollower {
public:
    // Only borrows the engine's follower, which must therefore live until it is unfollowed.
    explicit ClockFollower(mapengine::EngineClockFollower* engine) : engine_(engine) {}
    std::optional<NSClock::Ticks> nextStep(NSClock::Ticks after) override { return engine_->NextStep(after); }
    void step(NSClock::Ticks at) override { engine_->Step(at); }
    void clockChanged() override { engine_->ClockChanged(); }

private:
    mapengine::EngineClockFollower* engine_;
};

// MonotonicTicks and the follower calls hand ticks across without converting them, so differing
// rates must stop the build.
static_assert(mapengine::kEngineTicksPerSecond == NSClock::ticksPerSecond, "the engine's ticks are the clock's");

}  // namespace

void VIZEngineHost::install()
{
    // Never destroyed: engine threads may still queue messages while the
    // statics go at exit.
    static auto* host = new VIZEngineHost;
    mapengine::SetEngineHost(host);
}

VIZEngineHost::VIZEngineHost() = default;

VIZEngineHost::~VIZEngineHost()
{
    // The clock lets go of the raw pointers here, before the map frees the adapters they point to.
    for (auto& [engine, follower] : followers_) NSClockRemoveFollower(follower.get());
}

void VIZEngineHost::WakeMainThread()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(kNotificationEngineMessage, nullptr);
}

void VIZEngineHost::MapImageChanged()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(mapengine::kMainMapPaintNotification, nullptr);
}

void VIZEngineHost::NetworkActivityBegan() { EngineMsgDispatcher::networkActivityBegan(); }

std::string VIZEngineHost::StringSetting(const char* key)
{
    const NSString value = NSUserDefaults::standardUserDefaults()->stringForKey(key);
    // A setting that is missing reads as an empty string, so the engine cannot tell the two apart.
    return value.isNil() ? std::string() : value.str();
}

long VIZEngineHost::IntegerSetting(const char* key)
{
    return NSUserDefaults::standardUserDefaults()->integerForKey(key);
}

bool VIZEngineHost::IsMainThread() { return NSThread::isMainThread(); }

mapengine::EngineTicks VIZEngineHost::MonotonicTicks() { return NSClock::monotonicTicks(); }

bool VIZEngineHost::IsClockStepped() { return NSClock::isVirtual(); }

void VIZEngineHost::FollowClock(mapengine::EngineClockFollower* follower)
{
    auto adapter = std::make_unique<ClockFollower>(follower);
    NSClockAddFollower(adapter.get());
    std::lock_guard lock(followersLock_);
    followers_[follower] = std::move(adapter);
}

void VIZEngineHost::UnfollowClock(mapengine::EngineClockFollower* follower)
{
    // Takes ownership out of the map under the lock, then tells the clock with the lock released,
    // so the clock's code never runs under followersLock_ here. The local keeps the adapter alive
    // until that call returns. A follower not in the map is ignored.
    std::unique_ptr<NSClockFollower> adapter;
    {
        std::lock_guard lock(followersLock_);
        auto found = followers_.find(follower);
        if (found == followers_.end()) return;
        adapter = std::move(found->second);
        followers_.erase(found);
    }
    NSClockRemoveFollower(adapter.get());
}

void VIZEngineHost::StartPositioning() { IphoneGPSMan::initializeOnMainThread(); }

void VIZEngineHost::StopPositioning() { IphoneGPSMan::unInitializeOnMainThread(); }

mapengine::tagHostFix VIZEngineHost::CurrentFix() { return IphoneGPSMan::getInstance()->currentFix(); }

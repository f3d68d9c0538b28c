#include "mapsdk/VIZEngineHost.h"

#include "engine/render/VWnd.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"

void VIZEngineHost::install()
{
    // Never destroyed: engine threads may still queue messages while the
    // statics go at exit.
    static auto* host = new VIZEngineHost;
    mapengine::SetEngineHost(host);
}

void VIZEngineHost::WakeMainThread()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(kNotificationEngineMessage, nullptr);
}

void VIZEngineHost::MapImageChanged()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(mapengine::kMainMapPaintNotification, nullptr);
}

NSString VIZEngineHost::StringSetting(const char* key)
{
    return NSUserDefaults::standardUserDefaults()->stringForKey(key);
}

long VIZEngineHost::IntegerSetting(const char* key)
{
    return NSUserDefaults::standardUserDefaults()->integerForKey(key);
}

bool VIZEngineHost::IsMainThread() { return NSThread::isMainThread(); }

NSClock::Ticks VIZEngineHost::MonotonicTicks() { return NSClock::monotonicTicks(); }

bool VIZEngineHost::IsClockStepped() { return NSClock::isVirtual(); }

void VIZEngineHost::FollowClock(NSClockFollower* follower) { NSClockAddFollower(follower); }

void VIZEngineHost::UnfollowClock(NSClockFollower* follower) { NSClockRemoveFollower(follower); }

#include "protocol/TimeSettingConstant.h"

#include "platform/foundation/NSUserDefaults.h"
#include "protocol/EncipheredDefaults.h"
#include "protocol/MessageExchange.h"

namespace {

// The values describe the time rules of one device, the one chosen when they
// were stored: another device's rules must never show or be switched from
// them, so they read as absent while another device is chosen, and storing
// one for a newly chosen device drops the previous device's others.
const char* const kOwnerKey = "TimeSettingDeviceId";
const char* const kKeys[] = {"TimeSettingCmdType", "TimeSettingTimeType", "TimeSettingTimeLength", "TimeSettingUnlimited"};

bool ownedByChosenDevice()
{
    return NSUserDefaults::standardUserDefaults()->stringForKey(kOwnerKey) == MessageExchange::deviceId();
}

NSString read(const char* key) { return ownedByChosenDevice() ? EncipheredStringForKey(key) : NSString(); }

void store(const NSString& value, const char* key)
{
    if (!ownedByChosenDevice()) {
        auto defaults = NSUserDefaults::standardUserDefaults();
        for (const char* other : kKeys) defaults->removeObjectForKey(other);
        const NSString device = MessageExchange::deviceId();
        if (device.isNil()) defaults->removeObjectForKey(kOwnerKey);
        else defaults->setObject(PlistValue(device), kOwnerKey);
    }
    SetEncipheredString(value, key);
}

}  // namespace

NSString TimeSettingConstant::cmdType() { return read("TimeSettingCmdType"); }
void TimeSettingConstant::setCmdType(const NSString& value) { store(value, "TimeSettingCmdType"); }
NSString TimeSettingConstant::timeType() { return read("TimeSettingTimeType"); }
void TimeSettingConstant::setTimeType(const NSString& value) { store(value, "TimeSettingTimeType"); }
NSString TimeSettingConstant::timeLength() { return read("TimeSettingTimeLength"); }
void TimeSettingConstant::setTimeLength(const NSString& value) { store(value, "TimeSettingTimeLength"); }
NSString TimeSettingConstant::unlimited() { return read("TimeSettingUnlimited"); }
void TimeSettingConstant::setUnlimited(const NSString& value) { store(value, "TimeSettingUnlimited"); }

NSString TimeSettingConstant::nextTimeType(const NSString& timeType, NSInteger switchOfSetting)
{
    // Per input type, the result of toggling switch 0, 1 and 2.
    static constexpr struct {
        const char* type;
        const char* next[3];
    } steps[] = {
        {"-1", {"0", "1", "2"}}, {"0", {"-1", "3", "4"}}, {"1", {"3", "-1", "2"}},
        {"2", {"4", "1", "-1"}}, {"3", {"1", "0", "4"}},  {"4", {"2", "3", "0"}},
    };
    for (const auto& step : steps) {
        if (timeType == step.type) {
            return switchOfSetting >= 0 && switchOfSetting <= 2 ? NSString(step.next[switchOfSetting]) : timeType;
        }
    }
    return NSString();
}

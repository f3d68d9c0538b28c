#pragma once
// The device's time configuration (which time rule is in force, the countdown
// length, the protect mode, whether the restrictions are lifted) and the
// account's service switches.

#include <memory>

#include "platform/foundation/NSString.h"
#include "protocol/ServiceReply.h"
#include "protocol/MessageInfo.h"
#include "protocol/Property.h"
#include "protocol/ServiceSwitchReturnMessage.h"

// cmdType is the protect mode: (network cut ? 1 : 0) + (screen locked ? 1 : -1),
// so -1 neither, 0 network only, 1 screen only, 2 both.
class ProtectSettingReturnMessage : public NSObject {
    NX_PROPERTY(NSString, cmdType, setCmdType);
    NX_PROPERTY(NSString, cmdType1, setCmdType1);
    NX_PROPERTY(NSString, timeType, setTimeType);
    NX_PROPERTY(NSString, timeLength, setTimeLength);
    NX_PROPERTY(NSString, unlimited, setUnlimited);
};

// Each request blocks the calling (worker) thread for its exchange and returns
// nil when the exchange failed or no account or device is stored.
class ProtectSetting : public NSObject {
public:
    static std::shared_ptr<ProtectSetting> init() { return std::make_shared<ProtectSetting>(); }

    Replied<ProtectSettingReturnMessage> RQTimeConfig() const;
    // Stores one setting of a complete body text ("<BODY>" to "</MSG>").
    Replied<MessageInfo> UDTimeConfig(const NSString& body) const;

    // The bodies of the settings UDTimeConfig stores, for the chosen device;
    // nil while none is chosen. Each sets one: the time rule in force, the
    // protect mode (as cmdType reads it), the daily allowance in minutes, and
    // the restrictions lifted ("Unlimited" 1) or in force (0).
    static NSString timeTypeBody(const NSString& timeType);
    static NSString protectModeBody(int cmdType);
    static NSString allowanceBody(int minutes);
    static NSString unlimitedBody(bool unlimited);
};

class ServiceSwitch : public NSObject {
public:
    static std::shared_ptr<ServiceSwitch> init() { return std::make_shared<ServiceSwitch>(); }

    // The account's switches; nil when the exchange failed.
    Replied<ServiceSwitchReturnMessage> RQServiceSwitch() const;
    // Stores the five switches of the record (never CaressEnabled); the reply's
    // code and desc, or an empty record when the exchange failed.
    Replied<ServiceSwitchReturnMessage> UDServiceSwitch(
        const std::shared_ptr<ServiceSwitchReturnMessage>& switches) const;
};

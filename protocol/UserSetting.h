#pragma once
// One named parameter of the supervised device (the screens use
// "SyncTime", the synchronisation interval).

#include <memory>

#include "platform/foundation/NSString.h"
#include "protocol/ServiceReply.h"
#include "protocol/MessageInfo.h"
#include "protocol/Property.h"

class UserSettingReturnMessage : public NSObject {
    NX_PROPERTY(NSString, minutes, setMinutes);  // the parameter's value
};

// Each request goes out from the stored user ID with the caller's BODY text
// and blocks its thread for one exchange; nil when nothing came back or
// nothing could be sent.
class UserSetting : public NSObject {
public:
    static std::shared_ptr<UserSetting> init() { return std::make_shared<UserSetting>(); }

    Replied<UserSettingReturnMessage> RQUserSettingPhone(const NSString& body) const;  // "RQUserSetting"
    Replied<MessageInfo> UDUserSettingPhone(const NSString& body) const;               // "UDUserSetting"

    // Their bodies for the chosen device; nil while none is chosen (or a
    // value is nil): the parameter asked for, and the parameter given a value.
    static NSString parameterBody(const NSString& name);
    static NSString newParameterBody(const NSString& name, const NSString& value);
};

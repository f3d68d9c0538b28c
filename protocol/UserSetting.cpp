/*
 * Reads and changes one named device parameter, building the message bodies separately from
 * sending them.
 */
#include "protocol/UserSetting.h"

#include "protocol/Constant.h"
#include "protocol/MessageExchange.h"

Replied<UserSettingReturnMessage> UserSetting::RQUserSettingPhone(const NSString& body) const
{
    return MessageExchange::request(Constant::userID(), "RQUserSetting", body, &ParseXML::parseRQUserSettingPhone);
}

Replied<MessageInfo> UserSetting::UDUserSettingPhone(const NSString& body) const
{
    // The reply to a change is read as a plain result, not as a parameter value.
    return MessageExchange::request(Constant::userID(), "UDUserSetting", body, &ParseXML::parsecutQuick);
}

NSString UserSetting::parameterBody(const NSString& name)
{
    // Two placeholders but one value: deviceBody itself supplies the first, Equipid, so name must
    // stay second.
    return deviceBody("<BODY><Equipid>%@</Equipid><ParaName>%@</ParaName></BODY></MSG>", name);
}

NSString UserSetting::newParameterBody(const NSString& name, const NSString& value)
{
    return deviceBody("<BODY><Equipid>%@</Equipid><ParaName>%@</ParaName><ParaValue>%@</ParaValue></BODY></MSG>", name,
                      value);
}

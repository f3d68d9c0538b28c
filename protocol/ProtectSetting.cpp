/*
 * Builds the bodies of the time-setting and service-switch requests, sends each under its type
 * name with the stored user ID, and has the parser passed to MessageExchange::parsed turn the
 * answer into a record. The static body builders send nothing: a caller hands their text to
 * UDTimeConfig, so one request type stores any of these settings. The switch requests fill a Body
 * record instead of a format string.
 */
#include "protocol/ProtectSetting.h"

#include "protocol/Body.h"
#include "protocol/MessageExchange.h"
#include "protocol/Constant.h"

Replied<ProtectSettingReturnMessage> ProtectSetting::RQTimeConfig() const
{
    NSString bid = MessageExchange::deviceId();
    return MessageExchange::parsed(MessageExchange::send(Constant::userID(), "RQTimeConfig",
                                                           MessageExchange::body("<BODY><BID>%@</BID></BODY></MSG>", bid)),
                                    &ParseXML::parseProtectSetting);
}

Replied<MessageInfo> ProtectSetting::UDTimeConfig(const NSString& body) const
{
    // The reply parses to a MessageInfo, not to the configuration, so reading the values back
    // takes a separate RQTimeConfig.
    return MessageExchange::parsed(MessageExchange::send(Constant::userID(), "UDTimeConfig", body),
                                    &ParseXML::parsecutQuick);
}

NSString ProtectSetting::timeTypeBody(const NSString& timeType)
{
    return deviceBody("<BODY><BID>%@</BID><TimeType>%@</TimeType></BODY></MSG>", timeType);
}

NSString ProtectSetting::protectModeBody(int cmdType)
{
    // The template takes text (%@), so the number is formatted first; mode -1 gives
    // "<CmdType>-1</CmdType>".
    return deviceBody("<BODY><BID>%@</BID><CmdType>%@</CmdType></BODY></MSG>", NSString::stringWithFormat("%i", cmdType));
}

NSString ProtectSetting::allowanceBody(int minutes)
{
    return deviceBody("<BODY><BID>%@</BID><TimeLength>%@</TimeLength></BODY></MSG>", NSString::stringWithFormat("%d", minutes));
}

NSString ProtectSetting::unlimitedBody(bool unlimited)
{
    return deviceBody("<BODY><BID>%@</BID><Unlimited>%@</Unlimited></BODY></MSG>", NSString(unlimited ? "1" : "0"));
}

Replied<ServiceSwitchReturnMessage> ServiceSwitch::RQServiceSwitch() const
{
    // Read once, so the body and the send name the same account.
    NSString userID = Constant::userID();
    auto body = Body::init();
    body->setUserId(userID);
    return MessageExchange::parsed(MessageExchange::send(userID, "RQServiceSwitch", body->UserIdToString()),
                                    &ParseXML::parseRQServiceSwitch);
}

Replied<ServiceSwitchReturnMessage> ServiceSwitch::UDServiceSwitch(
    const std::shared_ptr<ServiceSwitchReturnMessage>& switches) const
{
    auto body = Body::init();
    body->setServiceSwitchReturnMessage(switches);
    return MessageExchange::parsed(
        MessageExchange::send(Constant::userID(), "UDServiceSwitch", body->UDServiceSwitchToString()), &ParseXML::parseUDServiceSwitch);
}

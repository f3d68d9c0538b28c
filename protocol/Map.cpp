#include "protocol/Map.h"

#include "protocol/Constant.h"
#include "protocol/MessageExchange.h"

Replied<MessageInfo> Map::AdCmd(const NSString& type) const
{
    return MessageExchange::request(
        Constant::userID(), "ADCmd",
        MessageExchange::body("<BODY><BID>%@</BID><STTM>%@</STTM><Type>%@</Type></BODY></MSG>",
                              MessageExchange::deviceId(), Constant::currentTime(), type),
        &ParseXML::parsecutQuick);
}

Replied<MapReturnMessage> Map::RQLocation(const NSString& body) const
{
    return MessageExchange::request(Constant::userID(), "RQLocation", body, &ParseXML::parseMapLocation);
}

Replied<MessageInfo> Map::ADLocation(const NSString& body) const
{
    return MessageExchange::request(Constant::userID(), "ADLocation", body, &ParseXML::parsecutQuick);
}

Replied<MapCmdMessage> Map::RQCmdLocation(const NSString& body) const
{
    return MessageExchange::request(Constant::userID(), "RQCmdLocation", body, &ParseXML::parseMapCmdType);
}

NSString Map::locationModeBody() { return deviceBody("<BODY><BID>%@</BID></BODY></MSG>"); }

NSString Map::positionsBody(const NSString& day)
{
    return deviceBody("<BODY><BID>%@</BID><DataDate>%@</DataDate></BODY></MSG>", day);
}

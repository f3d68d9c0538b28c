#include "protocol/HomeInfo.h"

#include "protocol/MessageExchange.h"
#include "protocol/Constant.h"

namespace {

Replied<MessageInfo> command(const char* body)
{
    NSString bid = MessageExchange::deviceId();
    return MessageExchange::parsed(
        MessageExchange::send(Constant::userID(), "ADCmd", MessageExchange::body(body, bid, Constant::currentTime())),
        &ParseXML::parsecutQuick);
}

}  // namespace

Replied<HomeInfoReturnMessage> HomeInfo::homeInfo() const
{
    NSString bid = MessageExchange::deviceId();
    return MessageExchange::parsed(
        MessageExchange::send(Constant::userID(), "RQHomePage", MessageExchange::body("<BODY><UserID>%@</UserID></BODY></MSG>", bid)),
        &ParseXML::parseHomeInfo);
}

Replied<MessageInfo> HomeInfo::lockQuick() const
{
    return command("<BODY><BID>%@</BID><STTM>%@</STTM><Type>0</Type></BODY></MSG>");
}

Replied<MessageInfo> HomeInfo::cutQuick() const
{
    return command("<BODY><BID>%@</BID><STTM>%@</STTM><Type>1</Type></BODY></MSG>");
}

Replied<MessageInfo> HomeInfo::cancelLockQuick() const
{
    return command("<BODY><BID>%@</BID><STTM>%@</STTM><Type>2</Type></BODY></MSG>");
}

Replied<MessageInfo> HomeInfo::cancelCutQuick() const
{
    return command("<BODY><BID>%@</BID><STTM>%@</STTM><Type>3</Type></BODY></MSG>");
}

Replied<AnalysisReturnMessage> HomeInfo::homeCurlimit(const NSString& type) const
{
    NSString bid = MessageExchange::deviceId();
    return MessageExchange::parsed(
        MessageExchange::send(Constant::userName(), "RQCurLimit",
                               MessageExchange::body("<BODY><UserID>%@</UserID><Type>%@</Type></BODY></MSG>", bid, type)),
        &ParseXML::parseRQRQCurLimit);
}

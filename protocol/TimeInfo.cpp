/*
 * Builds the requests for a device's timed lock and its weekly periods, sends each under the
 * stored account's user ID and parses the reply. The two lock calls share one body layout and
 * differ in the message type. Adding and deleting periods pass on a finished body, which
 * periodsBody can build beforehand.
 */
#include "protocol/TimeInfo.h"

#include "protocol/MessageExchange.h"
#include "protocol/Constant.h"

namespace {

Replied<MessageInfo> timedLock(const char* type, const NSString& dueTime)
{
    NSString bid = MessageExchange::deviceId();
    return MessageExchange::parsed(
        MessageExchange::send(Constant::userID(), type,
                               MessageExchange::body("<BODY><BID>%@</BID><STTM>%@</STTM><Type>0</Type></BODY></MSG>", bid, dueTime)),
        &ParseXML::parsecutQuick);
}

Replied<MessageInfo> command(const char* type, const NSString& body)
{
    return MessageExchange::parsed(MessageExchange::send(Constant::userID(), type, body), &ParseXML::parsecutQuick);
}

}  // namespace

std::shared_ptr<TimeInfo> TimeInfo::shareTimeInfo()
{
    static const std::shared_ptr<TimeInfo> shared = init();
    return shared;
}

Replied<MessageInfo> TimeInfo::setTimeLen(const NSString& dueTime) const { return timedLock("ADCmd", dueTime); }

Replied<MessageInfo> TimeInfo::delTimeLen(const NSString& dueTime) const { return timedLock("DLCmd", dueTime); }

Replied<TiemPeriodVo> TimeInfo::RQTimePeriodList() const
{
    NSString bid = MessageExchange::deviceId();
    return MessageExchange::parsed(
        MessageExchange::send(Constant::userID(), "RQPeriod", MessageExchange::body("<BODY><BID>%@</BID></BODY></MSG>", bid)),
        &ParseXML::parseTimePeriodList);
}

Replied<MessageInfo> TimeInfo::ADTimePeriod(const NSString& body) const { return command("ADPeriod", body); }

Replied<MessageInfo> TimeInfo::DELTimePeriodList(const NSString& body) const { return command("DLPeriod", body); }

NSString TimeInfo::periodsBody(const std::vector<PeriodEntry>& periods)
{
    const NSString head = deviceBody("<BODY><BID>%@</BID>");
    // Without a device there is no body to extend, so nil goes back before any period is added.
    if (head.isNil()) return head;
    // The head leaves BODY open, and each entry adds one List element in the order given; with no
    // entries the body holds the BID alone.
    std::string text = head.str();
    for (const auto& p : periods)
        text += XMLFormat("<List><STTM>%@</STTM><EDTM>%@</EDTM><Week>%@</Week><Type>%@</Type></List>", p.sttm, p.edtm,
                          p.week, p.type)
                    .str();
    return text + "</BODY></MSG>";
}

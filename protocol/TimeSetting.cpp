/*
 * Fetches and stores the two grids by message exchanges that run on the calling thread. The
 * fetches for a delegate hand their parsed result to the main thread through deliverOnMainThread,
 * with nil for a failure. gamePeriod and the two stores return theirs to the caller, failure
 * included.
 */
#include "protocol/TimeSetting.h"

#include "protocol/Body.h"
#include "protocol/MessageExchange.h"
#include "protocol/Constant.h"

namespace {

// Lets the caller of deliver choose which ParseXML method reads the reply.
template <class Record>
using ParseMethod = std::shared_ptr<Record> (ParseXML::*)(const NSString&) const;

// The fetched grid, or nil, to the delegate.
void deliver(const std::weak_ptr<TimeSettingDelegate>& delegate, const ServiceReply<NSString>& reply,
             ParseMethod<TimeSettingReturnMessage> parse)
{
    deliverOnMainThread(delegate, &TimeSettingDelegate::loadDataFinished,
                        MessageExchange::parsed(reply, parse).valueOr(nullptr), false);
}

}  // namespace

void TimeSetting::RQUrlPeriod() const
{
    // Read once, so that sender and body name the same account even if the stored one changes
    // meanwhile.
    NSString userID = Constant::userID();
    auto body = Body::init();
    body->setUserId(userID);
    deliver(delegate(), MessageExchange::send(userID, "RQUrlPeriod", body->UserIdToString()), &ParseXML::parseRQUrlPeriod);
}

void TimeSetting::RQGamePeriod() const
{
    // gamePeriod completes its exchange before anything is queued, so this call blocks for that
    // long too.
    deliverOnMainThread(delegate(), &TimeSettingDelegate::loadDataFinished, gamePeriod().valueOr(nullptr), false);
}

Replied<TimeSettingReturnMessage> TimeSetting::gamePeriod() const
{
    // The UserID element of this body carries the device's ID, not the account's.
    NSString bid = MessageExchange::deviceId();
    return MessageExchange::parsed(MessageExchange::send(Constant::userID(), "RQGamePeriod",
                                                         MessageExchange::body("<BODY><UserID>%@</UserID></BODY></MSG>", bid)),
                                   &ParseXML::parseRQGamePeriod);
}

Replied<TimeSettingReturnMessage> TimeSetting::UDUrlPeriod(const NSString& grid) const
{
    auto body = Body::init();
    body->setTimePeriod(grid);
    return MessageExchange::parsed(MessageExchange::send(Constant::userID(), "UDUrlPeriod", body->UDUrlPeriodToString()),
                                    &ParseXML::parseUDUrlPeriod);
}

Replied<TimeSettingReturnMessage> TimeSetting::UDGamePeriod(const NSString& grid) const
{
    NSString bid = MessageExchange::deviceId();
    return MessageExchange::parsed(
        MessageExchange::send(Constant::userID(), "UDGamePeriod",
                               MessageExchange::body("<BODY><BID>%@</BID><GamePeriod>%@</GamePeriod></BODY></MSG>", bid, grid)),
        &ParseXML::parseUDGamePeriod);
}

/*
 * Sends the service package requests under the login name, each with a parser of its own. A Body
 * writes the history page and the purchase, while the two package lists share loginNameBody.
 */
#include "protocol/BuyService.h"

#include "protocol/Constant.h"
#include "protocol/MessageExchange.h"

namespace {

NSString loginNameBody(const NSString& userName)
{
    return MessageExchange::body("<BODY><UserID>%@</UserID></BODY></MSG>", userName);
}

}  // namespace

Replied<BuyServiceReturnMessage> BuyService::RQBuyService(const std::shared_ptr<Body>& body) const
{
    return MessageExchange::request(Constant::userName(), "RQBuyService",
                                    body ? body->RQBuyServiceToString() : NSString(), &ParseXML::parseRQByService);
}

Replied<BuyServiceReturnMessage> BuyService::RQCanBuyService() const
{
    // Read once, so that the sender and the UserID in the body are the same name.
    NSString userName = Constant::userName();
    return MessageExchange::request(userName, "RQCanBuyService", loginNameBody(userName),
                                    &ParseXML::parseRQCanBuyService);
}

Replied<BuyServiceReturnMessage> BuyService::RQHaveBuyService() const
{
    NSString userName = Constant::userName();
    return MessageExchange::parsed(
        MessageExchange::send(userName, "RQHaveBuyService", loginNameBody(userName)), &ParseXML::parseRQHaveBuyService);
}

Replied<BuyServiceReturnMessage> BuyService::ADBuyService(const std::shared_ptr<BuyServiceMessage>& purchase) const
{
    // Without this test a null purchase would still be sent, as an entry with empty values,
    // because the Body writer accepts null records.
    if (!purchase) return MessageExchange::notSent();
    auto body = Body::init();
    body->setADBuyServiceList({purchase});
    return MessageExchange::request(Constant::userName(), "ADBuyService", body->ADBuyServiceToString(),
                                    &ParseXML::parseADByService);
}

#include "protocol/Internet.h"

#include "protocol/Category.h"
#include "protocol/Constant.h"
#include "protocol/MessageExchange.h"
#include "protocol/CountOrder.h"

namespace {

template <class Record>
using ParseMethod = std::shared_ptr<Record> (ParseXML::*)(const NSString&) const;


// The day's records of the Body, which is told the allow state "2" and the
// stored device.
template <class Record>
Replied<Record> dayRecords(const char* type, const std::shared_ptr<Body>& body,
                                   ParseMethod<Record> parse)
{
    if (!body) return MessageExchange::notSent();
    NSString bid = MessageExchange::deviceId();
    body->setAllowed("2");
    body->setBID(bid);
    return MessageExchange::parsed(MessageExchange::send(Constant::userID(), type, bid.isNil() ? NSString() : body->recordToString()),
                                    parse);
}

template <class Record>
Replied<Record> ranking(const char* type, const std::shared_ptr<Body>& body,
                                ParseMethod<Record> parse)
{
    return MessageExchange::parsed(
        MessageExchange::send(Constant::userID(), type, body ? body->generalToString() : NSString()), parse);
}

template <class Record>
Replied<Record> allowance(const char* type, ParseMethod<Record> parse)
{
    auto body = Body::init();
    body->setDataDays("30");
    return MessageExchange::parsed(MessageExchange::send(Constant::userID(), type, body->RQUrlAllowToString()), parse);
}

// The allowed records of a day; both kinds are read from the day-record TYPEs.
template <class Record>
Replied<Record> allowedOfDay(const char* type, const NSString& day, long page,
                                     ParseMethod<Record> parse)
{
    NSString bid = MessageExchange::deviceId();
    NSString body = MessageExchange::body("<BODY><BID>%@</BID><DataDate>%@</DataDate><Allowed>1</Allowed>"
                              "<PageIndex>%@</PageIndex><PageSize>20</PageSize></BODY></MSG>",
                              bid, day, NSString::stringWithFormat("%ld", page));
    return MessageExchange::parsed(MessageExchange::send(Constant::userID(), type, body), parse);
}

Replied<UserUrlRuleReturnMessage> deleteRules(const char* type, const NSString& body)
{
    return MessageExchange::parsed(MessageExchange::send(Constant::userID(), type, body), &ParseXML::parseDLUrlSelf);
}

// The deletion of the rules from the chosen device's list, one List each;
// nil while no device is chosen.
NSString deletionBody(const std::vector<std::shared_ptr<CategoryTempVO>>& rules, NSString (*list)(const CategoryTempVO&))
{
    const NSString head = MessageExchange::body("<BODY><BID>%@</BID>", MessageExchange::deviceId());
    if (head.isNil()) return head;
    std::string body = head.str();
    for (const auto& rule : rules)
        if (rule) body += list(*rule).str();
    return NSString(body + "</BODY></MSG>");
}

NSString siteList(const CategoryTempVO& rule) { return XMLFormat("<List><UrlBlack>%@</UrlBlack></List>", rule.typeId()); }

NSString programList(const CategoryTempVO& rule)
{
    return XMLFormat("<List><GameName>%@</GameName><ProcName>%@</ProcName><Author>%@</Author><Type>%@</Type>"
                     "<SHA1>%@</SHA1><Path>%@</Path></List>",
                     rule.gameName(), rule.procName(), rule.author(), rule.Type(), rule.SHA1(), rule.Path());
}

}  // namespace

NSComparisonResult InternetMessage::compareNum(const InternetMessage& other) const
{
    return compareCounts(count(), other.count());
}

NSComparisonResult GameMessage::compareNum(const GameMessage& other) const
{
    return compareCounts(number(), other.number());
}

Replied<InternetReturnMessage> Internet::RQUrlAccess(const std::shared_ptr<Body>& body) const
{
    return dayRecords("RQUrlAccess", body, &ParseXML::parseRQUrlAccess);
}

Replied<InternetReturnMessage> Internet::RQUrlBrowse(const std::shared_ptr<Body>& body) const
{
    return ranking("RQUrlBrowse", body, &ParseXML::parseRQUrlBrowse);
}

Replied<InternetReturnMessage> Internet::RQUrlAllow() const
{
    return allowance("RQUrlAllow", &ParseXML::parseRQUrlAllow);
}

Replied<InternetReturnMessage> Internet::RQUrlBrowseByType(const NSString& day, long page) const
{
    return allowedOfDay("RQUrlAccess", day, page, &ParseXML::parseRQUrlAccess);
}

Replied<UserUrlRuleReturnMessage> Internet::DLUrlByType(const NSString& body) const
{
    return deleteRules("DLUrlRuleSelf", body);
}

Replied<UserUrlRuleReturnMessage> Internet::DLGameByType(const NSString& body) const
{
    return deleteRules("DLGameRuleSelf", body);
}

Replied<UserUrlRuleReturnMessage> Internet::DLUrlByType(const std::vector<std::shared_ptr<CategoryTempVO>>& rules) const
{
    return DLUrlByType(deletionBody(rules, siteList));
}

Replied<UserUrlRuleReturnMessage> Internet::DLGameByType(const std::vector<std::shared_ptr<CategoryTempVO>>& rules) const
{
    return DLGameByType(deletionBody(rules, programList));
}

Replied<GameReturnMessage> Game::RQGameAccess(const std::shared_ptr<Body>& body) const
{
    return dayRecords("RQGameAccess", body, &ParseXML::parseRQGameAccess);
}

Replied<GameReturnMessage> Game::RQGameBrowse(const std::shared_ptr<Body>& body) const
{
    return ranking("RQGameBrowse", body, &ParseXML::parseRQGameBrowse);
}

Replied<GameReturnMessage> Game::RQGameAllow() const
{
    return allowance("RQGameAllow", &ParseXML::parseRQGameAllow);
}

Replied<GameReturnMessage> Game::RQGameBrowseByType(const NSString& day, long page) const
{
    return allowedOfDay("RQGameAccess", day, page, &ParseXML::parseRQGameAccess);
}

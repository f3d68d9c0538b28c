/*
 * Reads web and program rules from the service and sends rule additions and deletions for the
 * stored user ID. A read blocks its thread for the exchange and then hands the record, or nil
 * after a failure, to the weakly held delegate on the main thread. A change returns its reply
 * directly to the caller and involves no delegate.
 */
#include "protocol/UserRule.h"

#include "protocol/MessageExchange.h"
#include "protocol/Constant.h"

namespace {

// Serves both adding and deleting: the body text and the reply reader are the same, so only the
// message type tells the service which change is meant.
Replied<UserUrlRuleReturnMessage> changeSites(const char* type, const std::vector<NSString>& sites)
{
    auto body = Body::init();
    body->setADUrlRuleSelfList(sites);
    return MessageExchange::parsed(
        MessageExchange::send(Constant::userID(), type, body->ADUrlRuleSelfToString()), &ParseXML::parseADUrlRuleSelf);
}

Replied<UserGameRuleReturnMessage> changePrograms(const char* type,
                                                          const std::vector<std::shared_ptr<UserGameRuleMessage>>& rules)
{
    auto body = Body::init();
    body->setADGameRuleSelfList(rules);
    return MessageExchange::parsed(
        MessageExchange::send(Constant::userID(), type, body->ADGameRuleSelfToString()), &ParseXML::parseADGameRuleSelf);
}

}  // namespace

void UserUrlRule::RQUrlRuleSelf(const NSString& urlType) const
{
    // Read once, so that the body and the sender carry the same ID even if the stored one changes
    // meanwhile.
    NSString userID = Constant::userID();
    auto body = Body::init();
    body->setUserId(userID);
    body->setUrlType(urlType);
    auto result = MessageExchange::parsed(
        MessageExchange::send(userID, "RQUrlRuleSelf", body->RQUrlRuleSelfToString()), &ParseXML::parseRQUrlRuleSelf);
    deliverOnMainThread(delegate(), &UserUrlRuleDelegate::downloadFinished, result.valueOr(nullptr), true);
}

Replied<UserUrlRuleReturnMessage> UserUrlRule::ADUrlRuleSelf(const std::vector<NSString>& sites) const
{
    return changeSites("ADUrlRuleSelf ", sites);
}

Replied<UserUrlRuleReturnMessage> UserUrlRule::DLUrlRuleSelf(const std::vector<NSString>& sites) const
{
    return changeSites("DLUrlRuleSelf", sites);
}

void UserGameRule::RQGameRuleSelf(const std::shared_ptr<Body>& body) const
{
    auto result = MessageExchange::parsed(
        MessageExchange::send(Constant::userID(), "RQGameRuleSelf", body ? body->RQGameRuleSelfToString() : NSString()),
        &ParseXML::parseRQGameRuleSelf);
    // Does not wait, unlike the web rule read: this method may return before the delegate has run.
    deliverOnMainThread(delegate(), &UserGameRuleDelegate::downloadFinished, result.valueOr(nullptr), false);
}

Replied<UserGameRuleReturnMessage> UserGameRule::ADGameRuleSelf(
    const std::vector<std::shared_ptr<UserGameRuleMessage>>& rules) const
{
    return changePrograms("ADGameRuleSelf ", rules);
}

Replied<UserGameRuleReturnMessage> UserGameRule::DLGameRuleSelf(
    const std::vector<std::shared_ptr<UserGameRuleMessage>>& rules) const
{
    return changePrograms("DLGameRuleSelf ", rules);
}

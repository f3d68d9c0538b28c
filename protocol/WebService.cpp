/*
 * Logs in through an enciphered SOAP exchange and changes passwords through ordinary messages. The
 * login enciphers the credentials, posts the envelope, deciphers the result element and reads it
 * into a record; an accepted record then updates the package data shared through Constant. Both
 * password changes end in editPassByPhone, which puts the message head before the body and reduces
 * the reply to its code.
 */
#include "protocol/WebService.h"

#include "platform/foundation/NSLog.h"
#include "protocol/Body.h"
#include "protocol/Constant.h"
#include "protocol/CrypHelper.h"
#include "protocol/Head.h"
#include "protocol/MsgService.h"
#include "protocol/RequestWay.h"
#include "protocol/ServiceConfig.h"
#include "protocol/ServiceSOAP.h"
#include "protocol/XMLEscape.h"
#include "protocol/XMLTree.h"

NSString LoginReturnMessage::description() const
{
    return NSString::stringWithFormat("[RetNo:%@,RetMsg:%@]", returnNumber(), returnMessage());
}

// Returns a record in every case, so the caller tests returnNumber instead of a null pointer. An
// element that is absent leaves its field unset.
std::shared_ptr<LoginReturnMessage> parseLogin(const ParseXML&, const NSString& reply)
{
    auto record = std::make_shared<LoginReturnMessage>();
    if (reply.isNil()) return record;
    auto tree = XMLTree::initWithXMLString(reply);
    const _XMLTreeElement* root = tree->rootXMLElement();
    // RetNo marks a login reply; without it no other field is filled, even if its element is
    // present.
    if (!root || !XMLTree::childElementNamed("RetNo", root)) return record;
    const std::pair<const char*, void (LoginReturnMessage::*)(NSString)> fields[] = {
        {"RetNo", &LoginReturnMessage::setReturnNumber},
        {"RetMsg", &LoginReturnMessage::setReturnMessage},
        {"TaoCan", &LoginReturnMessage::setReturnTaocan},
        {"ImgDays", &LoginReturnMessage::setReturnImgDays},
        {"RecordDays", &LoginReturnMessage::setReturnRecordDays},
        {"TaoCanDays", &LoginReturnMessage::setReturnTaoCanDays},
        {"NowDate", &LoginReturnMessage::setReturnServerDate},
        {"MobileCount", &LoginReturnMessage::setReturnMobileCount},
    };
    for (const auto& [element, set] : fields) {
        if (const _XMLTreeElement* e = XMLTree::childElementNamed(element, root)) ((*record).*set)(XMLTree::textForElement(e));
    }
    return record;
}

NSString parseEditPassword(const ParseXML& parser, const NSString& reply) { return parser.parsecutQuick(reply)->code(); }

// Continues the header that envelopeHead leaves open. The enciphered name and password each appear
// twice, in the SOAP header and in the Login element, so the argument order must follow the six
// placeholders. The values are inserted without XML escaping.
NSString WebService::loginEnvelope(const NSString& cipherUserName, const NSString& cipherPassword,
                                   const NSString& cipherProjectID)
{
    return ServiceSOAP::envelopeHead().stringByAppendingString(NSString::stringWithFormat(
        "<UserName>%@</UserName><PassWord>%@</PassWord></SecureSoapHeader></soap12:Header>"
        "<soap12:Body><Login xmlns='%@'><p_strProjectID>%@</p_strProjectID><p_strUserName>%@</p_strUserName>"
        "<p_strUserPasswd>%@</p_strUserPasswd></Login></soap12:Body></soap12:Envelope>",
        cipherUserName, cipherPassword, ServiceConfig::serviceNamespace(), cipherProjectID, cipherUserName,
        cipherPassword));
}

ServiceReply<NSString> WebService::requestSOAP(const NSString& url, const NSString& envelope)
{
    auto request = ServiceSOAP::requestWithEnvelope(url, envelope);
    // The settings must be in place before responseTextOf is given the request.
    request->connection().setShouldAttemptPersistentConnection(false);
    request->setTimeOutSeconds(ServiceConfig::timeOutSeconds());
    return ServiceSOAP::responseTextOf(*request);
}

ServiceReply<NSString> WebService::loginByUserName(const NSString& userName, const NSString& password)
{
    NSString envelope = loginEnvelope(CrypHelper::encryptStr(userName), CrypHelper::encryptStr(password),
                                      CrypHelper::encryptStr(kProjectID));
    // The envelope carries the enciphered credentials: it is never logged.
    NX_LOG("WebService login at %@", ServiceConfig::authEndpoint());
    RequestWays::sending("Login");
    const ServiceReply<NSString> response = requestSOAP(ServiceConfig::authEndpoint(), envelope);
    // An exchange failure is passed on unchanged, so the caller can tell it from a refusal, which
    // carries "-1".
    if (!response) return response;

    // A reply that does not decipher reads as an empty record: a failed login.
    NSString plain = CrypHelper::decryptStr(ServiceSOAP::resultElement(response.value(), "LoginResult"));
    if (plain.isNil()) NX_LOG("webservice loginByUserName: the response holds no readable LoginResult");
    auto reply = parseLogin(*ParseXML::init(), plain);
    NX_LOG("%@", reply);
    // An unreadable reply arrives here with no return number and is refused just like any number
    // other than "0".
    if (!(reply->returnNumber() == "0")) return ServiceFailure::refused(kLoginRefused);

    // Reached only after acceptance. These calls overwrite the data of an earlier login.
    Constant::setImgDays(reply->returnImgDays());
    Constant::setRecordDays(reply->returnRecordDays());
    Constant::setTaocanDays(reply->returnTaoCanDays());
    Constant::setServerTime(reply->returnServerDate());
    Constant::setMobileCount(reply->returnMobileCount());
    Constant::setTaoCanType(reply->returnTaocan());
    // Both codes mean success: package "A" gives "0", and another or a missing package gives "-2".
    return NSString(reply->returnTaocan() == "A" ? "0" : "-2");
}

ServiceReply<NSString> WebService::editPass(const NSString& newPassword)
{
    auto body = Body::init();
    body->setPassword(newPassword);
    // The body's user ID is filled with the stored login name, matching the sender that
    // editPassByPhone puts in the head.
    body->setUserId(Constant::userName());
    return editPassByPhone(body->passwordToString());
}

ServiceReply<NSString> WebService::editPassByPhone(const NSString& body)
{
    auto head = Head::initWithSndr(Constant::userName(), "SYS", "1", Constant::currentTime(), "UDPassword");
    // The reader runs only on a reply that arrived; a failure passes through map untouched.
    return MsgService::sendRequestOnMainThread(head->toString().stringByAppendingString(body))
        .map([](const NSString& reply) { return parseEditPassword(*ParseXML::init(), reply); });
}

NSString WebService::passwordByPhoneBody(const NSString& phone, const NSString& password)
{
    // XMLFormat escapes both values, so a password "a&b" is written as "a&amp;b" and cannot break
    // the element.
    return XMLFormat("<BODY><UserID>%@</UserID><Password>%@</Password></BODY></MSG>", phone, password);
}

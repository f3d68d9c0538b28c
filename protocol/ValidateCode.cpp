#include "protocol/ValidateCode.h"

#include "protocol/Constant.h"
#include "protocol/Head.h"
#include "protocol/MsgService.h"
#include "protocol/ParseXML.h"
#include "protocol/XMLEscape.h"

std::shared_ptr<MessageInfo> ValidateCode::RQValidateCode(const NSString& body, const NSString& sndr) const
{
    auto head = Head::initWithSndr(sndr, "SYS", "1", Constant::currentTime(), "RQValidateCode");
    NSString reply = MsgService::sendRequestOnMainThread(head->toString().stringByAppendingString(body));
    if (reply.isNil()) return nullptr;
    return ParseXML::init()->parsecutQuick(reply);
}

NSString ValidateCode::codeBody(const NSString& phone, int code, bool passwordReset)
{
    return XMLFormat("<BODY><Phone>%@</Phone><ValidateCode>%@</ValidateCode><Type>%@</Type></BODY></MSG>", phone,
                     NSString::stringWithFormat("%i", code), NSString(passwordReset ? "1" : "0"));
}

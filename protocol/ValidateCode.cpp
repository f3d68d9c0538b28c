/*
 * Requests a validation code message for a phone and builds its body.
 */
#include "protocol/ValidateCode.h"

#include "protocol/Constant.h"
#include "protocol/Head.h"
#include "protocol/MessageExchange.h"
#include "protocol/MsgService.h"
#include "protocol/ParseXML.h"
#include "protocol/XMLEscape.h"

Replied<MessageInfo> ValidateCode::RQValidateCode(const NSString& body, const NSString& sndr) const
{
    // The sender is the caller's sndr, not a stored user ID, so this works before any login.
    auto head = Head::initWithSndr(sndr, "SYS", "1", Constant::currentTime(), "RQValidateCode");
    return MessageExchange::parsed(MsgService::sendRequestOnMainThread(head->toString().stringByAppendingString(body)),
                                   &ParseXML::parsecutQuick);
}

NSString ValidateCode::codeBody(const NSString& phone, int code, bool passwordReset)
{
    // Type is "1" for a password reset and "0" for a sign-up. The code is written without padding:
    // 42 goes out as "42".
    return XMLFormat("<BODY><Phone>%@</Phone><ValidateCode>%@</ValidateCode><Type>%@</Type></BODY></MSG>", phone,
                     NSString::stringWithFormat("%i", code), NSString(passwordReset ? "1" : "0"));
}

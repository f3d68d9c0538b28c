#include "protocol/Invite.h"

#include "protocol/Constant.h"
#include "protocol/MessageExchange.h"

Replied<MessageInfo> Invite::ADShareFriend(const NSString& body) const
{
    return MessageExchange::request(Constant::userID(), "ADSHF", body, &ParseXML::parsecutQuick);
}

Replied<InviteReturnMessage> Invite::RQShareFriend(const NSString& body) const
{
    return MessageExchange::request(Constant::userID(), "RQSHF", body, &ParseXML::parseInviteFriend);
}

Replied<MessageInfo> Invite::ADShareFriend(const NSString& number, const NSString& name) const
{
    return ADShareFriend(MessageExchange::body(
        "<BODY><BID>%@</BID><List><FID>%@</FID><FNAME>%@</FNAME></List></BODY></MSG>", Constant::userName(), number, name));
}

Replied<InviteReturnMessage> Invite::RQShareFriend(const NSString& valid, int page, int pageSize) const
{
    return RQShareFriend(MessageExchange::body(
        "<BODY><BID>%@</BID><Valid>%@</Valid><PageIndex>%@</PageIndex><PageSize>%@</PageSize></BODY></MSG>",
        Constant::userName(), valid, NSString::stringWithFormat("%i", page), NSString::stringWithFormat("%i", pageSize)));
}

#include "protocol/Family.h"

#include "protocol/Constant.h"
#include "protocol/MessageExchange.h"

Replied<MessageInfo> Family::ADFamilyPhone(const NSString& body) const
{
    return MessageExchange::request(Constant::userID(), "ADFamilyPhone", body, &ParseXML::parsecutQuick);
}

Replied<MessageInfo> Family::DLFamilyPhone(const NSString& body) const
{
    return MessageExchange::request(Constant::userID(), "DLFamilyPhone", body, &ParseXML::parsecutQuick);
}

Replied<FamilyReturnMessage> Family::RQFamilyPhone(const NSString& body) const
{
    return MessageExchange::request(Constant::userID(), "RQFamilyPhone", body, &ParseXML::parseFamilyPhone);
}

NSString Family::addNumberBody(const NSString& number, const NSString& name)
{
    return MessageExchange::body("<BODY><BID>%@</BID><List><PhoneNo>%@</PhoneNo><PhoneName>%@</PhoneName>"
                                 "<PhoneType>亲情</PhoneType><UpdateTime>%@</UpdateTime></List></BODY></MSG>",
                                 Constant::userName(), number, name, Constant::currentTime());
}

NSString Family::deleteNumberBody(const NSString& number)
{
    return MessageExchange::body("<BODY><BID>%@</BID><List><PhoneNo>%@</PhoneNo></List></BODY></MSG>", Constant::userName(),
                                 number);
}

NSString Family::numbersBody()
{
    return MessageExchange::body("<BODY><UserID>%@</UserID><DataDate>2011-01-01</DataDate></BODY></MSG>", Constant::userID());
}

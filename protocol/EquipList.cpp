/*
 * Sends the messages that list and change the account's devices, each as one exchange whose reply
 * is parsed into a record. Listing, binding and adding go out under the login name, while
 * removing, renaming and changing an identifier go out under the user ID that sender() picks.
 */
#include "protocol/EquipList.h"

#include "protocol/Constant.h"
#include "protocol/MessageExchange.h"

Replied<EquipVO> EquipList::RQEquipList() const
{
    // Read once, so that the message's sender and the UserID in its body are the same name even if
    // the stored one changes meanwhile.
    NSString userName = Constant::userName();
    return MessageExchange::request(userName, "RQManageUser",
                                    MessageExchange::body("<BODY><UserID>%@</UserID></BODY></MSG>", userName),
                                    &ParseXML::parseEquipList);
}

Replied<MessageInfo> EquipList::RQBindEquip(const NSString& bid) const
{
    return MessageExchange::request(
        Constant::userName(), "ADCmd",
        MessageExchange::body("<BODY><BID>%@</BID><STTM>%@</STTM><Type>6</Type></BODY></MSG>", bid,
                              Constant::currentTime()),
        &ParseXML::parseBindEquip);
}

Replied<MessageInfo> EquipList::RQAddEquip(const NSString& body) const
{
    return MessageExchange::parsed(MessageExchange::sendEnciphered(Constant::userName(), "ADManageUser", body),
                                   &ParseXML::parseAddEquip);
}

// Chosen anew at each call, so setting signingUserID back to nil returns later updates to the
// stored ID.
NSString EquipList::sender() const { return signingUserID().isNil() ? Constant::userID() : signingUserID(); }

Replied<MessageInfo> EquipList::RQDELdevice(const NSString& bid) const
{
    // Removing, renaming and changing an identifier are answered through the add's parser, so a
    // change to parseAddEquip affects all four.
    return MessageExchange::request(sender(), "DLManageUser",
                                    MessageExchange::body("<BODY><BID>%@</BID></BODY></MSG>", bid),
                                    &ParseXML::parseAddEquip);
}

Replied<MessageInfo> EquipList::RQEditEquipNick(const NSString& body) const
{
    return MessageExchange::request(sender(), "UDManageUser", body, &ParseXML::parseAddEquip);
}

Replied<MessageInfo> EquipList::UDEquip(const NSString& body) const
{
    return MessageExchange::request(sender(), "UDEquip", body, &ParseXML::parseAddEquip);
}

NSString EquipList::nickBody(const NSString& bid, const NSString& nick)
{
    return XMLFormat("<BODY><BID>%@</BID><Nick>%@</Nick></BODY></MSG>", bid, nick);
}

NSString EquipList::newIdBody(const NSString& oldId, const NSString& newId)
{
    return XMLFormat("<BODY><OldId>%@</OldId><NewId>%@</NewId></BODY></MSG>", oldId, newId);
}

/*
 * Builds the black-list messages as body text, sends them under the stored login name and has
 * ParseXML turn the reply into a record. The bodies close an MSG element they do not open, as they
 * continue a header put in front of them. A site add runs from siteRuleBody into ADUrlType,
 * whereas for a program the caller passes the body text to ADGameType itself.
 */
#include "protocol/Category.h"

#include "protocol/MessageExchange.h"
#include "protocol/Constant.h"

Replied<CategoryVO> Category::RQUrlType(int) const
{
    NSString bid = MessageExchange::deviceId();
    return MessageExchange::parsed(
        MessageExchange::send(Constant::userName(), "RQUrlRuleSelf",
                               MessageExchange::body("<BODY><UserID>%@</UserID><UrlType>ALL</UrlType></BODY></MSG>", bid)),
        &ParseXML::parseRQUrlType);
}

Replied<CategoryVO> Category::RQGameType(int page) const
{
    // The page number is formatted to text first because the body's placeholders are all %@: page
    // 2 goes out as <PageIndex>2</PageIndex>.
    NSString bid = MessageExchange::deviceId();
    return MessageExchange::parsed(MessageExchange::send(
        Constant::userName(), "RQGameRuleSelf",
        MessageExchange::body("<BODY><BID>%@</BID><GameType>ALL</GameType><PageIndex>%@</PageIndex><PageSize>20</PageSize></BODY></MSG>",
                  bid, NSString::stringWithFormat("%d", page))), &ParseXML::parseRQGameType);
}

Replied<MessageInfo> Category::ADUrlType(const NSString& body) const
{
    return MessageExchange::parsed(MessageExchange::send(Constant::userName(), "ADUrlRuleSelf", body),
                                    &ParseXML::parseADUrlLimit);
}

Replied<MessageInfo> Category::ADUrlTypeForSite(const NSString& site) const
{
    return ADUrlType(siteRuleBody(site));
}

Replied<MessageInfo> Category::ADGameType(const NSString& body) const
{
    // The program add shares the web add's parser, so a change to parseADUrlLimit affects both.
    return MessageExchange::parsed(MessageExchange::send(Constant::userName(), "ADGameRuleSelf", body), &ParseXML::parseADUrlLimit);
}

NSString Category::siteRuleBody(const NSString& site)
{
    return deviceBody("<BODY><BID>%@</BID><List><UrlBlack>%@</UrlBlack></List></BODY></MSG>", site);
}

NSString Category::programRuleBody(const ProgramRule& program)
{
    // Keeps the element in place when a field is nil: a record without an author sends
    // <Author></Author>.
    auto given = [](const NSString& s) { return s.isNil() ? NSString("") : s; };
    return deviceBody("<BODY><BID>%@</BID><List><GameName>%@</GameName><ProcName>%@</ProcName><Author>%@</Author>"
                      "<UpdateTime>%@</UpdateTime><Type>%@</Type><Path>%@</Path><SHA1>%@</SHA1></List></BODY></MSG>",
                      given(program.name), given(program.procName), given(program.author), given(program.updateTime),
                      given(program.type), given(program.path), given(program.sha1));
}

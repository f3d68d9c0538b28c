/*
 * Sends the statistics and operation log requests and hands each reply to a ParseXML function. The
 * public methods differ in the request type they name and in the helper that builds the text: one
 * adds the stored device's BID, one writes just the Body's day and page, and one serves the log.
 * The category requests go out under the login name and share one parser, so web site and program
 * replies are read alike; the log goes out under the user ID.
 */
#include "protocol/Analysis.h"

#include "protocol/MessageExchange.h"
#include "protocol/Constant.h"

namespace {

Replied<AnalysisReturnMessage> categories(const char* type, const std::shared_ptr<Body>& body)
{
    NSString bid = MessageExchange::deviceId();
    NSString text = body ? MessageExchange::body("<BODY><BID>%@</BID><DataDate>%@</DataDate><PageIndex>%@</PageIndex>"
                                     "<PageSize>%@</PageSize></BODY></MSG>",
                                     bid, body->dataDate(), body->pageIndex(), body->pageSize())
                         : MessageExchange::body("<BODY><BID>%@</BID><DataDate>%@</DataDate><PageIndex>1</PageIndex>"
                                     "<PageSize>20</PageSize></BODY></MSG>",
                                     bid, Constant::currentTime());
    return MessageExchange::parsed(MessageExchange::send(Constant::userName(), type, text),
                                    &ParseXML::parseRQUrlTypeBrowse);
}

Replied<AnalysisReturnMessage> categoriesWithoutDevice(const char* type, const std::shared_ptr<Body>& body)
{
    // A missing Body sends an empty text here, not the default first page that categories fills
    // in.
    return MessageExchange::parsed(
        MessageExchange::send(Constant::userName(), type, body ? body->generalToString() : NSString()), &ParseXML::parseRQUrlTypeBrowse);
}

ServiceReply<NSString> opRecordReply(const std::shared_ptr<Body>& body)
{
    return MessageExchange::send(Constant::userID(), "RQOpRecord", body ? body->generalToString() : NSString());
}

}  // namespace

Replied<AnalysisReturnMessage> Analysis::RQUrlTypeBrowse(const std::shared_ptr<Body>& body) const
{
    return categories("RQUrlTypeBrowse", body);
}

Replied<AnalysisReturnMessage> Analysis::RQGameTypeBrowse(const std::shared_ptr<Body>& body) const
{
    return categories("RQGameTypeBrowse", body);
}

Replied<AnalysisReturnMessage> Analysis::RQUrlTypeBrowseByType(const id&, const std::shared_ptr<Body>& body) const
{
    // A urlType set on the Body is not sent either, since generalToString writes only the day,
    // page index and page size.
    return categoriesWithoutDevice("RQUrlTypeBrowseByType", body);
}

Replied<AnalysisReturnMessage> Analysis::RQGameTypeBrowseByType(const id&, const std::shared_ptr<Body>& body) const
{
    return categoriesWithoutDevice("RQGameTypeBrowseByType", body);
}

Replied<AnalysisReturnMessage> Analysis::RQGameTypeBrowse() const
{
    return categoriesWithoutDevice("RQGameTypeBrowse", Body::initWithDataDate("2011-02-18", "1", "20"));
}

Replied<OpRecordReturnMessage> OpRecord::RQOpRecord(const std::shared_ptr<Body>& body) const
{
    return MessageExchange::parsed(opRecordReply(body), &ParseXML::parseRQOpRecord);
}

Replied<OpRecordReturnMessage> Record::RQUrlAccess(const std::shared_ptr<Body>& body) const
{
    // The request sent is RQOpRecord, the same as for OpRecord, so a change to opRecordReply
    // affects both classes.
    return MessageExchange::parsed(opRecordReply(body), &ParseXML::parseRQOpRecord);
}

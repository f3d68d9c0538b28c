/*
 * Builds, runs and judges the SOAP posts to the service, and cuts up their text. The text begun by
 * envelopeHead is completed by the caller and given to requestWithEnvelope; responseTextOf then
 * runs the request and lets failureOf turn its outcome into a failure or none. resultElement takes
 * one value out of the returned text, while redactedForLog prepares text for log lines. No state
 * is kept here between calls.
 */
#include "protocol/ServiceSOAP.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/foundation/NSLog.h"
#include "protocol/ServiceConfig.h"

NSString ServiceSOAP::envelopeHead()
{
    // Envelope, Header and SecureSoapHeader are all left open here, so the text that follows has
    // to close them, innermost first.
    return NSString::stringWithFormat(
        "<?xml version='1.0' encoding='utf-8'?>"
        "<soap12:Envelope xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
        "xmlns:xsd='http://www.w3.org/2001/XMLSchema' xmlns:soap12='http://www.w3.org/2003/05/soap-envelope'>"
        "<soap12:Header><SecureSoapHeader xmlns='%@'>",
        ServiceConfig::serviceNamespace());
}

std::shared_ptr<NXHTTPRequest> ServiceSOAP::requestWithEnvelope(const NSString& url, const NSString& envelope)
{
    auto request = NXHTTPRequest::requestWithURL(NSURL::URLWithString(url));
    request->setRequestMethod("POST");
    request->addRequestHeader("Content-Type", "text/xml; charset=utf-8");
    request->setPostBody(NSData(envelope.str().begin(), envelope.str().end()));
    request->setTransferTimeOutSeconds(ServiceConfig::timeOutSeconds());
    request->setMaxResponseSize(kMaxReplyBytes);
    // failureOf counts on seeing a redirect as the 3xx it is. Were it followed, the page it leads
    // to would be judged instead.
    request->redirects().setShouldRedirect(false);
    return request;
}

namespace {

// Whether the text begins with the prefix (written in lower case), in any case.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    // The length test has to come first: std::equal reads as many characters of the text as the
    // prefix has.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

// A web page where the SOAP envelope belongs: said so by its type, or by the
// way it begins.
bool isWebPage(const NXHTTPRequest& request)
{
    NSString type = request.response().headers() ? request.response().headers()->objectForKey("Content-Type") : NSString();
    if (!type.isNil() && (startsWithNoCase(type.str(), "text/html") || startsWithNoCase(type.str(), "application/xhtml")))
        return true;
    const auto body = request.response().data();
    if (!body) return false;
    // The longest prefix sought has 14 characters, so 512 bytes leave room for a byte-order mark
    // and blanks before it.
    std::string_view text(reinterpret_cast<const char*>(body->data()), std::min<size_t>(body->size(), 512));
    if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);  // a byte-order mark
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    return startsWithNoCase(text, "<!doctype html") || startsWithNoCase(text, "<html");
}

}  // namespace

std::optional<ServiceFailure> ServiceSOAP::failureOf(const NXHTTPRequest& request)
{
    using Kind = ServiceFailure::Kind;
    // The client's own error outranks the status, which is read only when there is none.
    if (auto error = request.error()) {
        switch (error->code()) {
        case NXRequestTimedOutErrorType: return ServiceFailure::of(Kind::TimedOut);
        case NXResponseTooLargeErrorType: return ServiceFailure::of(Kind::TooLarge);
        default: return ServiceFailure::of(Kind::NoAnswer);
        }
    }
    const int status = request.response().statusCode();
    // 511 is the status a network that wants a sign-in is meant to answer with.
    // The service never redirects and no redirect is followed, so a 3xx,
    // wherever it points (a portal answering in the service's name points
    // at a page of that same host), is something else in the service's place.
    if (status == 511 || (status >= 300 && status < 400) ||
        (status >= 200 && status < 300 && isWebPage(request)))
        return ServiceFailure::of(Kind::NotTheService);
    // Only a 2xx that is no web page counts as an answer: 200 with XML gives no failure, 200 with
    // HTML or a 302 gives NotTheService, and 404 or 500 gives NoAnswer even with an HTML body.
    if (status >= 200 && status < 300) return std::nullopt;
    return ServiceFailure::of(Kind::NoAnswer);
}

ServiceReply<NSString> ServiceSOAP::responseTextOf(NXHTTPRequest& request)
{
    request.startSynchronous();
    // Judged by this request alone: callbacks of other exchanges that are
    // still queued to the main thread cannot change the outcome.
    if (const std::optional<ServiceFailure> failure = failureOf(request)) {
        if (auto error = request.error())
            NX_LOG("%@ failed: %@", request.url(), error->localizedDescription());
        else if (failure->kind == ServiceFailure::Kind::NotTheService)
            NX_LOG("%@ was answered by something else than the service (status %d)", request.url(),
                   request.response().statusCode());
        else
            NX_LOG("%@ answered with status %d", request.url(), request.response().statusCode());
        return *failure;
    }
    NSString text = request.response().string();
    if (text.isNil()) {
        NX_LOG("%@ answered with a body that is not text", request.url());
        return ServiceFailure::of(ServiceFailure::Kind::NoAnswer);
    }
    return text;
}

NSString ServiceSOAP::resultElement(const NSString& response, const NSString& name)
{
    if (response.isNil()) return NSString();
    // The result may be XML escaped inside the envelope, so its brackets are restored before the
    // search: an escaped Code element holding 0 gives "0" for the name "Code". Other entities stay
    // as they are, and an opening tag with attributes does not match.
    NSString text = response.stringByReplacingOccurrencesOfString("&lt;", "<").stringByReplacingOccurrencesOfString("&gt;", ">");
    const std::string& s = text.str();
    std::string open = "<" + name.str() + ">";
    std::string close = "</" + name.str() + ">";
    size_t start = s.find(open);
    if (start == std::string::npos) return NSString();
    start += open.size();
    size_t end = s.find(close, start);
    if (end == std::string::npos) return NSString();
    return NSString(s.substr(start, end - start));
}

NSString ServiceSOAP::redactedForLog(const NSString& text)
{
    if (text.isNil()) return text;
    const std::string& s = text.str();
    std::string out;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t lt = s.find('<', pos);
        if (lt == std::string::npos) break;
        size_t gt = s.find('>', lt);
        if (gt == std::string::npos) break;
        std::string name = s.substr(lt + 1, gt - lt - 1);
        // In a closing tag the slash comes right after the bracket, so the name comes out empty
        // and the tag is copied as it stands.
        name = name.substr(0, name.find_first_of(" \t\r\n/"));
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        size_t close = std::string::npos;
        // Lower case serves only the test for "pass"; the closing tag is sought in the name's own
        // spelling, since XML names are case-sensitive.
        if (!name.empty() && s[gt - 1] != '/' && lower.find("pass") != std::string::npos) close = s.find("</" + name + ">", gt);
        if (close == std::string::npos) {
            out.append(s, pos, gt + 1 - pos);
            pos = gt + 1;
        } else {
            // For a Password element holding "abc" at the start of the text, the opening tag ends
            // at index 9 and the closing tag starts at 13: pos jumps to 13, and the next round
            // copies the closing tag.
            out.append(s, pos, gt + 1 - pos).append("***");
            pos = close;
        }
    }
    out.append(s, std::min(pos, s.size()), std::string::npos);
    return NSString(std::move(out));
}

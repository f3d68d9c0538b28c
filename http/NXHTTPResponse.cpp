/*
 * Holds what is known of one response: status, headers, cookies, text encoding, byte counts and
 * the body if kept in memory. A head arrives through readHead or, for a stored response,
 * takeStored; both go through setHeaders, which indexes the few fields that field() answers.
 * learnFromHead then derives encoding and cookies, so it needs the headers set first. The body is
 * kept as received, and data() inflates it on each call, with string() decoding the result.
 */
#include "http/NXHTTPResponse.h"

#include <charconv>
#include <string_view>

#include <unicode/ucnv.h>

#include "http/NXHTTPUtilities.h"

namespace {

// The names field() tells, in the order of NXHTTPResponse::Field.
constexpr std::string_view kFieldNames[] = {"Content-Type", "Content-Length", "Content-Encoding",
                                            "Location",     "Connection",     "Keep-Alive"};
// Only the count is checked here; a swapped pair of names would still compile and make field()
// answer with the wrong header.
static_assert(std::size(kFieldNames) == static_cast<size_t>(NXHTTPResponse::Field::Count));

// field() returns a reference, so an absent field needs an object that outlives the call.
const NSString kNoField;

// Which of kFieldNames `name` is; their count for none.
size_t fieldNamed(std::string_view name)
{
    for (size_t i = 0; i < std::size(kFieldNames); ++i)
        if (CFHTTPHeaderNamesEqual(kFieldNames[i], name)) return i;
    return std::size(kFieldNames);
}

}  // namespace

const NSString& NXHTTPResponse::field(Field which) const
{
    const NSString* value = fields_[static_cast<size_t>(which)];
    return value ? *value : kNoField;
}

// fields_ points into headers_ or joined_, so it is cleared and refilled whenever headers_
// changes. Old text left in joined_ is harmless, as nothing points to it after the clearing.
void NXHTTPResponse::setHeaders(std::shared_ptr<const CFHTTPHeaderFields> headers)
{
    headers_ = std::move(headers);
    fields_.fill(nullptr);
    setsCookies_ = false;
    if (!headers_) return;
    for (const auto& [name, value] : headers_->fields()) {
        const size_t which = fieldNamed(name.view());
        if (which == kFieldCount) {
            setsCookies_ = setsCookies_ || CFHTTPHeaderNamesEqual("Set-Cookie", name.view());
            continue;
        }
        if (!fields_[which]) {
            fields_[which] = &value;
            continue;
        }
        // A field that came more than once reads as its values joined.
        if (!joined_) joined_ = std::make_unique<std::array<NSString, kFieldCount>>();
        fields_[which] = &((*joined_)[which] = headers_->objectForKey(name));
    }
}

bool NXHTTPResponse::isCompressed() const
{
    const NSString& enc = field(Field::ContentEncoding);
    return !enc.isNil() && enc.str().find("gzip") != std::string::npos;
}

std::optional<NSData> NXHTTPResponse::data() const
{
    if (!rawData_) return std::nullopt;
    // With a limit of 1000 the cap passed is 1001, so a body of exactly 1000 bytes stays below it.
    // A maxSize_ of 0 means no limit was set, and the general cap applies.
    if (isCompressed())
        return nxhttp::uncompressZippedData(*rawData_, maxSize_ ? maxSize_ + 1 : nxhttp::kMaxInflatedSize);
    return rawData_;
}

NSString NXHTTPResponse::string() const
{
    auto body = data();
    if (!body) return NSString();
    return NSString::stringWithData(*body, encoding_);
}

void NXHTTPResponse::expect(unsigned long long maxSize, NSStringEncoding defaultEncoding)
{
    maxSize_ = maxSize;
    defaultEncoding_ = defaultEncoding;
}

void NXHTTPResponse::begin(bool bodyInMemory)
{
    totalBytesRead_ = 0;
    contentLength_ = 0;
    setHeaders(nullptr);
    if (bodyInMemory) rawData_ = NSData();
}

void NXHTTPResponse::readHead(const CFHTTPMessageRef& message)
{
    // This pointer shares ownership of the whole message while pointing at its headers, which
    // avoids a copy and keeps them alive.
    setHeaders(std::shared_ptr<const CFHTTPHeaderFields>(message, &message->headers));
    statusCode_ = static_cast<int>(CFHTTPMessageGetResponseStatusCode(message));
    statusMessage_ = CFHTTPMessageCopyResponseStatusLine(message);
}

void NXHTTPResponse::learnFromHead(const std::shared_ptr<NSURL>& url)
{
    learnEncoding();
    // A head that sets none spares the look for them.
    if (setsCookies_) cookies_ = NSHTTPCookie::cookiesWithResponseHeaderFields(*headers_, url);
    else cookies_.clear();
}

// Returns false once the total passes the limit. With a limit of 1000, reads of 600 and 400 pass,
// and one more byte fails.
bool NXHTTPResponse::countBytesRead(unsigned long long count)
{
    totalBytesRead_ += count;
    return !maxSize_ || totalBytesRead_ <= maxSize_;
}

void NXHTTPResponse::appendBody(std::span<const uint8_t> bytes)
{
    if (!rawData_) rawData_ = NSData();
    rawData_->insert(rawData_->end(), bytes.begin(), bytes.end());
}

void NXHTTPResponse::setFromCache(bool served)
{
    fromCache_ = served;
    // A response served from the cache reports 200 whatever status was read before; passing false
    // leaves the status alone.
    if (served) statusCode_ = 200;
}

void NXHTTPResponse::takeStored(const CFHTTPHeaderFields& headers, const NSData& body, bool bodyInMemory,
                                const std::shared_ptr<NSURL>& url)
{
    setHeaders(std::make_shared<const CFHTTPHeaderFields>(headers));
    if (bodyInMemory) rawData_ = body;
    // The length is that of the body as stored (decoded), not the one the
    // server once sent.
    contentLength_ = body.size();
    totalBytesRead_ = body.size();
    learnFromHead(url);
}

void NXHTTPResponse::learnEncoding()
{
    // The default stays when the type is missing, names no charset or names one that isn't mapped.
    NSStringEncoding enc = defaultEncoding_;
    const NSString& type = field(Field::ContentType);
    if (!type.isNil())
        if (auto parsed = encodingFromContentType(type)) enc = *parsed;
    encoding_ = enc;
}

std::optional<unsigned long long> NXHTTPResponse::parseContentLength(const NSString& text)
{
    std::string_view v = text.view();
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    if (text.isNil() || v.empty()) return std::nullopt;
    unsigned long long n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole text must be one number that fits: " 42 " gives 42, while "12abc", "-1" and an
    // overflowing value give none.
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return n;
}

std::optional<NSStringEncoding> NXHTTPResponse::encodingFromContentType(const NSString& contentType)
{
    const std::string& t = contentType.str();
    size_t at = t.find("charset=");
    // 8 is the length of "charset=". In "text/html; charset=utf-8" it is found at 11, so the name
    // starts at 19 and runs to the next semicolon or the end.
    if (at == std::string::npos || at == 0 || at + 8 >= t.size()) return std::nullopt;
    std::string name = t.substr(at + 8, t.find(';', at) == std::string::npos ? std::string::npos : t.find(';', at) - at - 8);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    UErrorCode err = U_ZERO_ERROR;
    // ICU resolves aliases and ignores case, so "latin1" arrives below as "ISO-8859-1".
    const char* canonical = ucnv_getCanonicalName(name.c_str(), "IANA", &err);
    if (U_FAILURE(err) || !canonical) return std::nullopt;
    std::string c = canonical;
    if (c == "UTF-8") return NSUTF8StringEncoding;
    if (c == "ISO-8859-1") return NSISOLatin1StringEncoding;
    if (c == "US-ASCII") return NSASCIIStringEncoding;
    if (c == "UTF-16") return NSUTF16StringEncoding;
    return std::nullopt;
}

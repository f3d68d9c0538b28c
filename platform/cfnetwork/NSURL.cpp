/*
 * Turns text into NSURL objects through libcurl's URL parser. Both URLWithString forms load a
 * short-lived UrlHandle and hand it to fromHandle, which reads the parts back as text. A part
 * libcurl does not report becomes nil, so absent and present stay apart. The finished NSURL keeps
 * no libcurl handle.
 */
#include "platform/cfnetwork/NSURL.h"

#include "platform/cfnetwork/detail/Curl.h"

using nxcurl::curl;

namespace {

// Owns one parser handle for a scope. h can be null, so callers test it first; a copy would free
// the handle twice, so pass it by reference.
struct UrlHandle {
    CURLU* h = curl().url();
    ~UrlHandle() { curl().url_cleanup(h); }
    NSString part(CURLUPart what, unsigned flags = 0) const
    {
        char* out = nullptr;
        if (curl().url_get(h, what, &out, flags) != CURLUE_OK || !out) return NSString();
        NSString s(out);
        curl().free(out);
        return s;
    }
};

std::shared_ptr<NSURL> fromHandle(const UrlHandle& u)
{
    NSString absolute = u.part(CURLUPART_URL);
    if (absolute.isNil()) return nullptr;
    NSString port = u.part(CURLUPART_PORT);
    return std::make_shared<NSURL>(absolute, u.part(CURLUPART_SCHEME), u.part(CURLUPART_HOST),
                                   port.isNil() ? 0 : port.integerValue(), u.part(CURLUPART_PATH), u.part(CURLUPART_QUERY),
                                   u.part(CURLUPART_USER, CURLU_URLDECODE), u.part(CURLUPART_PASSWORD, CURLU_URLDECODE));
}

// Accepts schemes libcurl cannot transfer, and percent-encodes what needs it, so a space in a path
// becomes "%20".
constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;

}  // namespace

std::shared_ptr<NSURL> NSURL::URLWithString(const NSString& text)
{
    if (text.isNil() || text.str().empty()) return nullptr;
    UrlHandle u;
    if (!u.h || curl().url_set(u.h, CURLUPART_URL, text.UTF8String(), kParseFlags) != CURLUE_OK) return nullptr;
    return fromHandle(u);
}

std::shared_ptr<NSURL> NSURL::URLWithString(const NSString& text, const std::shared_ptr<NSURL>& base)
{
    if (!base) return URLWithString(text);
    if (text.isNil()) return nullptr;
    UrlHandle u;
    if (!u.h || curl().url_set(u.h, CURLUPART_URL, base->absoluteString().UTF8String(), kParseFlags) != CURLUE_OK)
        return nullptr;
    // Setting a relative reference on a handle holding a URL resolves it.
    if (curl().url_set(u.h, CURLUPART_URL, text.UTF8String(), kParseFlags) != CURLUE_OK) return nullptr;
    return fromHandle(u);
}

NSString NSURL::percentDecoded(const NSString& text)
{
    if (text.isNil()) return text;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const std::string& in = text.str();
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        // Both digits must exist before they are read: a "%4" at the end of the text is copied as
        // it stands.
        int high = in[i] == '%' && i + 2 < in.size() ? hex(in[i + 1]) : -1;
        int low = high >= 0 ? hex(in[i + 2]) : -1;
        if (low < 0) {
            out += in[i];  // a stray "%" stands for itself
            continue;
        }
        // "%2F" gives 2 * 16 + 15 = 47, which is "/". Decoded bytes are not scanned again, so
        // "%2541" becomes "%41".
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return NSString(std::move(out));
}

NSString NSURL::absoluteStringWithoutCredentials() const
{
    if (user_.isNil() && password_.isNil()) return absolute_;
    UrlHandle u;
    if (!u.h || curl().url_set(u.h, CURLUPART_URL, absolute_.UTF8String(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return absolute_;
    curl().url_set(u.h, CURLUPART_USER, nullptr, 0);
    curl().url_set(u.h, CURLUPART_PASSWORD, nullptr, 0);
    NSString stripped = u.part(CURLUPART_URL);
    return stripped.isNil() ? absolute_ : stripped;
}

NSString NSURL::hostForURLString(const NSString& host)
{
    // A colon is the only sign of IPv6 looked for, so pass the host without its port.
    if (host.isNil() || host.str().find(':') == std::string::npos || host.str().front() == '[') return host;
    return NSString("[" + host.str() + "]");
}

/*
 * Decides from an answer's status and Location whether and how a request goes on, and counts its
 * hops against a fixed limit.
 */
#include "http/NXHTTPRedirects.h"

namespace {

constexpr int kMaxRedirects = 5;

}  // namespace

std::optional<NXHTTPRedirects::Hop> NXHTTPRedirects::hopFor(int status, const NSString& location,
                                                            const std::shared_ptr<NSURL>& from) const
{
    // 308 is the permanent 307: it keeps the method and the body as 307 does.
    if (!shouldRedirect_ || location.isNil() ||
        !(status == 301 || status == 302 || status == 303 || status == 307 || status == 308))
        return std::nullopt;
    return Hop{NSURL::URLWithString(location, from), status == 307 || status == 308 || (rfc2616_ && status != 303)};
}

bool NXHTTPRedirects::sameOrigin(const NSURL& a, const NSURL& b)
{
    // An https URL without a port thus matches one naming 443.
    auto port = [](const NSURL& u) { return u.port() ? u.port() : (u.scheme().lowercaseString() == "https" ? 443 : 80); };
    return a.scheme().lowercaseString() == b.scheme().lowercaseString() &&
           a.host().lowercaseString() == b.host().lowercaseString() && port(a) == port(b);
}

bool NXHTTPRedirects::countHop()
{
    pending_ = false;
    // Counted before comparing: the fifth hop gives 5 and passes, the sixth gives 6 and is
    // refused, with nothing left pending either way.
    return ++count_ <= kMaxRedirects;
}

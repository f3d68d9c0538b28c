/*
 * Joins a request's cookies into one Cookie header and files those its answers set, with the
 * shared cookie storage carrying them from one request to the next.
 */
#include "http/NXHTTPCookiePolicy.h"

#include "http/NXHTTPSession.h"

NSString NXHTTPCookiePolicy::cookieHeaderFor(const std::shared_ptr<NSURL>& url, const NXHTTPCookiePolicy* main)
{
    if (usePersistence_)
        for (const auto& c : NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookiesForURL(url)) requestCookies_.push_back(c);
    // With a main request given, its list alone is sent; the store's cookies just added here are
    // not.
    const auto& cookies = main ? main->requestCookies_ : requestCookies_;
    if (cookies.empty()) return NSString();
    std::string header;
    for (const auto& c : cookies) {
        if (!header.empty()) header += "; ";
        // Cookies a=1 and b=2 give "a=1; b=2".
        header += c->name().str() + "=" + c->value().str();
    }
    return NSString(header);
}

void NXHTTPCookiePolicy::keepResponseCookies(const std::vector<std::shared_ptr<NSHTTPCookie>>& cookies,
                                             const std::shared_ptr<NSURL>& url) const
{
    if (!usePersistence_ || cookies.empty()) return;
    NSHTTPCookieStorage::sharedHTTPCookieStorage()->setCookies(cookies, url);
    for (const auto& c : cookies) NXHTTPSession::addSessionCookie(c);
}

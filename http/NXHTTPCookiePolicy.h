#pragma once
// A request's cookies: the ones it sends (those its caller gives, and, while
// it uses cookie persistence, those the shared store holds for its URL,
// rebuilt for every hop) and whether the cookies its answers set go into
// the shared store and the session's list. A request reaches it through
// cookies(); what an answer set is its response's (NXHTTPResponse::cookies).

#include <memory>
#include <vector>

#include "platform/cfnetwork/NSHTTPCookie.h"
#include "platform/cfnetwork/NSURL.h"

class NXHTTPCookiePolicy {
public:
    bool useCookiePersistence() const { return usePersistence_; }
    void setUseCookiePersistence(bool v) { usePersistence_ = v; }
    // The cookies the request sends; the store's for its URL are added as
    // the request builds its headers.
    const std::vector<std::shared_ptr<NSHTTPCookie>>& requestCookies() const { return requestCookies_; }
    void setRequestCookies(std::vector<std::shared_ptr<NSHTTPCookie>> c) { requestCookies_ = std::move(c); }

protected:
    // ---- As the request is sent and answered ------------------------------------
    // Only the request and its transfer take these (NXHTTPTransfer::Cookies);
    // callers reach the part itself.
    // The Cookie header for a request to `url` (nil when there is nothing to
    // send), after taking in the store's cookies for it. A HEAD request made
    // for another sends that one's cookies (`main`).
    NSString cookieHeaderFor(const std::shared_ptr<NSURL>& url, const NXHTTPCookiePolicy* main);
    // Keeps what an answer from `url` set, in the shared store and the
    // session's list, while the request uses cookie persistence.
    void keepResponseCookies(const std::vector<std::shared_ptr<NSHTTPCookie>>& cookies, const std::shared_ptr<NSURL>& url) const;

private:
    bool usePersistence_ = true;
    std::vector<std::shared_ptr<NSHTTPCookie>> requestCookies_;
};

#pragma once
// How a request follows redirects. 301, 302 and 303 go on as GET without a
// body (a HEAD stays HEAD), unless shouldUseRFC2616RedirectBehaviour keeps
// the method and body for 301 and 302 as RFC 2616 reads them; 307 and 308
// always keep them. A request makes at most five hops: the next fails it with
// NXTooMuchRedirectionErrorType.

#include <memory>
#include <optional>

#include "platform/cfnetwork/NSURL.h"

class NXHTTPRedirects {
public:
    bool shouldRedirect() const { return shouldRedirect_; }
    void setShouldRedirect(bool v) { shouldRedirect_ = v; }
    bool shouldUseRFC2616RedirectBehaviour() const { return rfc2616_; }
    void setShouldUseRFC2616RedirectBehaviour(bool v) { rfc2616_ = v; }
    // Hops made so far.
    int redirectCount() const { return count_; }

    // Where an answer sends a request made to `from`: the next hop's URL (none
    // when its Location cannot be read as one: the answer is then neither
    // followed nor taken as the body) and whether the request keeps its method
    // and body there. None when the answer is no redirect, or redirects are off.
    struct Hop {
        std::shared_ptr<NSURL> url;
        bool keepsRequest = false;
    };
    std::optional<Hop> hopFor(int status, const NSString& location, const std::shared_ptr<NSURL>& from) const;

    // Whether a hop keeps to the origin (scheme, host and port, a port left
    // out being the scheme's): one that does not leaves behind the
    // credentials meant for the first server.
    static bool sameOrigin(const NSURL& a, const NSURL& b);

    // Whether an answer read asked for a hop that is made once its body is done.
    bool hopPending() const { return pending_; }

protected:
    // ---- As the transfer follows them -------------------------------------------
    // Only the transfer takes these (NXHTTPTransfer::Redirects); callers reach
    // the part itself.
    void awaitHop() { pending_ = true; }
    // Counts the pending hop as it is made; NO when it is one too many.
    bool countHop();

private:
    bool shouldRedirect_ = true;
    bool rfc2616_ = false;
    // A redirect read from the answer, followed once its body is done.
    bool pending_ = false;
    int count_ = 0;
};

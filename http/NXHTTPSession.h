#pragma once
// What the engine remembers across requests for the length of the process's
// session: the cookies responses set (so that clearing the session can
// withdraw them from the shared cookie storage) and the session credential
// stores, credentials that worked once and are reused by later requests to
// the same place. Clearing the session also wipes the default cache's
// session store.

#include <memory>
#include <optional>
#include <vector>

#include "platform/cfnetwork/CFHTTPAuthentication.h"
#include "platform/cfnetwork/NSHTTPCookie.h"
#include "platform/cfnetwork/NSURL.h"

// One entry of a session credential store: credentials that worked once.
struct NXSessionCredentials {
    CFHTTPAuthenticationRef authentication;  // none for Basic credentials sent before any challenge
    CFHTTPCredentials credentials;
    std::shared_ptr<NSURL> url;  // server entries: the request that applied them
    NSString host;               // proxy entries: the proxy
    int port = 0;
    NSString authenticationScheme;
    NSString authenticationRealm;  // nil when the challenge named none
};
using NXSessionCredentialsRef = std::shared_ptr<const NXSessionCredentials>;

class NXHTTPSession {
public:
    NXHTTPSession() = delete;

    static std::vector<std::shared_ptr<NSHTTPCookie>> sessionCookies();
    // Replaces the list; the cookies of the old list leave the shared storage.
    static void setSessionCookies(std::vector<std::shared_ptr<NSHTTPCookie>> cookies);
    // Adds a cookie, replacing one with the same domain, path and name.
    static void addSessionCookie(const std::shared_ptr<NSHTTPCookie>& cookie);
    // Forgets the session's cookies and server credentials.
    static void clearSession();

    static std::vector<NXSessionCredentialsRef> sessionCredentialsStore();
    static std::vector<NXSessionCredentialsRef> sessionProxyCredentialsStore();
    // Replaces an entry holding the same credentials object, else appends.
    static void storeAuthenticationCredentialsInSessionStore(NXSessionCredentialsRef entry);
    static void storeProxyAuthenticationCredentialsInSessionStore(NXSessionCredentialsRef entry);
    // Removes the first entry holding this very credentials object.
    static void removeAuthenticationCredentialsFromSessionStore(const CFHTTPCredentials& credentials);
    static void removeProxyAuthenticationCredentialsFromSessionStore(const CFHTTPCredentials& credentials);
    // The server entry for a request to `url`: the one for the exact URL, else
    // one for the same host, port and scheme. After a challenge (`challengeRealm`
    // given) the realm must agree as well when the entry knows one.
    static NXSessionCredentialsRef findAuthenticationCredentials(const std::shared_ptr<NSURL>& url,
                                                                 const std::optional<NSString>& challengeRealm);
    static NXSessionCredentialsRef findProxyAuthenticationCredentials(const NSString& host, int port);
};

#include "http/NXHTTPSession.h"

#include <algorithm>
#include <mutex>

#include "http/NXDownloadCache.h"
#include "http/NXHTTPCachePolicy.h"
#include "http/NXHTTPRequest.h"

namespace {

std::recursive_mutex gCookieStoreLock;
std::vector<std::shared_ptr<NSHTTPCookie>> gSessionCookies;

std::recursive_mutex gCredentialStoreLock;
std::vector<NXSessionCredentialsRef> gServerCredentials;
std::vector<NXSessionCredentialsRef> gProxyCredentials;

void removeFrom(std::vector<NXSessionCredentialsRef>& store, const CFHTTPCredentials& credentials)
{
    std::lock_guard guard(gCredentialStoreLock);
    auto it = std::find_if(store.begin(), store.end(), [&](const auto& e) { return e->credentials == credentials; });
    if (it != store.end()) store.erase(it);
}

void storeIn(std::vector<NXSessionCredentialsRef>& store, NXSessionCredentialsRef entry)
{
    if (!entry) return;
    std::lock_guard guard(gCredentialStoreLock);
    removeFrom(store, entry->credentials);
    store.push_back(std::move(entry));
}

bool samePort(const NSURL& a, const NSURL& b) { return a.port() == b.port(); }

}  // namespace

std::vector<std::shared_ptr<NSHTTPCookie>> NXHTTPSession::sessionCookies()
{
    std::lock_guard guard(gCookieStoreLock);
    return gSessionCookies;
}

void NXHTTPSession::setSessionCookies(std::vector<std::shared_ptr<NSHTTPCookie>> cookies)
{
    std::lock_guard guard(gCookieStoreLock);
    auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    for (const auto& c : gSessionCookies) storage->deleteCookie(c);
    gSessionCookies = std::move(cookies);
}

void NXHTTPSession::addSessionCookie(const std::shared_ptr<NSHTTPCookie>& cookie)
{
    std::lock_guard guard(gCookieStoreLock);
    auto same = std::find_if(gSessionCookies.begin(), gSessionCookies.end(), [&](const auto& c) {
        return c->domain() == cookie->domain() && c->path() == cookie->path() && c->name() == cookie->name();
    });
    if (same != gSessionCookies.end()) gSessionCookies.erase(same);
    gSessionCookies.push_back(cookie);
}

// Proxy credentials survive: the proxy belongs to the network, not to the session.
void NXHTTPSession::clearSession()
{
    {
        std::lock_guard guard(gCredentialStoreLock);
        gServerCredentials.clear();
    }
    setSessionCookies({});
    if (auto cache = NXHTTPCachePolicy::defaultCache()) cache->clearCachedResponsesForStoragePolicy(NXCacheStorageSession);
}

std::vector<NXSessionCredentialsRef> NXHTTPSession::sessionCredentialsStore()
{
    std::lock_guard guard(gCredentialStoreLock);
    return gServerCredentials;
}

std::vector<NXSessionCredentialsRef> NXHTTPSession::sessionProxyCredentialsStore()
{
    std::lock_guard guard(gCredentialStoreLock);
    return gProxyCredentials;
}

void NXHTTPSession::storeAuthenticationCredentialsInSessionStore(NXSessionCredentialsRef entry)
{
    storeIn(gServerCredentials, std::move(entry));
}

void NXHTTPSession::storeProxyAuthenticationCredentialsInSessionStore(NXSessionCredentialsRef entry)
{
    storeIn(gProxyCredentials, std::move(entry));
}

void NXHTTPSession::removeAuthenticationCredentialsFromSessionStore(const CFHTTPCredentials& credentials)
{
    removeFrom(gServerCredentials, credentials);
}

void NXHTTPSession::removeProxyAuthenticationCredentialsFromSessionStore(const CFHTTPCredentials& credentials)
{
    removeFrom(gProxyCredentials, credentials);
}

NXSessionCredentialsRef NXHTTPSession::findAuthenticationCredentials(const std::shared_ptr<NSURL>& url,
                                                                     const std::optional<NSString>& challengeRealm)
{
    std::lock_guard guard(gCredentialStoreLock);
    if (!url) return nullptr;
    auto realmAgrees = [&](const NXSessionCredentials& e) {
        return !challengeRealm || e.authenticationRealm.isNil() || e.authenticationRealm == *challengeRealm;
    };
    for (const auto& e : gServerCredentials)
        if (e->url && *e->url == *url && realmAgrees(*e)) return e;
    for (const auto& e : gServerCredentials)
        if (e->url && e->url->host() == url->host() && samePort(*e->url, *url) && e->url->scheme() == url->scheme() &&
            realmAgrees(*e))
            return e;
    return nullptr;
}

NXSessionCredentialsRef NXHTTPSession::findProxyAuthenticationCredentials(const NSString& host, int port)
{
    std::lock_guard guard(gCredentialStoreLock);
    for (const auto& e : gProxyCredentials)
        if (e->host == host && e->port == port) return e;
    return nullptr;
}

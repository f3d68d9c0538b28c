/*
 * Keeps process-wide lists of cookies and credentials that outlive single requests and may be used
 * from several threads. The cookie list has one lock; the server and proxy credential stores share
 * another. Storing and removing go through the same two helpers for either store, and a lookup
 * scans its store in order, returning the first match. Getters hand out copies of the lists, so a
 * caller can walk one without a lock while the store changes.
 */
#include "http/NXHTTPSession.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "http/NXDownloadCache.h"
#include "http/NXHTTPCachePolicy.h"
#include "http/NXHTTPRequest.h"

namespace {

std::recursive_mutex gCookieStoreLock;
std::vector<std::shared_ptr<NSHTTPCookie>> gSessionCookies;

// A credential store and whether it holds any entry: every request looks in
// both stores, most often empty, and an empty one is seen without the lock.
struct CredentialStore {
    std::vector<NXSessionCredentialsRef> entries;
    // Written under the lock but read without it, hence atomic. A stale true costs only a scan of
    // an empty list.
    std::atomic<bool> held{false};

    // With gCredentialStoreLock held, after each change.
    void noteEntries() { held.store(!entries.empty(), std::memory_order_release); }
};

// Has to be recursive: storeIn holds it while calling removeFrom, which takes it again.
std::recursive_mutex gCredentialStoreLock;
CredentialStore gServerCredentials;
CredentialStore gProxyCredentials;

void removeFrom(CredentialStore& store, const CFHTTPCredentials& credentials)
{
    std::lock_guard guard(gCredentialStoreLock);
    auto& entries = store.entries;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->credentials == credentials; });
    if (it != entries.end()) entries.erase(it);
    store.noteEntries();
}

// A null entry leaves the store as it was.
void storeIn(CredentialStore& store, NXSessionCredentialsRef entry)
{
    if (!entry) return;
    std::lock_guard guard(gCredentialStoreLock);
    // Removing first keeps one entry per credentials object and puts the renewed one last: storing
    // A again in {A, B} gives {B, A}, so B is now met first.
    removeFrom(store, entry->credentials);
    store.entries.push_back(std::move(entry));
    store.noteEntries();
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
    // Deletes every old cookie from the shared storage, even one that is also in the new list; the
    // new cookies are not added to the storage here.
    for (const auto& c : gSessionCookies) storage->deleteCookie(c);
    gSessionCookies = std::move(cookies);
}

void NXHTTPSession::addSessionCookie(const std::shared_ptr<NSHTTPCookie>& cookie)
{
    std::lock_guard guard(gCookieStoreLock);
    auto same = std::find_if(gSessionCookies.begin(), gSessionCookies.end(), [&](const auto& c) {
        return c->domain() == cookie->domain() && c->path() == cookie->path() && c->name() == cookie->name();
    });
    // Only the list changes here, not the shared storage. A cookie differing only in value counts
    // as the same one.
    if (same != gSessionCookies.end()) gSessionCookies.erase(same);
    gSessionCookies.push_back(cookie);
}

// Proxy credentials survive: the proxy belongs to the network, not to the session.
void NXHTTPSession::clearSession()
{
    {
        // The inner scope releases this lock before the cookie lock is taken, so the two are never
        // held together here.
        std::lock_guard guard(gCredentialStoreLock);
        gServerCredentials.entries.clear();
        gServerCredentials.noteEntries();
    }
    setSessionCookies({});
    if (auto cache = NXHTTPCachePolicy::defaultCache()) cache->clearCachedResponsesForStoragePolicy(NXCacheStorageSession);
}

std::vector<NXSessionCredentialsRef> NXHTTPSession::sessionCredentialsStore()
{
    std::lock_guard guard(gCredentialStoreLock);
    return gServerCredentials.entries;
}

std::vector<NXSessionCredentialsRef> NXHTTPSession::sessionProxyCredentialsStore()
{
    std::lock_guard guard(gCredentialStoreLock);
    return gProxyCredentials.entries;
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
    if (!url || !gServerCredentials.held.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard guard(gCredentialStoreLock);
    auto realmAgrees = [&](const NXSessionCredentials& e) {
        // Without a challenge any realm will do; with one for "a", an entry for "a" or with no
        // realm passes, one for "b" does not.
        return !challengeRealm || e.authenticationRealm.isNil() || e.authenticationRealm == *challengeRealm;
    };
    // The exact URL gets its own pass so that it wins over an earlier entry for the same host.
    // With entries for /a and then /b on one server, a request for /b gets the second, one for /c
    // the first.
    for (const auto& e : gServerCredentials.entries)
        if (e->url && *e->url == *url && realmAgrees(*e)) return e;
    for (const auto& e : gServerCredentials.entries)
        if (e->url && e->url->host() == url->host() && samePort(*e->url, *url) && e->url->scheme() == url->scheme() &&
            realmAgrees(*e))
            return e;
    return nullptr;
}

NXSessionCredentialsRef NXHTTPSession::findProxyAuthenticationCredentials(const NSString& host, int port)
{
    if (!gProxyCredentials.held.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard guard(gCredentialStoreLock);
    // Host and port must both match, and no realm is compared; of several entries for one proxy,
    // the one stored earliest is returned.
    for (const auto& e : gProxyCredentials.entries)
        if (e->host == host && e->port == port) return e;
    return nullptr;
}

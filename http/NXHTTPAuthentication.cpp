// Answering a server's (401) or a proxy's (407) challenge: the authentication
// object, credentials from the request, its URL, the session store and the
// credential store, the delegate who supplies them, retries and their limits;
// credentials sent before a challenge; the authentication dialog.

#include "http/NXHTTPAuthentication.h"

#include "http/NXHTTPRequest.h"
#include "http/NXHTTPSession.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSThread.h"

namespace {

// Held while a request looks for credentials after a challenge or hands
// itself to a delegate, so requests that wait for it find in the session
// store what the first one obtained.
std::recursive_mutex gAuthenticationPromptLock;

// Credentials the server already had are sent once more at most (NTLM needs
// that to finish its exchange, Digest for a stale nonce), and no request applies
// credentials more often than this: a wrong password ends in an authentication
// failure however often a delegate supplies it again.
constexpr int kMaxCredentialApplications = 5;

void failAuthentication(NXHTTPRequest& request)
{
    request.failWithError(NXHTTPRequest::errorWithCode(NXAuthenticationErrorType, "Authentication needed"));
}

std::shared_ptr<NSURLCredentialStorage> store() { return NSURLCredentialStorage::sharedCredentialStorage(); }

NSString credential(const CFHTTPCredentials& c, const NSString& key)
{
    if (!c) return NSString();
    auto it = c->find(key);
    return it == c->end() ? NSString() : it->second;
}

std::mutex gPresenterLock;
NXHTTPAuthentication::DialogPresenter gPresenter;

NXHTTPAuthentication::DialogPresenter dialogPresenter()
{
    std::lock_guard<std::mutex> lock(gPresenterLock);
    return gPresenter;
}

}  // namespace

// ---- Settings ------------------------------------------------------------------------

void NXHTTPAuthentication::copySettingsTo(NXHTTPAuthentication& c) const
{
    c.username_ = username_;
    c.password_ = password_;
    c.domain_ = domain_;
    c.proxyUsername_ = proxyUsername_;
    c.proxyPassword_ = proxyPassword_;
    c.proxyDomain_ = proxyDomain_;
    c.useKeychainPersistence_ = useKeychainPersistence_;
    c.useSessionPersistence_ = useSessionPersistence_;
    c.shouldPresentCredentialsBeforeChallenge_ = shouldPresentCredentialsBeforeChallenge_;
    c.shouldPresentAuthenticationDialog_ = shouldPresentAuthenticationDialog_.load();
    c.shouldPresentProxyAuthenticationDialog_ = shouldPresentProxyAuthenticationDialog_.load();
}

void NXHTTPAuthentication::forgetServer()
{
    server_ = Side();
    username_ = NSString();
    password_ = NSString();
    domain_ = NSString();
}

// ---- The platform credential store ---------------------------------------------------

void NXHTTPAuthentication::saveCredentials(const std::shared_ptr<NSURLCredential>& credential, const NSString& host, int port,
                                           const NSString& protocol, const NSString& realm)
{
    store()->setDefaultCredential(credential, *NSURLProtectionSpace::initWithHost(host, port, protocol, realm,
                                                                                  NSURLAuthenticationMethodDefault));
}

void NXHTTPAuthentication::saveCredentialsForProxy(const std::shared_ptr<NSURLCredential>& credential, const NSString& host,
                                                   int port, const NSString& realm)
{
    store()->setDefaultCredential(credential, *NSURLProtectionSpace::initWithProxyHost(host, port, NSURLProtectionSpaceHTTPProxy,
                                                                                       realm, NSURLAuthenticationMethodDefault));
}

std::shared_ptr<NSURLCredential> NXHTTPAuthentication::savedCredentialsForHost(const NSString& host, int port,
                                                                               const NSString& protocol, const NSString& realm)
{
    return store()->defaultCredentialForProtectionSpace(
        *NSURLProtectionSpace::initWithHost(host, port, protocol, realm, NSURLAuthenticationMethodDefault));
}

std::shared_ptr<NSURLCredential> NXHTTPAuthentication::savedCredentialsForProxy(const NSString& host, int port,
                                                                                const NSString& realm)
{
    return store()->defaultCredentialForProtectionSpace(*NSURLProtectionSpace::initWithProxyHost(
        host, port, NSURLProtectionSpaceHTTPProxy, realm, NSURLAuthenticationMethodDefault));
}

void NXHTTPAuthentication::removeCredentialsForHost(const NSString& host, int port, const NSString& protocol,
                                                    const NSString& realm)
{
    auto space = NSURLProtectionSpace::initWithHost(host, port, protocol, realm, NSURLAuthenticationMethodDefault);
    store()->removeCredential(store()->defaultCredentialForProtectionSpace(*space), *space);
}

void NXHTTPAuthentication::removeCredentialsForProxy(const NSString& host, int port, const NSString& realm)
{
    auto space = NSURLProtectionSpace::initWithProxyHost(host, port, NSURLProtectionSpaceHTTPProxy, realm,
                                                         NSURLAuthenticationMethodDefault);
    store()->removeCredential(store()->defaultCredentialForProtectionSpace(*space), *space);
}

void NXHTTPAuthentication::saveCredentialsToKeychain(const NXHTTPRequest& r, bool proxy, const CFHTTPCredentials& c) const
{
    NSString user = credential(c, kCFHTTPAuthenticationUsername), password = credential(c, kCFHTTPAuthenticationPassword);
    if (user.isNil() || password.isNil()) return;
    auto saved = NSURLCredential::credentialWithUser(user, password, NSURLCredentialPersistencePermanent);
    if (proxy) saveCredentialsForProxy(saved, r.proxyHost(), r.proxyPort(), proxy_.realm);
    else saveCredentials(saved, r.url()->host(), static_cast<int>(r.url()->port()), r.url()->scheme(), server_.realm);
}

// ---- Credentials before a challenge ----------------------------------------------------

// Before a response any realm will do; after a challenge, the challenge's.
NXSessionCredentialsRef NXHTTPAuthentication::sessionCredentials(const NXHTTPRequest& r, bool proxy) const
{
    if (proxy) return NXHTTPSession::findProxyAuthenticationCredentials(r.proxyHost(), r.proxyPort());
    return NXHTTPSession::findAuthenticationCredentials(
        r.url(), r.response().statusCode() == 0 ? std::nullopt : std::optional<NSString>(server_.realm));
}

void NXHTTPAuthentication::applyAuthorizationHeader(NXHTTPRequest& r)
{
    if (!shouldPresentCredentialsBeforeChallenge_) return;
    auto stored = useSessionPersistence_ ? sessionCredentials(r, false) : nullptr;
    if (!username_.isNil() && !password_.isNil() && domain_.isNil() &&
        (!stored || stored->authenticationScheme == kCFHTTPAuthenticationSchemeBasic))
        r.addBasicAuthenticationHeaderWithUsername(username_, password_);
    if (stored && !r.requestHeaders().contains("Authorization")) {
        if (stored->authentication) {
            if (!CFHTTPMessageApplyCredentialDictionary(r.transfer().message(), stored->authentication, stored->credentials,
                                                        nullptr))
                NXHTTPSession::removeAuthenticationCredentialsFromSessionStore(stored->credentials);
        } else {
            r.addBasicAuthenticationHeaderWithUsername(credential(stored->credentials, kCFHTTPAuthenticationUsername),
                                                       credential(stored->credentials, kCFHTTPAuthenticationPassword));
        }
    }
    if (!useSessionPersistence_) return;
    if (auto proxy = sessionCredentials(r, true))
        if (!CFHTTPMessageApplyCredentialDictionary(r.transfer().message(), proxy->authentication, proxy->credentials, nullptr))
            NXHTTPSession::removeProxyAuthenticationCredentialsFromSessionStore(proxy->credentials);
}

void NXHTTPAuthentication::recordAcceptedCredentials(const NXHTTPRequest& r) const
{
    if (needed_ || server_.authentication || username_.isNil() || password_.isNil() || !useSessionPersistence_) return;
    auto entry = std::make_shared<NXSessionCredentials>();
    entry->credentials = CFHTTPCredentialsCreate(username_, password_);
    entry->url = r.url();
    entry->authenticationScheme = kCFHTTPAuthenticationSchemeBasic;
    NXHTTPSession::storeAuthenticationCredentialsInSessionStore(entry);
}

// ---- Finding and applying credentials --------------------------------------------------

CFHTTPCredentials NXHTTPAuthentication::findCredentials(const NXHTTPRequest& r, bool proxy) const
{
    const Side& s = side(proxy);
    NSString domain = proxy ? proxyDomain_ : domain_;
    bool needsDomain = CFHTTPAuthenticationRequiresAccountDomain(s.authentication);
    if (needsDomain && domain.isNil()) domain = "";
    NSString user, password;
    auto main = r.mainRequest();
    const NXHTTPAuthentication& owner = main ? main->authentication() : *this;
    if (!proxy && r.url()) {
        user = r.url()->user();
        password = r.url()->password();
    }
    if (user.isNil() || password.isNil()) {
        NSString u = proxy ? owner.proxyUsername_ : owner.username_, p = proxy ? owner.proxyPassword_ : owner.password_;
        if (!u.isNil() && !p.isNil()) {
            user = u;
            password = p;
        }
    }
    // The proxy's saved credentials are always consulted; the server's only
    // when the request keeps credentials.
    if ((user.isNil() || password.isNil()) && (proxy || useKeychainPersistence_)) {
        auto saved = proxy ? savedCredentialsForProxy(r.proxyHost(), r.proxyPort(), s.realm)
                           : savedCredentialsForHost(r.url()->host(), static_cast<int>(r.url()->port()), r.url()->scheme(), s.realm);
        if (saved) {
            user = saved->user();
            password = saved->password();
        }
    }
    if (user.isNil() || password.isNil()) return nullptr;
    return CFHTTPCredentialsCreate(user, password, needsDomain ? domain : NSString());
}

bool NXHTTPAuthentication::applyCredentials(NXHTTPRequest& r, bool proxy, const CFHTTPCredentials& credentials)
{
    Side& s = side(proxy);
    ++s.retryCount;
    if (!credentials || !s.authentication || !r.transfer().message()) return false;
    if (!CFHTTPMessageApplyCredentialDictionary(r.transfer().message(), s.authentication, credentials, nullptr)) {
        if (proxy) NXHTTPSession::removeProxyAuthenticationCredentialsFromSessionStore(credentials);
        else NXHTTPSession::removeAuthenticationCredentialsFromSessionStore(credentials);
        return false;
    }
    if (useKeychainPersistence_) saveCredentialsToKeychain(r, proxy, credentials);
    if (useSessionPersistence_) {
        auto entry = std::make_shared<NXSessionCredentials>();
        entry->authentication = s.authentication;
        entry->credentials = credentials;
        entry->authenticationScheme = s.scheme;
        if (proxy) {
            entry->host = r.proxyHost();
            entry->port = r.proxyPort();
            NXHTTPSession::storeProxyAuthenticationCredentialsInSessionStore(entry);
        } else {
            entry->url = r.url();
            entry->authenticationRealm = s.realm;
            NXHTTPSession::storeAuthenticationCredentialsInSessionStore(entry);
        }
    }
    s.credentials = credentials;
    return true;
}

// ---- Answering a challenge -------------------------------------------------------------

void NXHTTPAuthentication::noteChallenge(CFHTTPMessageRef challenge)
{
    challenge_ = std::move(challenge);
    Side& s = side(needed_ == 2);
    if (s.authentication && challenge_) CFHTTPAuthenticationUpdateFromResponse(s.authentication, challenge_);
}

void NXHTTPAuthentication::answerChallenge(NXHTTPRequest& r)
{
    std::lock_guard lock(r.cancelledLock());
    if (r.error() || r.isCancelled()) return;
    const bool proxy = needed_ == 2;
    Side& s = side(proxy);
    const NSString applyFailed =
        proxy ? "Failed to apply proxy credentials to request" : "Failed to apply credentials to request";
    auto failToApply = [&] {
        r.failWithError(NXHTTPRequest::errorWithCode(NXInternalErrorWhileApplyingCredentialsType, applyFailed));
    };

    if (!s.authentication) {
        s.authentication = CFHTTPAuthenticationCreateFromResponse(challenge_);
        if (!s.authentication) {
            r.transfer().cancelLoad();
            r.failWithError(NXHTTPRequest::errorWithCode(NXInternalErrorWhileApplyingCredentialsType,
                                                         "Failed to get authentication object from response headers"));
            return;
        }
        s.scheme = CFHTTPAuthenticationCopyMethod(s.authentication);
    }
    s.realm = CFHTTPAuthenticationRequiresAccountDomain(s.authentication) ? NSString()
                                                                          : CFHTTPAuthenticationCopyRealm(s.authentication);

    CFStreamError why;
    if (CFHTTPAuthenticationIsValid(s.authentication, &why)) {
        r.transfer().cancelLoad();
        if (s.credentials) {
            // The server had these already: once more at most, for every scheme.
            if (s.retryCount > 1) return failAuthentication(r);
            if (applyCredentials(r, proxy, s.credentials)) return r.transfer().startRequest();
            return failToApply();
        }
        std::lock_guard prompt(gAuthenticationPromptLock);
        if (r.error() || r.isCancelled()) return;
        if (s.retryCount >= kMaxCredentialApplications) return failAuthentication(r);
        if (useSessionPersistence_)
            if (auto entry = sessionCredentials(r, proxy); entry && applyCredentials(r, proxy, entry->credentials))
                return r.transfer().startRequest();
        if (auto found = findCredentials(r, proxy)) {
            if (applyCredentials(r, proxy, found)) return r.transfer().startRequest();
            return failToApply();
        }
        if (askDelegateForCredentials(r, proxy) || showAuthenticationDialog(r, proxy)) return;
        return failAuthentication(r);
    }

    // Refused: forget the credentials and start a new exchange with whatever
    // else can supply some.
    s.authentication = nullptr;
    if (why.domain == kCFStreamErrorDomainHTTP &&
        (why.error == kCFStreamErrorHTTPAuthenticationBadUserName || why.error == kCFStreamErrorHTTPAuthenticationBadPassword)) {
        std::lock_guard prompt(gAuthenticationPromptLock);
        if (proxy) NXHTTPSession::removeProxyAuthenticationCredentialsFromSessionStore(s.credentials);
        else NXHTTPSession::removeAuthenticationCredentialsFromSessionStore(s.credentials);
        s.credentials = nullptr;
        if (r.error() || r.isCancelled()) return;
        s.authentication = CFHTTPAuthenticationCreateFromResponse(challenge_);
        if (s.authentication && s.retryCount < kMaxCredentialApplications) {
            if (useSessionPersistence_)
                if (auto entry = sessionCredentials(r, proxy); entry && applyCredentials(r, proxy, entry->credentials)) {
                    r.transfer().cancelLoad();
                    return r.transfer().startRequest();
                }
            r.transfer().forgetActivity();
            if (askDelegateForCredentials(r, proxy) || showAuthenticationDialog(r, proxy)) return;
        }
    }
    r.transfer().cancelLoad();
    failAuthentication(r);
}

// ---- Handing the request to someone who can supply credentials --------------------------

bool NXHTTPAuthentication::askDelegateForCredentials(NXHTTPRequest& r, bool proxy)
{
    auto target = r.delegate();
    if (!target) target = r.queue();
    auto answers = [proxy](NSObject* t) {
        if (proxy) {
            auto* d = dynamic_cast<NXHTTPRequestProxyAuthenticationDelegate*>(t);
            return d && d->answersProxyAuthenticationNeeded();
        }
        auto* d = dynamic_cast<NXHTTPRequestAuthenticationDelegate*>(t);
        return d && d->answersAuthenticationNeeded();
    };
    if (!target || !answers(target.get())) return false;
    waitForCredentials(r);
    auto me = r.self();
    std::weak_ptr<NSObject> weak = target;
    NSThread::performBlockOnMainThread(
        [me, weak, proxy] {
            auto t = weak.lock();
            if (!t) return me->cancelAuthentication();  // nobody is left to answer
            if (proxy)
                dynamic_cast<NXHTTPRequestProxyAuthenticationDelegate*>(t.get())->proxyAuthenticationNeededForRequest(me.get());
            else dynamic_cast<NXHTTPRequestAuthenticationDelegate*>(t.get())->authenticationNeededForRequest(me.get());
        },
        NSThread::isMainThread());
    return true;
}

void NXHTTPAuthentication::setDialogPresenter(DialogPresenter presenter)
{
    std::lock_guard<std::mutex> lock(gPresenterLock);
    gPresenter = presenter;
}

bool NXHTTPAuthentication::showAuthenticationDialog(NXHTTPRequest& r, bool proxy)
{
    if (!(proxy ? shouldPresentProxyAuthenticationDialog_ : shouldPresentAuthenticationDialog_)) return false;
    // Nobody could ever answer (headless, or no dialog at all): fail at once
    // instead of waiting.
    const auto presenter = dialogPresenter();
    if (!presenter.present || !presenter.canPresent || !presenter.canPresent()) return false;
    waitForCredentials(r);
    auto me = r.self();
    NSThread::performBlockOnMainThread([me, present = presenter.present] { present(me); }, NSThread::isMainThread());
    return true;
}

// The request runs on while it waits (so it can still be cancelled); its run
// loop waits on this source until retryUsingSuppliedCredentials or
// cancelAuthentication comes back.
void NXHTTPAuthentication::waitForCredentials(NXHTTPRequest& r)
{
    r.transfer().setComplete(false);
    awaitingCredentials_ = true;
    credentialsWaitStartTime_ = NSClock::monotonic();
    credentialsWait_ = NSRunLoopSource::sourceWithHandler([] {});
    r.transfer().runLoop()->addSource(credentialsWait_, r.runLoopMode());
}

void NXHTTPAuthentication::endCredentialsWait(NXHTTPRequest& r)
{
    awaitingCredentials_ = false;
    const double waited = credentialsWaitStartTime_ > 0 ? NSClock::monotonic() - credentialsWaitStartTime_ : 0;
    credentialsWaitStartTime_ = 0;
    if (credentialsWait_) credentialsWait_->invalidate();
    credentialsWait_.reset();
    // Someone's time to answer is not the transfer's.
    r.transfer().leaveOutWait(waited);
}

bool NXHTTPAuthentication::stillAwaitingCredentials(NXHTTPRequest& r)
{
    std::lock_guard lock(r.cancelledLock());
    if (awaitingCredentials_ && (r.error() || r.isCancelled())) endCredentialsWait(r);
    return awaitingCredentials_;
}

void NXHTTPAuthentication::resume(NXHTTPRequest& r, bool supplied)
{
    auto loop = r.transfer().runLoop();
    if (!loop) return;
    loop->performBlock(
        [me = r.self(), supplied] {
            NXHTTPAuthentication& authentication = me->authentication();
            authentication.endCredentialsWait(*me);
            if (supplied) authentication.answerChallenge(*me);
            else failAuthentication(*me);
        },
        {r.runLoopMode()});
}

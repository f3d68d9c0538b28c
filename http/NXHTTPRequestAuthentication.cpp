// Answering a server's (401) or a proxy's (407) challenge: the authentication
// object, credentials from the request, its URL, the session store and the
// credential store, the delegate who supplies them, retries and their limits;
// credentials sent before a challenge; the authentication dialog; proxies
// from a PAC script.

#include "http/NXHTTPRequest.h"
#include "http/NXHTTPSession.h"
#include "platform/cfnetwork/CFProxySupport.h"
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

std::shared_ptr<NSURLCredentialStorage> store() { return NSURLCredentialStorage::sharedCredentialStorage(); }

// Gives a nil string both for a null dictionary and for a missing key, so callers need a single
// isNil() test before they use the value.
NSString credential(const CFHTTPCredentials& c, const NSString& key)
{
    if (!c) return NSString();
    auto it = c->find(key);
    return it == c->end() ? NSString() : it->second;
}

}  // namespace

// ---- The platform credential store ---------------------------------------------------

void NXHTTPRequest::saveCredentials(const std::shared_ptr<NSURLCredential>& credential, const NSString& host, int port,
                                    const NSString& protocol, const NSString& realm)
{
    // Host, port, protocol, realm and method together form the lookup key. The method is the
    // default one whatever scheme the server uses, and savedCredentialsForHost and
    // removeCredentialsForHost must build the same space, or they miss what was saved here.
    store()->setDefaultCredential(credential, *NSURLProtectionSpace::initWithHost(host, port, protocol, realm,
                                                                                  NSURLAuthenticationMethodDefault));
}

// The proxy counterpart has no protocol argument: the space type is fixed to the HTTP proxy type
// here and in the matching lookup and removal, and proxyType_ plays no part in it.
void NXHTTPRequest::saveCredentialsForProxy(const std::shared_ptr<NSURLCredential>& credential, const NSString& host, int port,
                                            const NSString& realm)
{
    store()->setDefaultCredential(credential, *NSURLProtectionSpace::initWithProxyHost(host, port, NSURLProtectionSpaceHTTPProxy,
                                                                                       realm, NSURLAuthenticationMethodDefault));
}

// Reads the default credential of the space that saveCredentials writes to. findCredentials tests
// the result for null before using it.
std::shared_ptr<NSURLCredential> NXHTTPRequest::savedCredentialsForHost(const NSString& host, int port, const NSString& protocol,
                                                                        const NSString& realm)
{
    return store()->defaultCredentialForProtectionSpace(
        *NSURLProtectionSpace::initWithHost(host, port, protocol, realm, NSURLAuthenticationMethodDefault));
}

std::shared_ptr<NSURLCredential> NXHTTPRequest::savedCredentialsForProxy(const NSString& host, int port, const NSString& realm)
{
    return store()->defaultCredentialForProtectionSpace(*NSURLProtectionSpace::initWithProxyHost(
        host, port, NSURLProtectionSpaceHTTPProxy, realm, NSURLAuthenticationMethodDefault));
}

void NXHTTPRequest::removeCredentialsForHost(const NSString& host, int port, const NSString& protocol, const NSString& realm)
{
    // The store removes a credential by value and space, so the current default is looked up first
    // and then removed from the same space.
    auto space = NSURLProtectionSpace::initWithHost(host, port, protocol, realm, NSURLAuthenticationMethodDefault);
    store()->removeCredential(store()->defaultCredentialForProtectionSpace(*space), *space);
}

void NXHTTPRequest::removeCredentialsForProxy(const NSString& host, int port, const NSString& realm)
{
    auto space = NSURLProtectionSpace::initWithProxyHost(host, port, NSURLProtectionSpaceHTTPProxy, realm,
                                                         NSURLAuthenticationMethodDefault);
    store()->removeCredential(store()->defaultCredentialForProtectionSpace(*space), *space);
}

// Uses the realm of the current challenge as part of the key, so answerChallenge has to set
// side.realm before it applies credentials. An account domain is not saved; findCredentials takes
// it from the request again.
void NXHTTPRequest::saveCredentialsToKeychain(bool proxy, const CFHTTPCredentials& c) const
{
    NSString user = credential(c, kCFHTTPAuthenticationUsername), password = credential(c, kCFHTTPAuthenticationPassword);
    // A pair with either half missing is not stored, since findCredentials could not use it later.
    if (user.isNil() || password.isNil()) return;
    auto saved = NSURLCredential::credentialWithUser(user, password, NSURLCredentialPersistencePermanent);
    if (proxy) saveCredentialsForProxy(saved, proxyHost_, proxyPort_, proxyAuth_.realm);
    else saveCredentials(saved, url_->host(), static_cast<int>(url_->port()), url_->scheme(), serverAuth_.realm);
}

// ---- Credentials before a challenge ----------------------------------------------------

// Before a response any realm will do; after a challenge, the challenge's.
NXSessionCredentialsRef NXHTTPRequest::sessionCredentials(bool proxy) const
{
    // Proxy entries are found by host and port alone, so the rule about realms concerns the server
    // side.
    if (proxy) return NXHTTPSession::findProxyAuthenticationCredentials(proxyHost_, proxyPort_);
    return NXHTTPSession::findAuthenticationCredentials(
        url_, response_.statusCode_ == 0 ? std::nullopt : std::optional<NSString>(serverAuth_.realm));
}

// Works in two places: Basic credentials go into requestHeaders_, while an entry with an
// authentication object is applied straight to request_, which must therefore exist by now.
void NXHTTPRequest::applyAuthorizationHeader()
{
    if (!shouldPresentCredentialsBeforeChallenge_) return;
    // The session entry is fetched first because its scheme decides whether the request's own name
    // and password may go out as Basic. With a stored Digest entry, for example, they are held
    // back and the stored entry is used below. A domain also rules Basic out.
    auto stored = useSessionPersistence_ ? sessionCredentials(false) : nullptr;
    if (!username_.isNil() && !password_.isNil() && domain_.isNil() &&
        (!stored || stored->authenticationScheme == kCFHTTPAuthenticationSchemeBasic))
        addBasicAuthenticationHeaderWithUsername(username_, password_);
    // An Authorization header that is already there, from the step above or from the caller, takes
    // precedence over the stored entry.
    if (stored && !requestHeaders_.contains("Authorization")) {
        if (stored->authentication) {
            // An entry that can't be applied is dropped from the session store, so later requests
            // don't try it again; this request then goes on without it.
            if (!CFHTTPMessageApplyCredentialDictionary(request_, stored->authentication, stored->credentials, nullptr))
                NXHTTPSession::removeAuthenticationCredentialsFromSessionStore(stored->credentials);
        } else {
            // Entries made by recordAcceptedCredentials have no authentication object, because no
            // challenge took place, so they are replayed as Basic.
            addBasicAuthenticationHeaderWithUsername(credential(stored->credentials, kCFHTTPAuthenticationUsername),
                                                     credential(stored->credentials, kCFHTTPAuthenticationPassword));
        }
    }
    // For the proxy this method looks at the session store alone. The request's own proxy name and
    // password come into play in findCredentials, after a challenge.
    if (!useSessionPersistence_) return;
    if (auto proxy = sessionCredentials(true))
        if (!CFHTTPMessageApplyCredentialDictionary(request_, proxy->authentication, proxy->credentials, nullptr))
            NXHTTPSession::removeProxyAuthenticationCredentialsFromSessionStore(proxy->credentials);
}

void NXHTTPRequest::addBasicAuthenticationHeaderWithUsername(const NSString& username, const NSString& password)
{
    // Name "user" and password "pass" give "user:pass", sent as "Basic dXNlcjpwYXNz". The receiver
    // splits at the first colon, so a password may contain one but a user name must not.
    std::string pair = username.str() + ":" + password.str();
    addRequestHeader("Authorization", "Basic " + base64forData(NSData(pair.begin(), pair.end())).str());
}

// A response that needed no authentication accepted the request's own user
// name and password: later requests to the same place send them at once.
void NXHTTPRequest::recordAcceptedCredentials()
{
    // Once a challenge was answered, applyCredentials has already stored an entry with its
    // authentication object and realm; the plain Basic entry made here must not be added beside
    // it.
    if (authenticationNeeded_ || serverAuth_.authentication || username_.isNil() || password_.isNil() || !useSessionPersistence_)
        return;
    auto entry = std::make_shared<NXSessionCredentials>();
    entry->credentials = CFHTTPCredentialsCreate(username_, password_);
    entry->url = url_;
    entry->authenticationScheme = kCFHTTPAuthenticationSchemeBasic;
    NXHTTPSession::storeAuthenticationCredentialsInSessionStore(entry);
}

// ---- Finding and applying credentials --------------------------------------------------

CFHTTPCredentials NXHTTPRequest::findCredentials(bool proxy) const
{
    // Sources are tried in the order URL, request fields, credential store, and the first complete
    // pair wins. Returns null when none has both a name and a password.
    const AuthenticationState& side = proxy ? proxyAuth_ : serverAuth_;
    NSString domain = proxy ? proxyDomain_ : domain_;
    bool needsDomain = CFHTTPAuthenticationRequiresAccountDomain(side.authentication);
    // A scheme that needs an account domain gets an empty one if the request names none; for other
    // schemes the domain is left nil at the end, even if the request has one.
    if (needsDomain && domain.isNil()) domain = "";
    NSString user, password;
    auto main = mainRequest();
    // When there is a main request, its name and password are used instead of this request's own.
    const NXHTTPRequest& owner = main ? *main : *this;
    // A name and password in the URL are meant for the server, so a proxy challenge skips them.
    if (!proxy && url_) {
        user = url_->user();
        password = url_->password();
    }
    // Name and password are replaced as a pair. If the URL gives just the name "a" and the request
    // holds "b" with a password, both come from the request; halves from these two sources are not
    // mixed.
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
        auto saved = proxy ? savedCredentialsForProxy(proxyHost_, proxyPort_, side.realm)
                           : savedCredentialsForHost(url_->host(), static_cast<int>(url_->port()), url_->scheme(), side.realm);
        if (saved) {
            user = saved->user();
            password = saved->password();
        }
    }
    if (user.isNil() || password.isNil()) return nullptr;
    return CFHTTPCredentialsCreate(user, password, needsDomain ? domain : NSString());
}

// Puts the credentials on request_ and, on success, stores them where the request's settings
// allow. It doesn't send anything: on true the caller has to call startRequest.
bool NXHTTPRequest::applyCredentials(bool proxy, const CFHTTPCredentials& credentials)
{
    AuthenticationState& side = proxy ? proxyAuth_ : serverAuth_;
    // Counted before any check, so an attempt that fails also uses up one of the tries that
    // answerChallenge allows.
    ++side.retryCount;
    if (!credentials || !side.authentication || !request_) return false;
    if (!CFHTTPMessageApplyCredentialDictionary(request_, side.authentication, credentials, nullptr)) {
        // Credentials that don't fit the challenge leave the session store, otherwise the next
        // lookup would return them again.
        if (proxy) NXHTTPSession::removeProxyAuthenticationCredentialsFromSessionStore(credentials);
        else NXHTTPSession::removeAuthenticationCredentialsFromSessionStore(credentials);
        return false;
    }
    if (useKeychainPersistence_) saveCredentialsToKeychain(proxy, credentials);
    // The entry is stored before the server has judged the credentials, so requests waiting for
    // gAuthenticationPromptLock find it at once. If the server refuses them, answerChallenge takes
    // it out again.
    if (useSessionPersistence_) {
        auto entry = std::make_shared<NXSessionCredentials>();
        entry->authentication = side.authentication;
        entry->credentials = credentials;
        entry->authenticationScheme = side.scheme;
        if (proxy) {
            entry->host = proxyHost_;
            entry->port = proxyPort_;
            NXHTTPSession::storeProxyAuthenticationCredentialsInSessionStore(entry);
        } else {
            entry->url = url_;
            entry->authenticationRealm = side.realm;
            NXHTTPSession::storeAuthenticationCredentialsInSessionStore(entry);
        }
    }
    // From here on answerChallenge knows that the other side has been given these credentials, and
    // takes its resend or refusal path instead of looking for new ones.
    side.credentials = credentials;
    return true;
}

// ---- Answering a challenge -------------------------------------------------------------

// Called when a response that asked for credentials has ended: keeps the
// challenge, and lets an authentication object already in use follow it.
void NXHTTPRequest::noteChallenge()
{
    // Kept in the request because answerChallenge may run again much later, after cancelLoad, when
    // someone has supplied credentials.
    challenge_ = CFReadStreamCopyResponseHeader(readStream_);
    AuthenticationState& side = authenticationNeeded_ == 2 ? proxyAuth_ : serverAuth_;
    // Feeding the new response to the object in use is what lets the validity check in
    // answerChallenge tell a continuing exchange from a refusal.
    if (side.authentication && challenge_) CFHTTPAuthenticationUpdateFromResponse(side.authentication, challenge_);
    if (statusTimer_) statusTimer_->invalidate();
    statusTimer_.reset();
}

void NXHTTPRequest::attemptToApplyCredentialsAndResume() { answerChallenge(authenticationNeeded_ == 2); }

void NXHTTPRequest::failAuthentication()
{
    failWithError(errorWithCode(NXAuthenticationErrorType, "Authentication needed"));
}

// Ends in one of three ways: the request is restarted with credentials, it is parked until a
// delegate or dialog answers, or it fails. After a parked request is answered this method runs
// again on the same challenge_, so it must cope with an authentication object that already exists.
void NXHTTPRequest::answerChallenge(bool proxy)
{
    std::lock_guard lock(cancelledLock_);
    // A request may have failed or been cancelled while it waited for an answer; it must not be
    // started again.
    if (error_ || cancelled_) return;
    AuthenticationState& side = proxy ? proxyAuth_ : serverAuth_;
    const NSString applyFailed = proxy ? "Failed to apply proxy credentials to request" : "Failed to apply credentials to request";
    auto sessionEntry = [&] { return sessionCredentials(proxy); };

    if (!side.authentication) {
        side.authentication = CFHTTPAuthenticationCreateFromResponse(challenge_);
        if (!side.authentication) {
            cancelLoad();
            failWithError(errorWithCode(NXInternalErrorWhileApplyingCredentialsType, "Failed to get authentication object from response headers"));
            return;
        }
        side.scheme = CFHTTPAuthenticationCopyMethod(side.authentication);
    }
    // The realm is refreshed at each challenge because it is part of the key for both the session
    // store and the credential store. Schemes that use an account domain get a nil realm.
    side.realm = CFHTTPAuthenticationRequiresAccountDomain(side.authentication) ? NSString()
                                                                                 : CFHTTPAuthenticationCopyRealm(side.authentication);

    CFStreamError why;
    if (CFHTTPAuthenticationIsValid(side.authentication, &why)) {
        cancelLoad();
        // If the first application left retryCount at 1, a second challenge sends the same
        // credentials again and makes it 2; a third finds 2 and fails.
        if (side.credentials) {
            // The server had these already: once more at most, for every scheme.
            if (side.retryCount > 1) return failAuthentication();
            if (applyCredentials(proxy, side.credentials)) return startRequest();
            return failWithError(errorWithCode(NXInternalErrorWhileApplyingCredentialsType, applyFailed));
        }
        // Taken while cancelledLock_ is already held. The refusal path below uses the same order,
        // and other code that needs both locks must keep to it to avoid a deadlock.
        std::lock_guard prompt(gAuthenticationPromptLock);
        // The wait for the prompt lock may have been long, so the state is checked again before
        // anything is sent.
        if (error_ || cancelled_) return;
        if (side.retryCount >= kMaxCredentialApplications) return failAuthentication();
        // The session store comes first, as another request may have filled it during that wait.
        // An entry that can't be applied falls through to findCredentials, at the cost of one try.
        if (useSessionPersistence_)
            if (auto entry = sessionEntry(); entry && applyCredentials(proxy, entry->credentials)) return startRequest();
        if (auto found = findCredentials(proxy)) {
            if (applyCredentials(proxy, found)) return startRequest();
            return failWithError(errorWithCode(NXInternalErrorWhileApplyingCredentialsType, applyFailed));
        }
        // True means the request is now parked, not answered: retryUsingSuppliedCredentials or
        // cancelAuthentication has to bring it back.
        if (askDelegateForCredentials(proxy) || showAuthenticationDialog(proxy)) return;
        return failAuthentication();
    }

    // Refused: forget the credentials and start a new exchange with whatever
    // else can supply some.
    side.authentication = nullptr;
    // Just a wrong name or password is worth another round; any other reason for the invalid
    // object goes straight to the failure at the end.
    if (why.domain == kCFStreamErrorDomainHTTP &&
        (why.error == kCFStreamErrorHTTPAuthenticationBadUserName || why.error == kCFStreamErrorHTTPAuthenticationBadPassword)) {
        std::lock_guard prompt(gAuthenticationPromptLock);
        if (proxy) NXHTTPSession::removeProxyAuthenticationCredentialsFromSessionStore(side.credentials);
        else NXHTTPSession::removeAuthenticationCredentialsFromSessionStore(side.credentials);
        // Without this, the next pass would take the resend path with the refused credentials
        // instead of looking for new ones.
        side.credentials = nullptr;
        if (error_ || cancelled_) return;
        side.authentication = CFHTTPAuthenticationCreateFromResponse(challenge_);
        // Each application adds one to retryCount, so when the same wrong password keeps coming
        // back, the fifth refusal finds 5 and fails without asking again. findCredentials is not
        // consulted here; it runs on the next pass, after someone has had the chance to set new
        // values.
        if (side.authentication && side.retryCount < kMaxCredentialApplications) {
            if (useSessionPersistence_)
                if (auto entry = sessionEntry(); entry && applyCredentials(proxy, entry->credentials)) {
                    cancelLoad();
                    return startRequest();
                }
            lastActivityTime_ = 0;
            if (askDelegateForCredentials(proxy) || showAuthenticationDialog(proxy)) return;
        }
    }
    cancelLoad();
    failAuthentication();
}

// ---- Handing the request to someone who can supply credentials --------------------------

bool NXHTTPRequest::askDelegateForCredentials(bool proxy)
{
    auto target = delegate();
    // A request without a delegate of its own lets its queue answer.
    if (!target) target = queue();
    // Server and proxy challenges have separate interfaces, and an object that implements one can
    // still decline through its answers method. Passing this test is also what makes the unchecked
    // casts in the block below valid.
    auto answers = [proxy](NSObject* t) {
        if (proxy) {
            auto* d = dynamic_cast<NXHTTPRequestProxyAuthenticationDelegate*>(t);
            return d && d->answersProxyAuthenticationNeeded();
        }
        auto* d = dynamic_cast<NXHTTPRequestAuthenticationDelegate*>(t);
        return d && d->answersAuthenticationNeeded();
    };
    if (!target || !answers(target.get())) return false;
    // Must come before the block is posted: the delegate may answer from inside its callback, and
    // the wait has to exist by then to be ended.
    waitForCredentials();
    auto me = self();
    // The block holds the request strongly but the listener weakly, so a pending question doesn't
    // keep a delegate alive.
    std::weak_ptr<NSObject> weak = target;
    NSThread::performBlockOnMainThread(
        [me, weak, proxy] {
            auto t = weak.lock();
            if (!t) return me->cancelAuthentication();  // nobody is left to answer
            if (proxy) dynamic_cast<NXHTTPRequestProxyAuthenticationDelegate*>(t.get())->proxyAuthenticationNeededForRequest(me.get());
            else dynamic_cast<NXHTTPRequestAuthenticationDelegate*>(t.get())->authenticationNeededForRequest(me.get());
        },
        NSThread::isMainThread());
    return true;
}

namespace {
std::mutex gPresenterLock;
NXHTTPRequest::AuthenticationDialogPresenter gPresenter;

// Returns a copy, so gPresenterLock is not held while the presenter's functions run.
NXHTTPRequest::AuthenticationDialogPresenter authenticationDialogPresenter()
{
    std::lock_guard<std::mutex> lock(gPresenterLock);
    return gPresenter;
}
}  // namespace

void NXHTTPRequest::setAuthenticationDialogPresenter(AuthenticationDialogPresenter presenter)
{
    std::lock_guard<std::mutex> lock(gPresenterLock);
    gPresenter = presenter;
}

bool NXHTTPRequest::showAuthenticationDialog(bool proxy)
{
    if (!(proxy ? shouldPresentProxyAuthenticationDialog_ : shouldPresentAuthenticationDialog_)) return false;
    // Nobody could ever answer (headless, or no dialog at all): fail at once
    // instead of waiting.
    const auto presenter = authenticationDialogPresenter();
    if (!presenter.present || !presenter.canPresent || !presenter.canPresent()) return false;
    waitForCredentials();
    auto me = self();
    NSThread::performBlockOnMainThread([me, present = presenter.present] { present(me); }, NSThread::isMainThread());
    return true;
}

// The request runs on while it waits (so it can still be cancelled); its run
// loop waits on this source until retryUsingSuppliedCredentials or
// cancelAuthentication comes back.
void NXHTTPRequest::waitForCredentials()
{
    // The response that carried the challenge has ended, but the request has not.
    complete_ = false;
    awaitingCredentials_ = true;
    credentialsWaitStartTime_ = NSClock::monotonic();
    // The handler is empty on purpose: a run loop mode with no sources or timers returns at once,
    // and this source is there to prevent that.
    credentialsWait_ = NSRunLoopSource::sourceWithHandler([] {});
    requestRunLoop_->addSource(credentialsWait_, runLoopMode_);
}

void NXHTTPRequest::continueOnRequestThread(std::function<void(NXHTTPRequest&)> step)
{
    auto me = self();
    auto loop = requestRunLoop();
    // Without a run loop there is nothing to continue on, so the call has no effect.
    if (!loop) return;
    loop->performBlock(
        [me, step = std::move(step)] {
            // The old wait ends before the step runs, because the step may park the request again;
            // ending it afterwards would tear down the new wait.
            me->endCredentialsWait();
            step(*me);
        },
        {runLoopMode_});
}

// Moves the transfer's start forward by the time waited. With a start at 100 s and a wait from 103
// s to 163 s, the start becomes 160 s and 3 s count as used. A second call adds nothing, since the
// wait's start time is back at 0.
void NXHTTPRequest::endCredentialsWait()
{
    awaitingCredentials_ = false;
    // Someone's time to answer is not the transfer's.
    if (credentialsWaitStartTime_ > 0 && transferStartTime_ > 0)
        transferStartTime_ += NSClock::monotonic() - credentialsWaitStartTime_;
    credentialsWaitStartTime_ = 0;
    if (credentialsWait_) credentialsWait_->invalidate();
    credentialsWait_.reset();
}

bool NXHTTPRequest::stillAwaitingCredentials()
{
    std::lock_guard lock(cancelledLock_);
    // A failed or cancelled request gets no answer that would end its wait, so the wait is ended
    // here, under the lock.
    if (awaitingCredentials_ && (error_ || cancelled_)) endCredentialsWait();
    return awaitingCredentials_;
}

// New credentials must be in place before this call, for instance in the request's own fields,
// because answerChallenge searches its usual sources again. The tries already used still count.
void NXHTTPRequest::retryUsingSuppliedCredentials()
{
    continueOnRequestThread([](NXHTTPRequest& r) { r.attemptToApplyCredentialsAndResume(); });
}

void NXHTTPRequest::cancelAuthentication()
{
    continueOnRequestThread([](NXHTTPRequest& r) { r.failAuthentication(); });
}

// ---- Proxies from a PAC script ---------------------------------------------------------

std::optional<std::vector<CFStreamProxy>> NXHTTPRequest::proxiesForURL(const std::shared_ptr<NSURL>& url,
                                                                      const std::shared_ptr<NSURL>& pacURL)
{
    NSString script = CFNetworkCopyAutoConfigurationScript(pacURL);
    // When no script comes back the result is an empty list, not an empty optional.
    if (script.isNil()) return std::vector<CFStreamProxy>{};
    return CFNetworkCopyProxiesForAutoConfigurationScript(script, url, nullptr);
}

// Answering a server's (401) or a proxy's (407) challenge: the authentication
// object, credentials from the caller, the URL, the session store and the
// credential store, whether the delegate or the dialog is to be asked,
// retries and their limits; credentials sent before a challenge.

#include "http/NXHTTPAuthentication.h"

#include "http/NXHTTPSession.h"
#include "http/NXHTTPUtilities.h"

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

// The request ends with code 3, "Authentication needed" (the answer's defaults).
NXHTTPAuthentication::Answer failAuthentication() { return {}; }

// `next` keeps its default of Fail, so only the error and its description need setting. Used where
// applying credentials goes wrong, as distinct from nobody having any.
NXHTTPAuthentication::Answer failWith(NXNetworkErrorType error, NSString description)
{
    NXHTTPAuthentication::Answer answer;
    answer.error = error;
    answer.description = std::move(description);
    return answer;
}

// The answer carries no prompt lock: the caller's own lock is released as it returns, once the
// credentials are applied and stored.
NXHTTPAuthentication::Answer retry()
{
    NXHTTPAuthentication::Answer answer;
    answer.next = NXHTTPAuthentication::Answer::Retry;
    return answer;
}

std::shared_ptr<NSURLCredentialStorage> store() { return NSURLCredentialStorage::sharedCredentialStorage(); }

// Gives nil both for null credentials and for a missing key, so callers need only test the result
// with isNil().
NSString credential(const CFHTTPCredentials& c, const NSString& key)
{
    if (!c) return NSString();
    auto it = c->find(key);
    return it == c->end() ? NSString() : it->second;
}

}  // namespace

// ---- Settings ------------------------------------------------------------------------

void NXHTTPAuthentication::copySettingsTo(NXHTTPAuthentication& c) const
{
    // Only settings are copied. The sides, the kept challenge and the retry counts stay behind, so
    // the copy starts its own exchange with a count of 0.
    c.username_ = username_;
    c.password_ = password_;
    c.domain_ = domain_;
    c.proxyUsername_ = proxyUsername_;
    c.proxyPassword_ = proxyPassword_;
    c.proxyDomain_ = proxyDomain_;
    c.useKeychainPersistence_ = useKeychainPersistence_;
    c.useSessionPersistence_ = useSessionPersistence_;
    c.shouldPresentCredentialsBeforeChallenge_ = shouldPresentCredentialsBeforeChallenge_;
    // An atomic cannot be copied from another atomic, so the value is loaded first.
    c.shouldPresentAuthenticationDialog_ = shouldPresentAuthenticationDialog_.load();
    c.shouldPresentProxyAuthenticationDialog_ = shouldPresentProxyAuthenticationDialog_.load();
}

// Resetting the side also sets its retry count back to 0 and drops its realm and authentication
// object. The proxy's side and credentials stay, since the hop changes the server and not the
// proxy.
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
    // Saving, looking up and removing must build the same protection space, down to the default
    // authentication method, or an entry saved here would not be found again.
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
    // The store removes a given credential from a space, so the one saved there is looked up
    // first.
    store()->removeCredential(store()->defaultCredentialForProtectionSpace(*space), *space);
}

void NXHTTPAuthentication::removeCredentialsForProxy(const NSString& host, int port, const NSString& realm)
{
    auto space = NSURLProtectionSpace::initWithProxyHost(host, port, NSURLProtectionSpaceHTTPProxy, realm,
                                                         NSURLAuthenticationMethodDefault);
    store()->removeCredential(store()->defaultCredentialForProtectionSpace(*space), *space);
}

// Keeps only the user name and password, not an account domain. The realm is read from the side,
// so it must have been set from the challenge before this runs, as answerChallenge does;
// findCredentials looks up under the same realm.
void NXHTTPAuthentication::saveCredentialsToKeychain(const Place& place, bool proxy, const CFHTTPCredentials& c) const
{
    NSString user = credential(c, kCFHTTPAuthenticationUsername), password = credential(c, kCFHTTPAuthenticationPassword);
    if (user.isNil() || password.isNil()) return;
    auto saved = NSURLCredential::credentialWithUser(user, password, NSURLCredentialPersistencePermanent);
    if (proxy) saveCredentialsForProxy(saved, place.proxyHost, place.proxyPort, proxy_.realm);
    else saveCredentials(saved, place.url->host(), static_cast<int>(place.url->port()), place.url->scheme(), server_.realm);
}

// ---- Credentials before a challenge ----------------------------------------------------

NSString NXHTTPAuthentication::basicAuthorization(const NSString& username, const NSString& password)
{
    // User "a" with password "b" gives the pair "a:b" and the value "Basic YTpi".
    std::string pair = username.str() + ":" + password.str();
    return "Basic " + nxhttp::base64forData(NSData(pair.begin(), pair.end())).str();
}

// Before a response any realm will do; after a challenge, the challenge's.
NXSessionCredentialsRef NXHTTPAuthentication::sessionCredentials(const Place& place, bool proxy, bool answered) const
{
    // A proxy's entry is found by host and port alone, so `answered` matters only for the server.
    if (proxy) return NXHTTPSession::findProxyAuthenticationCredentials(place.proxyHost, place.proxyPort);
    return NXHTTPSession::findAuthenticationCredentials(place.url, answered ? std::optional<NSString>(server_.realm) : std::nullopt);
}

NSString NXHTTPAuthentication::applyCredentialsBeforeChallenge(const Place& place, bool answered, bool hasAuthorization,
                                                               const CFHTTPMessageRef& message)
{
    // This one setting turns off early credentials for the server and the proxy alike.
    if (!shouldPresentCredentialsBeforeChallenge_) return NSString();
    NSString authorization;
    auto stored = useSessionPersistence_ ? sessionCredentials(place, false, answered) : nullptr;
    // The caller's own pair goes out as Basic only if no domain is set and the session store knows
    // no other scheme for this place. With a stored Digest entry, for instance, the value stays
    // nil here and the stored entry is applied below.
    if (!username_.isNil() && !password_.isNil() && domain_.isNil() &&
        (!stored || stored->authenticationScheme == kCFHTTPAuthenticationSchemeBasic))
        authorization = basicAuthorization(username_, password_);
    if (stored && authorization.isNil() && !hasAuthorization) {
        // An entry with an authentication object came from an answered challenge and can be
        // applied in its own scheme. One without came from recordAcceptedCredentials, which knows
        // only a name and password, so its Basic value is built by hand.
        if (stored->authentication) {
            // An entry that can no longer be applied is dropped, so that later requests do not try
            // it again. The request itself goes on without it and can still answer a challenge.
            if (!CFHTTPMessageApplyCredentialDictionary(message, stored->authentication, stored->credentials, nullptr))
                NXHTTPSession::removeAuthenticationCredentialsFromSessionStore(stored->credentials);
        } else {
            authorization = basicAuthorization(credential(stored->credentials, kCFHTTPAuthenticationUsername),
                                               credential(stored->credentials, kCFHTTPAuthenticationPassword));
        }
    }
    if (!useSessionPersistence_) return authorization;
    // Proxy entries are stored only by applyCredentials, which requires an authentication object,
    // so there is no Basic case to build by hand here.
    if (auto proxy = sessionCredentials(place, true, answered))
        if (!CFHTTPMessageApplyCredentialDictionary(message, proxy->authentication, proxy->credentials, nullptr))
            NXHTTPSession::removeProxyAuthenticationCredentialsFromSessionStore(proxy->credentials);
    return authorization;
}

// Does nothing if the answer was a challenge or an authentication object exists: in that case
// applyCredentials has already stored the entry, with its scheme and realm. The entry made here
// has neither realm nor authentication object.
void NXHTTPAuthentication::recordAcceptedCredentials(const std::shared_ptr<NSURL>& url) const
{
    if (needed_ || server_.authentication || username_.isNil() || password_.isNil() || !useSessionPersistence_) return;
    auto entry = std::make_shared<NXSessionCredentials>();
    entry->credentials = CFHTTPCredentialsCreate(username_, password_);
    entry->url = url;
    entry->authenticationScheme = kCFHTTPAuthenticationSchemeBasic;
    NXHTTPSession::storeAuthenticationCredentialsInSessionStore(entry);
}

// ---- Finding and applying credentials --------------------------------------------------

CFHTTPCredentials NXHTTPAuthentication::findCredentials(const Given& given, bool proxy) const
{
    // Sources are tried in order: the URL (server only), the caller's settings, then the platform
    // store. A source counts only if it has both user name and password, so a URL with just a user
    // name is overridden by the next complete pair.
    const Side& s = side(proxy);
    const Place& place = given.place;
    NSString domain = proxy ? proxyDomain_ : domain_;
    bool needsDomain = CFHTTPAuthenticationRequiresAccountDomain(s.authentication);
    // A scheme that needs an account domain gets an empty one rather than nil when the caller set
    // none.
    if (needsDomain && domain.isNil()) domain = "";
    NSString user, password;
    // For a HEAD request the main request's user name and password are used in place of its own.
    const NXHTTPAuthentication& owner = given.main ? *given.main : *this;
    if (!proxy && place.url) {
        user = place.url->user();
        password = place.url->password();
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
        // The realm is part of the key, so credentials saved for one realm of a host are not
        // offered to another.
        auto saved = proxy ? savedCredentialsForProxy(place.proxyHost, place.proxyPort, s.realm)
                           : savedCredentialsForHost(place.url->host(), static_cast<int>(place.url->port()),
                                                     place.url->scheme(), s.realm);
        if (saved) {
            user = saved->user();
            password = saved->password();
        }
    }
    // Null tells answerChallenge that no source had a complete pair, and that someone must be
    // asked.
    if (user.isNil() || password.isNil()) return nullptr;
    return CFHTTPCredentialsCreate(user, password, needsDomain ? domain : NSString());
}

bool NXHTTPAuthentication::applyCredentials(const Given& given, bool proxy, const CFHTTPCredentials& credentials)
{
    Side& s = side(proxy);
    // Counted before anything can fail, so unsuccessful attempts also use up the limits that
    // answerChallenge checks.
    ++s.retryCount;
    if (!credentials || !s.authentication || !given.message) return false;
    if (!CFHTTPMessageApplyCredentialDictionary(given.message, s.authentication, credentials, nullptr)) {
        // Whatever cannot be applied must not be found in the session store by the next request.
        if (proxy) NXHTTPSession::removeProxyAuthenticationCredentialsFromSessionStore(credentials);
        else NXHTTPSession::removeAuthenticationCredentialsFromSessionStore(credentials);
        return false;
    }
    if (useKeychainPersistence_) saveCredentialsToKeychain(given.place, proxy, credentials);
    // Stored before the server has judged them, so that requests waiting on the prompt lock can
    // use them at once. If they are refused, answerChallenge takes them out of the session store
    // again.
    if (useSessionPersistence_) {
        auto entry = std::make_shared<NXSessionCredentials>();
        entry->authentication = s.authentication;
        entry->credentials = credentials;
        entry->authenticationScheme = s.scheme;
        if (proxy) {
            entry->host = given.place.proxyHost;
            entry->port = given.place.proxyPort;
            NXHTTPSession::storeProxyAuthenticationCredentialsInSessionStore(entry);
        } else {
            entry->url = given.place.url;
            entry->authenticationRealm = s.realm;
            NXHTTPSession::storeAuthenticationCredentialsInSessionStore(entry);
        }
    }
    // Set only after a successful application: answerChallenge takes a non-null value here to mean
    // that this side has already been sent these credentials.
    s.credentials = credentials;
    return true;
}

// ---- Answering a challenge -------------------------------------------------------------

void NXHTTPAuthentication::noteChallenge(CFHTTPMessageRef challenge)
{
    // noteStatus must have run for this answer first, since `needed_` picks the side. On a side's
    // first challenge there is no authentication object to update; answerChallenge creates it from
    // the response kept here.
    challenge_ = std::move(challenge);
    Side& s = side(needed_ == 2);
    if (s.authentication && challenge_) CFHTTPAuthenticationUpdateFromResponse(s.authentication, challenge_);
}

// The transfer holds its request's lock while this decides and while it acts
// on the answer, so the request cannot fail or be cancelled in between.
NXHTTPAuthentication::Answer NXHTTPAuthentication::answerChallenge(const Given& given)
{
    const bool proxy = needed_ == 2;
    Side& s = side(proxy);
    const NSString applyFailed =
        proxy ? "Failed to apply proxy credentials to request" : "Failed to apply credentials to request";

    // Created once per exchange. Later challenges reach the same object through noteChallenge, so
    // multi-step schemes keep their state.
    if (!s.authentication) {
        s.authentication = CFHTTPAuthenticationCreateFromResponse(challenge_);
        if (!s.authentication)
            return failWith(NXInternalErrorWhileApplyingCredentialsType, "Failed to get authentication object from response headers");
        s.scheme = CFHTTPAuthenticationCopyMethod(s.authentication);
    }
    // Read anew for each challenge and before any lookup, because the session store and the
    // platform store are both searched by it. Schemes that use an account domain get a nil realm.
    s.realm = CFHTTPAuthenticationRequiresAccountDomain(s.authentication) ? NSString()
                                                                          : CFHTTPAuthenticationCopyRealm(s.authentication);

    CFStreamError why;
    // Valid means the exchange is new or still going on; invalid means the last answer ended it,
    // with the reason in `why`.
    if (CFHTTPAuthenticationIsValid(s.authentication, &why)) {
        if (s.credentials) {
            // The server had these already: once more at most, for every scheme.
            if (s.retryCount > 1) return failAuthentication();
            // The first application left the count at 1, so a second challenge gets here and
            // raises it to 2. A third finds 2 > 1 above and fails.
            if (applyCredentials(given, proxy, s.credentials)) return retry();
            return failWith(NXInternalErrorWhileApplyingCredentialsType, applyFailed);
        }
        // May wait here while another request is asking. The session store is therefore searched
        // only after the lock is held, to find what that request obtained.
        std::unique_lock prompt(gAuthenticationPromptLock);
        if (s.retryCount >= kMaxCredentialApplications) return failAuthentication();
        if (useSessionPersistence_)
            if (auto entry = sessionCredentials(given.place, proxy, true);
                entry && applyCredentials(given, proxy, entry->credentials))
                return retry();
        // Unlike a session entry, which is skipped when it cannot be applied, credentials found
        // here that cannot be applied end the request with an internal error.
        if (auto found = findCredentials(given, proxy)) {
            if (applyCredentials(given, proxy, found)) return retry();
            return failWith(NXInternalErrorWhileApplyingCredentialsType, applyFailed);
        }
        // The lock moves into the answer, so it stays held after this method returns, until the
        // answer lets go of it.
        return ask(given, proxy, false, std::move(prompt));
    }

    // Refused: forget the credentials and start a new exchange with whatever
    // else can supply some.
    s.authentication = nullptr;
    // Only a bad user name or password is worth another try with other credentials; any other
    // reason falls through to the failure at the end.
    if (why.domain == kCFStreamErrorDomainHTTP &&
        (why.error == kCFStreamErrorHTTPAuthenticationBadUserName || why.error == kCFStreamErrorHTTPAuthenticationBadPassword)) {
        std::unique_lock prompt(gAuthenticationPromptLock);
        // Must come before `s.credentials` is cleared, as that is what identifies the entry, and
        // under the lock, so that a waiting request does not pick up refused credentials.
        if (proxy) NXHTTPSession::removeProxyAuthenticationCredentialsFromSessionStore(s.credentials);
        else NXHTTPSession::removeAuthenticationCredentialsFromSessionStore(s.credentials);
        s.credentials = nullptr;
        // The refused object cannot go on, so a new one is made from the same challenge for the
        // next set of credentials.
        s.authentication = CFHTTPAuthenticationCreateFromResponse(challenge_);
        // With a wrong password supplied each time, the count grows by one per round; after the
        // fifth refusal 5 < 5 is false and the request fails.
        if (s.authentication && s.retryCount < kMaxCredentialApplications) {
            if (useSessionPersistence_)
                if (auto entry = sessionCredentials(given.place, proxy, true);
                    entry && applyCredentials(given, proxy, entry->credentials))
                    return retry();
            // findCredentials is not consulted here, since the URL, the settings or the platform
            // store could simply return the pair just refused.
            return ask(given, proxy, true, std::move(prompt));
        }
    }
    return failAuthentication();
}

// Takes the prompt lock by value: if nobody can be asked it is released on return, otherwise it
// travels on in the answer.
NXHTTPAuthentication::Answer NXHTTPAuthentication::ask(const Given& given, bool proxy, bool refused,
                                                       std::unique_lock<std::recursive_mutex> prompt) const
{
    const bool dialog = proxy ? shouldPresentProxyAuthenticationDialog_ : shouldPresentAuthenticationDialog_;
    // Nobody could ever answer the dialog (headless, or no dialog at all):
    // the request fails at once instead of waiting.
    if (!given.delegateAnswers && !(dialog && given.dialogCanPresent)) return failAuthentication();
    Answer answer;
    // The delegate goes first when both could answer; the dialog's setting and presenter matter
    // only without one.
    answer.next = given.delegateAnswers ? Answer::AskDelegate : Answer::ShowDialog;
    answer.refused = refused;
    answer.prompt = std::move(prompt);
    return answer;
}

#pragma once
// A request's authentication: the credentials its caller gives for the server
// and for the proxy, where else credentials may come from (the session store,
// the platform credential store, a delegate, the dialog), and what each side's
// last challenge asked (401 from the server, 407 from the proxy): its scheme,
// realm, the authentication object that follows the exchange, the credentials
// applied and how often. A request reaches it through authentication().

#include <atomic>
#include <memory>

#include "platform/cfnetwork/CFHTTPAuthentication.h"
#include "platform/cfnetwork/NSURL.h"
#include "platform/cfnetwork/NSURLCredentialStorage.h"
#include "platform/foundation/NSRunLoop.h"

class NXHTTPRequest;
struct NXSessionCredentials;
using NXSessionCredentialsRef = std::shared_ptr<const NXSessionCredentials>;

class NXHTTPAuthentication {
public:
    NXHTTPAuthentication() = default;
    NXHTTPAuthentication(const NXHTTPAuthentication&) = delete;
    NXHTTPAuthentication& operator=(const NXHTTPAuthentication&) = delete;

    // ---- What the caller gives ---------------------------------------------------
    NSString username() const { return username_; }
    void setUsername(NSString v) { username_ = std::move(v); }
    NSString password() const { return password_; }
    void setPassword(NSString v) { password_ = std::move(v); }
    // The account domain NTLM asks for.
    NSString domain() const { return domain_; }
    void setDomain(NSString v) { domain_ = std::move(v); }
    NSString proxyUsername() const { return proxyUsername_; }
    void setProxyUsername(NSString v) { proxyUsername_ = std::move(v); }
    NSString proxyPassword() const { return proxyPassword_; }
    void setProxyPassword(NSString v) { proxyPassword_ = std::move(v); }
    NSString proxyDomain() const { return proxyDomain_; }
    void setProxyDomain(NSString v) { proxyDomain_ = std::move(v); }

    // Whether credentials that worked are kept in, and looked up from, the
    // platform credential store (the proxy's are always looked up there).
    bool useKeychainPersistence() const { return useKeychainPersistence_; }
    void setUseKeychainPersistence(bool v) { useKeychainPersistence_ = v; }
    // Whether credentials that worked are kept for later requests to the same
    // place in the session store, and sent before they are asked for.
    bool useSessionPersistence() const { return useSessionPersistence_; }
    void setUseSessionPersistence(bool v) { useSessionPersistence_ = v; }
    bool shouldPresentCredentialsBeforeChallenge() const { return shouldPresentCredentialsBeforeChallenge_; }
    void setShouldPresentCredentialsBeforeChallenge(bool v) { shouldPresentCredentialsBeforeChallenge_ = v; }
    // Whether a challenge nothing else answers opens the authentication
    // dialog (see setDialogPresenter): off for servers, on for proxies. It is
    // only shown while its presenter can show one.
    bool shouldPresentAuthenticationDialog() const { return shouldPresentAuthenticationDialog_; }
    void setShouldPresentAuthenticationDialog(bool v) { shouldPresentAuthenticationDialog_ = v; }
    bool shouldPresentProxyAuthenticationDialog() const { return shouldPresentProxyAuthenticationDialog_; }
    void setShouldPresentProxyAuthenticationDialog(bool v) { shouldPresentProxyAuthenticationDialog_ = v; }

    // ---- What the last challenge asked ------------------------------------------
    // 0 none, 1 the server asked for credentials (401), 2 the proxy did (407).
    int authenticationNeeded() const { return needed_; }
    NSString authenticationScheme() const { return server_.scheme; }
    NSString authenticationRealm() const { return server_.realm; }
    int authenticationRetryCount() const { return server_.retryCount; }
    CFHTTPCredentials requestCredentials() const { return server_.credentials; }
    NSString proxyAuthenticationScheme() const { return proxy_.scheme; }
    NSString proxyAuthenticationRealm() const { return proxy_.realm; }
    int proxyAuthenticationRetryCount() const { return proxy_.retryCount; }
    CFHTTPCredentials proxyCredentials() const { return proxy_.credentials; }

    // ---- The platform credential store, by protection space ----------------------
    static void saveCredentials(const std::shared_ptr<NSURLCredential>& credential, const NSString& host, int port,
                                const NSString& protocol, const NSString& realm);
    static void saveCredentialsForProxy(const std::shared_ptr<NSURLCredential>& credential, const NSString& host, int port,
                                        const NSString& realm);
    static std::shared_ptr<NSURLCredential> savedCredentialsForHost(const NSString& host, int port, const NSString& protocol,
                                                                    const NSString& realm);
    static std::shared_ptr<NSURLCredential> savedCredentialsForProxy(const NSString& host, int port, const NSString& realm);
    static void removeCredentialsForHost(const NSString& host, int port, const NSString& protocol, const NSString& realm);
    static void removeCredentialsForProxy(const NSString& host, int port, const NSString& realm);

    // ---- The authentication dialog --------------------------------------------------
    // Who shows the credentials form lies above this library and installs
    // itself here. canPresent tells whether anyone could answer a form now;
    // present shows the form for the request on the main thread.
    struct DialogPresenter {
        bool (*canPresent)() = nullptr;
        void (*present)(const std::shared_ptr<NXHTTPRequest>& request) = nullptr;
    };
    // Without one, a challenge left to the dialog fails at once.
    static void setDialogPresenter(DialogPresenter presenter);

    // ---- As the request is sent and answered ----------------------------------------
    // What a copy of the request, or its HEAD request, carries over.
    void copySettingsTo(NXHTTPAuthentication& copy) const;
    // What an answer's status asks for: credentials for the server (401), for
    // the proxy (407), or none.
    void noteStatus(int statusCode) { needed_ = statusCode == 401 ? 1 : statusCode == 407 ? 2 : 0; }
    // Sets the Authorization headers of credentials known before any
    // challenge: the request's own (Basic) and the session store's.
    void applyAuthorizationHeader(NXHTTPRequest& request);
    // After an answer that needed none: the request's own user name and
    // password worked, and later requests to the same place send them at once.
    void recordAcceptedCredentials(const NXHTTPRequest& request) const;
    // Keeps the answer that asked for credentials, and lets an authentication
    // object already in use follow it.
    void noteChallenge(CFHTTPMessageRef challenge);
    // Answers the kept challenge of the side that asked: sends the request
    // again with credentials, hands it to someone who can supply them, or fails it.
    void answerChallenge(NXHTTPRequest& request);
    // A hop to another origin: nothing meant for the first server goes on.
    void forgetServer();

    // ---- The wait for someone to supply credentials ------------------------------------
    // Whether the request still waits; one that failed (cancelled) meanwhile stops waiting.
    bool stillAwaitingCredentials(NXHTTPRequest& request);
    // Ends the wait on the request's own thread, then answers the challenge
    // with the credentials supplied, or (none) fails the request.
    void resume(NXHTTPRequest& request, bool supplied);

private:
    // One side's challenge: the authentication object that follows its
    // exchange, the credentials last applied, how often any were applied.
    struct Side {
        CFHTTPAuthenticationRef authentication;
        CFHTTPCredentials credentials;
        int retryCount = 0;
        NSString scheme, realm;
    };
    Side& side(bool proxy) { return proxy ? proxy_ : server_; }
    const Side& side(bool proxy) const { return proxy ? proxy_ : server_; }

    // The session store's entry for the request's server, or its proxy.
    NXSessionCredentialsRef sessionCredentials(const NXHTTPRequest& request, bool proxy) const;
    CFHTTPCredentials findCredentials(const NXHTTPRequest& request, bool proxy) const;
    bool applyCredentials(NXHTTPRequest& request, bool proxy, const CFHTTPCredentials& credentials);
    void saveCredentialsToKeychain(const NXHTTPRequest& request, bool proxy, const CFHTTPCredentials& credentials) const;
    bool askDelegateForCredentials(NXHTTPRequest& request, bool proxy);
    bool showAuthenticationDialog(NXHTTPRequest& request, bool proxy);

    // The wait for someone to supply credentials: the request's run loop waits
    // on a source in the request's mode meanwhile.
    void waitForCredentials(NXHTTPRequest& request);
    // Ends it, its time left out of the transfer's.
    void endCredentialsWait(NXHTTPRequest& request);

    NSString username_, password_, domain_;
    NSString proxyUsername_, proxyPassword_, proxyDomain_;
    bool useKeychainPersistence_ = false;
    bool useSessionPersistence_ = true;
    bool shouldPresentCredentialsBeforeChallenge_ = true;
    std::atomic<bool> shouldPresentAuthenticationDialog_{false};
    std::atomic<bool> shouldPresentProxyAuthenticationDialog_{true};

    int needed_ = 0;
    Side server_, proxy_;
    // The response that carried the latest challenge.
    CFHTTPMessageRef challenge_;
    std::atomic<bool> awaitingCredentials_{false};
    std::shared_ptr<NSRunLoopSource> credentialsWait_;
    double credentialsWaitStartTime_ = 0;
};

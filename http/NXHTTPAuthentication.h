#pragma once
// A request's authentication: the credentials its caller gives for the server
// and for the proxy, where else credentials may come from (the session store,
// the platform credential store, a delegate, the dialog), and what each side's
// last challenge asked (401 from the server, 407 from the proxy): its scheme,
// realm, the authentication object that follows the exchange, the credentials
// applied and how often. It decides from what it is given (the challenge,
// where the request goes, the stores and who could supply credentials) and
// tells the transfer what to do next; it holds nothing of the request. A
// request reaches it through authentication().

#include <atomic>
#include <memory>
#include <mutex>

#include "http/NXHTTPRequestError.h"
#include "platform/cfnetwork/CFHTTPAuthentication.h"
#include "platform/cfnetwork/CFHTTPMessage.h"
#include "platform/cfnetwork/NSURL.h"
#include "platform/cfnetwork/NSURLCredentialStorage.h"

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
    // dialog (see NXHTTPTransfer::setDialogPresenter): off for servers, on for proxies. It is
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

    // ---- What the transfer gives and gets ------------------------------------------
    // Where a request goes: what credentials are kept and looked up for.
    struct Place {
        std::shared_ptr<NSURL> url;
        NSString proxyHost;
        int proxyPort = 0;
    };
    // What answering the kept challenge is decided from, besides the caller's
    // settings and the stores.
    struct Given {
        Place place;
        // The message sent again, to which credentials are applied.
        CFHTTPMessageRef message;
        // A HEAD request's main request's, whose caller's credentials come first.
        const NXHTTPAuthentication* main = nullptr;
        // Whether the request's delegate (or queue) answers the side's question.
        bool delegateAnswers = false;
        // Whether the authentication dialog could be shown now.
        bool dialogCanPresent = false;
    };
    // What the transfer does next.
    struct Answer {
        enum Next {
            Retry,        // send the message again: credentials are applied to it
            AskDelegate,  // hand the request to its delegate (or queue), and wait
            ShowDialog,   // hand it to the authentication dialog, and wait
            Fail,         // end the request with `error`
        };
        Next next = Fail;
        // Asking after the credentials sent were refused: the refusal read
        // stays while someone is asked (else the load is dropped first).
        bool refused = false;
        NXNetworkErrorType error = NXAuthenticationErrorType;
        NSString description = "Authentication needed";
        // Held while the request is handed over, so that requests waiting for
        // it look in the session store for what this one obtains.
        std::unique_lock<std::recursive_mutex> prompt;
    };
    // The Authorization value that sends a user name and password in Basic.
    static NSString basicAuthorization(const NSString& username, const NSString& password);
    // What a copy of the request, or its HEAD request, carries over.
    void copySettingsTo(NXHTTPAuthentication& copy) const;

protected:
    // ---- As the transfer sends and answers ------------------------------------------
    // Only the transfer takes these (NXHTTPTransfer::Authentication); callers
    // reach the part itself.
    // What an answer's status asks for: credentials for the server (401), for
    // the proxy (407), or none.
    void noteStatus(int statusCode) { needed_ = statusCode == 401 ? 1 : statusCode == 407 ? 2 : 0; }
    // Credentials known before any challenge, for a message to `place`
    // (`answered`: after a redirect, so the session store's must be of the
    // last challenge's realm): applies the session store's to `message`, and
    // returns the Basic Authorization value to send (nil for none), the
    // caller's own, else the session store's unless the request already
    // sends one (`hasAuthorization`).
    NSString applyCredentialsBeforeChallenge(const Place& place, bool answered, bool hasAuthorization,
                                             const CFHTTPMessageRef& message);
    // After an answer that needed none: the caller's user name and password
    // worked, and later requests to `url`'s place send them at once.
    void recordAcceptedCredentials(const std::shared_ptr<NSURL>& url) const;
    // Keeps the answer that asked for credentials, and lets an authentication
    // object already in use follow it.
    void noteChallenge(CFHTTPMessageRef challenge);
    // Answers the kept challenge of the side that asked.
    Answer answerChallenge(const Given& given);
    // A hop to another origin: nothing meant for the first server goes on.
    void forgetServer();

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

    // The session store's entry for the place's server, or its proxy; after
    // a challenge the server's must be of the challenge's realm.
    NXSessionCredentialsRef sessionCredentials(const Place& place, bool proxy, bool answered) const;
    CFHTTPCredentials findCredentials(const Given& given, bool proxy) const;
    bool applyCredentials(const Given& given, bool proxy, const CFHTTPCredentials& credentials);
    void saveCredentialsToKeychain(const Place& place, bool proxy, const CFHTTPCredentials& credentials) const;
    // Asks whoever can supply credentials: the delegate, else the dialog, else nobody.
    Answer ask(const Given& given, bool proxy, bool refused, std::unique_lock<std::recursive_mutex> prompt) const;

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
};

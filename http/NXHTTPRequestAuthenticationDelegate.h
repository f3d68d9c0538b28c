#pragma once
// Who supplies credentials when a server (401) or a proxy (407) asks for
// them: a delegate (or queue) adopting one of these is called on the main
// thread, sets the credentials on the request's authentication() and calls
// the request's retryUsingSuppliedCredentials, or calls cancelAuthentication.

class NXHTTPRequest;

// Server credentials: `username` and `password` (and `domain` for NTLM).
class NXHTTPRequestAuthenticationDelegate {
public:
    virtual ~NXHTTPRequestAuthenticationDelegate() = default;
    virtual void authenticationNeededForRequest(NXHTTPRequest* request) = 0;
    // Whether it can answer now: one that passes the question on (the network
    // queue) can only while whoever it passes it to can.
    virtual bool answersAuthenticationNeeded() const { return true; }
};

// The same for proxy credentials (`proxyUsername`, `proxyPassword`, `proxyDomain`).
class NXHTTPRequestProxyAuthenticationDelegate {
public:
    virtual ~NXHTTPRequestProxyAuthenticationDelegate() = default;
    virtual void proxyAuthenticationNeededForRequest(NXHTTPRequest* request) = 0;
    virtual bool answersProxyAuthenticationNeeded() const { return true; }
};

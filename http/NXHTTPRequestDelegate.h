#pragma once
// Who hears of a request's life: the lifecycle delegate, and the delegate
// that takes the response body itself. Their methods are called on the main
// thread.

#include <functional>
#include <string>

#include "platform/foundation/NSString.h"

class NSObject;
class NXHTTPRequest;

// Lifecycle listener. Every method is optional; the default does nothing.
class NXHTTPRequestDelegate {
public:
    virtual ~NXHTTPRequestDelegate() = default;
    virtual void requestStarted(NXHTTPRequest* request) {}
    virtual void requestReceivedResponseHeaders(NXHTTPRequest* request) {}
    virtual void requestFinished(NXHTTPRequest* request) {}
    virtual void requestFailed(NXHTTPRequest* request) {}
};

// A delegate that takes the response body itself: bytes go to it instead of
// memory or a file.
class NXHTTPRequestDataDelegate {
public:
    virtual ~NXHTTPRequestDataDelegate() = default;
    virtual void request_didReceiveData(NXHTTPRequest* request, const NSData& data) = 0;
};

// The selector sent with the received bytes; `imp` is empty when none is set.
struct NXDataSEL {
    std::string name;
    std::function<bool(NSObject* receiver)> respondsTo;
    std::function<void(NSObject* receiver, NXHTTPRequest* request, const NSData& data)> imp;
};

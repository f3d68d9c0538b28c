#pragma once
// How each request left for the service, as the program itself tells it.
//
// A screen's request leaves one way: on the worker of its exchange
// (`Exchange`, app/Exchange.h), which marks the thread that sends for as
// long as the request runs (`Mark`); the transport reads the mark as a message leaves and tells the
// listener, if one is set, on the sending thread. A request sent any other
// way (a worker or thread of a screen's own, a step of its own on the main
// thread) leaves unmarked. With no listener, as outside tests, nothing is
// recorded: a mark costs one thread-local write.

#include <functional>
#include <string>
#include <typeinfo>

#include "platform/foundation/NSString.h"

enum class RequestWay { Unmarked, Exchange };

struct SentRequest {
    NSString type;        // the message's TYPE; "Login" for the authentication endpoint
    RequestWay way;       // the mark of the sending thread
    std::string screen;   // the class of the screen whose way marked it; "" unmarked
    bool onMainThread;    // whether it left from the main thread
};

class RequestWays {
public:
    // Marks the requests the calling thread sends while it lives.
    class Mark {
    public:
        Mark(RequestWay way, const std::type_info& screen);
        ~Mark();
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;

    private:
        RequestWay way_;
        const std::type_info* screen_;
    };

    // Whether the request left the way its mark names: an exchange's from a
    // worker.
    static bool throughOneWay(const SentRequest& sent);

    using Listener = std::function<void(const SentRequest&)>;
    // Told of every request that leaves from now on, on the sending thread;
    // an empty listener stops the record.
    static void setListener(Listener listener);

    // The transport: a message of this TYPE leaves from the calling thread.
    static void sending(const NSString& type);
};

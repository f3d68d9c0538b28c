#pragma once
// How each request left for the service, as the program itself tells it.
//
// A screen's request leaves one way: on the worker of its exchange
// (`Exchange`, exchange/Exchange.h), which marks the thread that sends for as
// long as the request runs (`Mark`); the transport reads the mark as a message leaves and tells the
// listener, if one is set, on the sending thread. A request sent any other
// way (a worker or thread of a screen's own, a step of its own on the main
// thread) leaves unmarked. With no listener, as outside tests, nothing is
// recorded: a mark costs one thread-local write.

#include <functional>
#include <source_location>
#include <string>
#include <typeinfo>
#include <version>

#include "platform/foundation/NSString.h"

enum class RequestWay { Unmarked, Exchange };

struct SentRequest {
    NSString type;        // the message's TYPE; "Login" for the authentication endpoint
    RequestWay way;       // the mark of the sending thread
    std::string screen;   // the class of the screen whose way marked it; "" unmarked
    bool onMainThread;    // whether it left from the main thread
    // Where the way was asked to send it: the source file as the compiler
    // named it and the function ("Class::method") the call is written in;
    // "" unmarked.
    std::string file;
    std::string function;
};

// Where a send is written. The compiler the fuzzing harnesses are built
// with (clang 14 on this standard library) has no std::source_location;
// there a send is recorded without its place, which only the checks of the
// screens' facts read.
#if defined(__cpp_lib_source_location)
using SendPlace = std::source_location;
#else
struct SendPlace {
    static constexpr SendPlace current() { return {}; }
    constexpr const char* file_name() const { return ""; }
    constexpr const char* function_name() const { return ""; }
};
#endif

class RequestWays {
public:
    // Marks the requests the calling thread sends while it lives, as sent
    // by the screen from where the way was asked to send them.
    class Mark {
    public:
        Mark(RequestWay way, const std::type_info& screen,
             const SendPlace& where = SendPlace::current());
        ~Mark();
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;

    private:
        RequestWay way_;
        const std::type_info* screen_;
        SendPlace where_;
    };

    // The function a source location's function name names, as it is
    // written where it is defined: "Class::method" for
    // "bool Class::method(int) const" and for a lambda within it.
    static std::string functionNamed(const char* functionName);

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

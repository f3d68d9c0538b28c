#pragma once
// The one way a control that sends holds further taps while its request
// runs: one tap, one request, one answer.
//
// The action names what it is about to send (the values the parent gave,
// never a time stamp) once it has checked them, and sends only when
// `take` lets it: a tap that would send again what is still on its way is
// held. A value changed meanwhile is another request and goes; the screen's
// `ReplyGate` then keeps the newest answer. The reply lets its request go
// (`letGo`) on the main thread before anything else, stale or not, and a
// screen gone takes its hold with it. A refusal of what was typed takes no
// hold: it is shown again at every tap. Main thread only.

#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "exchange/MainThreadCheck.h"
#include "platform/foundation/NSString.h"

template <class Screen, class... Steps>
class Exchange;

class SendHold {
public:
    // The values a request sends, nil as "".
    using Request = std::vector<NSString>;

protected:
    // Only the exchange (exchange/Exchange.h) takes a hold and lets it go: a
    // screen that did so by hand is how a control came to send twice or to
    // stay held after a failure. The hold's own tests reach them through a
    // class of theirs.

    // Whether a tap may send the request: false while the same one runs.
    [[nodiscard]] bool take(const Request& request)
    {
        checkMainThread();
        return running_.insert(key(request)).second;
    }
    void letGo(const Request& request)
    {
        checkMainThread();
        running_.erase(key(request));
    }

private:
    template <class Screen, class... Steps>
    friend class Exchange;

    static std::string key(const Request& request)
    {
        std::string k;
        for (const NSString& value : request) k += value.str() + '\x1f';
        return k;
    }

    std::set<std::string> running_;
};

// A screen's hold, as the exchanges in the program's code take it
// (`Exchange::holding<&Screen::hold>`): its class and the member's name.
// Each hold is listed once from the start, whether or not a tap ever takes
// it, so a hold no control of the road's catalogue takes is found without
// running it.
struct ListedHold {
    const std::type_info* screen;
    std::string member;
};

class SendHolds {
public:
    // The hold's one entry.
    template <auto Hold>
    static const ListedHold& of()
    {
        return Listed<Hold>::entry;
    }
    // Every hold an exchange in the program takes.
    static std::vector<const ListedHold*> listed();

private:
    template <class Member>
    struct ScreenOf;
    template <class Screen>
    struct ScreenOf<SendHold Screen::*> {
        using type = Screen;
    };
    // The member as the compiler spells the template's argument in the
    // function's own name: "... [with auto Hold = &Screen::hold]".
    template <auto Hold>
    static const char* spelled()
    {
        return __PRETTY_FUNCTION__;
    }
    static const ListedHold& list(const std::type_info& screen, const char* spelled);
    template <auto Hold>
    struct Listed {
        static inline const ListedHold& entry = list(typeid(typename ScreenOf<decltype(Hold)>::type), spelled<Hold>());
    };
};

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
#include <vector>

#include "app/MainThreadCheck.h"
#include "platform/foundation/NSString.h"

class SendHold {
public:
    // The values a request sends, nil as "".
    using Request = std::vector<NSString>;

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
    static std::string key(const Request& request)
    {
        std::string k;
        for (const NSString& value : request) k += value.str() + '\x1f';
        return k;
    }

    std::set<std::string> running_;
};

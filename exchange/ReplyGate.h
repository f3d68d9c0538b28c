#pragma once
// The one way a loading screen tells its newest answer from a stale one.
//
// A screen keeps a gate per thing it loads. Every request takes a ticket
// when it starts (`open`); every change the parent makes to what is shown
// (an addition, a deletion, another device, a refresh) moves the gate on
// (`supersede`), so a reply read on the service before that change is stale.
// The reply comes back through `answer`, on the main thread: whatever its
// request opened (a HUD, a loading box, the activity indicator, the flag
// that a page is on its way) is closed in every case, and the reply's data
// is taken only while no newer request or change came. So a dropped reply
// never leaves a spinner covering the screen, and a slow reply never puts
// back what a newer one showed.

#include <cstddef>
#include <memory>
#include <utility>

#include "exchange/MainThreadCheck.h"

template <class Screen, class... Steps>
class Exchange;

class ReplyGate {
public:
    using Ticket = unsigned;

    // A change the parent made: replies to requests made before it are stale.
    // No request is opened. The mark it gives tells later (`isNewest`)
    // whether anything came after the change.
    Ticket supersede()
    {
        checkMainThread();
        return ++newest_;
    }
    bool isNewest(Ticket ticket) const { return ticket == newest_; }
    // Requests opened and not yet answered, stale ones among them.
    bool busy() const { return inFlight_ > 0; }

protected:
    // Only the exchange (exchange/Exchange.h) opens a gate and answers through it:
    // a screen that did so by hand is how a spinner came to stay over a
    // screen. The gate's own tests reach them through a class of theirs.

    // A request starts: the replies to every earlier one become stale.
    Ticket open()
    {
        checkMainThread();
        ++inFlight_;
        return ++newest_;
    }

    // The reply to the request `ticket`: `close` ends what the request opened,
    // always; `apply` takes the reply's data only while it is the newest.
    // Whether the data was taken.
    template <class Close, class Apply>
    bool answer(Ticket ticket, Close&& close, Apply&& apply)
    {
        checkMainThread();
        if (inFlight_ > 0) --inFlight_;
        std::forward<Close>(close)();
        if (!isNewest(ticket)) return false;
        std::forward<Apply>(apply)();
        return true;
    }
    template <class Apply>
    bool answer(Ticket ticket, Apply&& apply)
    {
        return answer(ticket, [] {}, std::forward<Apply>(apply));
    }

private:
    template <class Screen, class... Steps>
    friend class Exchange;

    Ticket newest_ = 0;
    std::size_t inFlight_ = 0;
};

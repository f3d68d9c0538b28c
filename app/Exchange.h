#pragma once
// The one way a screen talks to the service.
//
// A screen (a controller or a page view) names what it asks for and what it
// does with the reply; the exchange does the rest, the same way everywhere:
// the request runs on a detached worker, which holds the screen only
// weakly, and hands the reply to the main thread without waiting; a screen
// gone meanwhile is skipped. Through the screen's `ReplyGate` a stale reply
// only closes what its request opened. The close step (the HUD, the loading
// box, the activity indicator) runs for every reply, stale or not. A control
// that sends names its `SendHold` and the values it sends: a tap that would
// send again what is still on its way sends nothing, and the hold is let go
// on every answer, success, refusal, failure or no reply alike, before
// anything else, so the control works again after it. A reply that must be
// kept with the screen gone (a password the service took) names what to do
// then (`whenGone`). One request may answer several gates, each taking its
// part of the reply (`answering`: one read of two lists); and a request that
// a step of the person's comes before (the SMS composer) is reserved at the
// tap, its hold spanning that step, and sent or cancelled at its end.
//
//     Exchange(screen).through(&Screen::gate_).holding(&Screen::sending_, {name})
//         .closing([](Screen& s) { s.hideHUD(); })
//         .send([name] { return Service::init()->ask(name); },
//               [](Screen& s, const Reply& reply) { s.show(reply); });
//
// A screen built to wait for its reply inside the tap, so that nothing can be
// tapped until it came (the PC period list's additions and deletions, the PC
// home page's commands and alert lists, the records tab's search, a record's
// "add to the black list"), sends on the main thread through
// `waitOnMainThread` and through nothing else. Both ways mark the requests
// they send (protocol/RequestWay.h), so a request sent any other way is told
// apart.
//
// Main thread only (the worker aside).

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/ReplyGate.h"
#include "app/SendHold.h"
#include "platform/foundation/NSThread.h"
#include "protocol/RequestWay.h"
#include "protocol/ServiceFailure.h"

template <class Screen>
class Exchange {
public:
    // The screen, and whether the reply is the newest (always, without a gate).
    using Close = std::function<void(Screen&, bool newest)>;

    explicit Exchange(std::shared_ptr<Screen> screen) : screen_(std::move(screen)) {}

    // The gate that tells this reply from a newer request's: the screen's
    // own, or one its owner shares with it.
    Exchange& through(ReplyGate Screen::*gate)
    {
        gate_ = [gate](Screen& screen) { return &(screen.*gate); };
        return *this;
    }
    Exchange& through(std::shared_ptr<ReplyGate> gate)
    {
        if (gate) gate_ = [gate](Screen&) { return gate.get(); };
        return *this;
    }
    // One of several the screen keeps (a gate per list it shows).
    Exchange& through(std::function<ReplyGate&(Screen&)> gate)
    {
        gate_ = [gate = std::move(gate)](Screen& screen) { return &gate(screen); };
        return *this;
    }
    // The control's hold, and the values the request sends.
    Exchange& holding(SendHold Screen::*hold, SendHold::Request values)
    {
        hold_ = hold;
        values_ = std::move(values);
        return *this;
    }
    // A part of the reply that another gate of the screen keeps, taken only
    // while that gate's request is the newest: `Reply` is what the request
    // returns. The parts go in order, before the close step and the step.
    template <class Reply>
    Exchange& answering(std::function<ReplyGate&(Screen&)> gate, std::function<void(Screen&, const Reply&)> part)
    {
        parts_.push_back({[gate = std::move(gate)](Screen& screen) { return &gate(screen); },
                          [part = std::move(part)](Screen& screen, const std::any& reply) {
                              part(screen, *std::any_cast<const Reply*>(reply));
                          }});
        return *this;
    }
    // What the request opened, closed for every reply, stale ones included.
    Exchange& closing(std::function<void(Screen&)> close)
    {
        close_ = [close = std::move(close)](Screen& screen, bool) { close(screen); };
        return *this;
    }
    Exchange& closing(Close close)
    {
        close_ = std::move(close);
        return *this;
    }
    // A close step that tells what came, for every reply: `Reply` is what
    // the request returns (`closing<bool>(...)`).
    template <class Reply>
    Exchange& closing(std::function<void(Screen&, const Reply&)> close)
    {
        told_ = [close = std::move(close)](Screen& screen, const std::any& reply) {
            close(screen, *std::any_cast<const Reply*>(reply));
        };
        return *this;
    }
    // What must still be done with the reply when the screen is gone (a
    // change the service took is kept): `Reply` is what the request returns.
    template <class Reply>
    Exchange& whenGone(std::function<void(const Reply&)> keep)
    {
        gone_ = [keep = std::move(keep)](const std::any& reply) { keep(*std::any_cast<const Reply*>(reply)); };
        return *this;
    }

    // The tap of a control whose request goes only once a step of the
    // person's has ended (the SMS composer): takes the control's hold, which
    // spans the step, so taps meanwhile bring no second step. False while the
    // same request is held. The step's end sends it (`reserved().send(...)`)
    // or, when nothing is to go, cancels it, and the control works again.
    bool reserve() { return screen_ && hold_ && ((*screen_).*hold_).take(values_); }
    void cancel()
    {
        if (screen_ && hold_) ((*screen_).*hold_).letGo(values_);
    }
    // The hold was taken by `reserve`: the request carries it, and lets it
    // go on its answer.
    Exchange& reserved()
    {
        reserved_ = true;
        return *this;
    }

    // A request whose reply goes only to its parts and its close step.
    template <class Request>
    bool send(Request request)
    {
        return send(std::move(request), [](Screen&, const auto&) {});
    }
    // Sends unless the control's hold keeps this tap back; whether it went.
    // `step(screen, reply)` takes the newest reply on the main thread.
    template <class Request, class Step>
    bool send(Request request, Step step)
    {
        using Reply = std::decay_t<std::invoke_result_t<Request&>>;
        if (!screen_) return false;
        if (hold_ && !reserved_ && !((*screen_).*hold_).take(values_)) return false;
        const ReplyGate::Ticket ticket = gate_ ? gate_(*screen_)->open() : 0;
        std::vector<ReplyGate::Ticket> partTickets;
        for (const Part& part : parts_) partTickets.push_back(part.gate(*screen_)->open());
        std::weak_ptr<Screen> weak = screen_;
        NSThread::detachNewThreadWithBlock([weak, request = std::move(request), step = std::move(step), gate = gate_,
                                            hold = hold_, values = values_, parts = parts_,
                                            partTickets = std::move(partTickets), close = close_, told = told_,
                                            gone = gone_, ticket]() mutable {
            Reply reply = [&] {
                RequestWays::Mark mark(RequestWay::Exchange, typeid(Screen));
                return request();
            }();
            const ServiceFailure failure = ServiceFailures::latest();
            NSThread::performBlockOnMainThread([weak, reply = std::move(reply), failure, step = std::move(step),
                                                gate = std::move(gate), hold, values = std::move(values),
                                                parts = std::move(parts), partTickets = std::move(partTickets),
                                                close = std::move(close), told = std::move(told),
                                                gone = std::move(gone), ticket] {
                // The reply is taken knowing why its request failed, if it did.
                ServiceFailures::Scope failed(failure);
                auto screen = weak.lock();
                if (!screen) {
                    if (gone) gone(std::any(&reply));
                    return;
                }
                if (hold) ((*screen).*hold).letGo(values);
                for (std::size_t i = 0; i < parts.size(); ++i)
                    parts[i].gate(*screen)->answer(partTickets[i], [&] { parts[i].take(*screen, std::any(&reply)); });
                ReplyGate* replies = gate ? gate(*screen) : nullptr;
                auto closeAll = [&] {
                    if (close) close(*screen, !replies || replies->isNewest(ticket));
                    if (told) told(*screen, std::any(&reply));
                };
                auto apply = [&] { step(*screen, reply); };
                if (replies) {
                    replies->answer(ticket, closeAll, apply);
                    return;
                }
                closeAll();
                apply();
            }, false);
        });
        return true;
    }

private:
    struct Part {
        std::function<ReplyGate*(Screen&)> gate;
        std::function<void(Screen&, const std::any&)> take;
    };

    std::shared_ptr<Screen> screen_;
    std::function<ReplyGate*(Screen&)> gate_;
    SendHold Screen::*hold_ = nullptr;
    SendHold::Request values_;
    bool reserved_ = false;
    std::vector<Part> parts_;
    Close close_;
    std::function<void(Screen&, const std::any&)> told_;
    std::function<void(const std::any&)> gone_;
};

// Runs the request at once on the main thread and answers its reply: the way
// of a screen that waits for its reply inside the tap (see above). `screen`
// names who asks.
template <class Screen, class Request>
auto waitOnMainThread(const Screen& screen, Request request)
{
    checkMainThread();
    RequestWays::Mark mark(RequestWay::MainThreadWait, typeid(screen));
    ServiceFailures::note(ServiceFailure::None);  // nothing of an earlier wait is this request's
    return request();
}

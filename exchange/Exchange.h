#pragma once
// The one way a screen talks to the service.
//
// A screen (a controller or a page view) names what it asks for and what it
// does with the reply; the exchange does the rest, the same way everywhere:
// the request runs on a detached worker, which holds the screen only
// weakly, and hands the reply to the main thread without waiting; a screen
// gone meanwhile is skipped. Through the screen's `ReplyGate` a stale reply
// only closes what its request opened. The close step (the activity
// indicator) runs for every reply, stale or not. A control
// that sends names its `SendHold` and the values it sends: a tap that would
// send again what is still on its way sends nothing, and the hold is let go
// on every answer, success, refusal, failure or no reply alike, before
// anything else, so the control works again after it. A reply that must be
// kept with the screen gone (a password the service took) names what to do
// then (`whenGone`). One request may answer several gates, each taking its
// part of the reply (`answering`: one read of two lists); and a request that
// a step of the person's comes before (the SMS composer) is reserved at the
// tap, its hold spanning that step, and sent or cancelled at its end. A list
// whose page did not come asks again after its cursor's back-off, while the
// screen is still there (`retrying`: the step tells the cursor it `failed`).
//
// A screen's own later steps (the next pass of the main loop, a timer) hold
// it the same way, weakly: `soon` and `after` run while the screen is there,
// and a screen gone is not kept for them: its step is skipped, and a
// repeating timer ends. These are the only ways a screen has to a worker,
// the main thread or a timer: the platform's own calls are refused where
// screens are compiled (platform/foundation/NXNotInScreens.h).
//
// The reply's type is what the request returns; every step that takes it
// (the step, `answering`, `telling`, `whenGone`) is checked against it when
// the exchange is built, so a step that takes another type does not compile.
//
// What the person sees of a request is declared on it too: a waiting box
// while it is out (`waiting`), opened at the send and closed for every
// reply, stale ones included, before anything else the reply does; and the
// message its newest reply leaves (`saying`), flashed where the box was
// (exchange/WaitingBox.h). A screen's own loading box (or a list's spinner) is
// declared the same way (`waiting(&Screen::loading)`): started at the send,
// stopped once the last request showing it has answered, stale ones and
// those of a screen gone included. A screen opens or closes no box itself,
// nor starts or stops its loading box.
// A request to the service returns its reply or why none came
// (protocol/ServiceReply.h), so the step tells its own request's failure.
//
//     Exchange(screen).through(&Screen::gate_).holding<&Screen::sending_>({name})
//         .waiting(L("loading"))
//         .saying([](Screen&, const Reply& reply) { return reply ? NSString() : L("failed"); })
//         .send([name] { return Service::init()->ask(name); },
//               [](Screen& s, const Reply& reply) { s.show(reply); });
//
// Nothing waits for a reply on the main thread: the window goes on drawing
// and answering while a reply is on its way. The exchange marks the
// requests it sends (protocol/RequestWay.h), so a request sent any other
// way is told apart.
//
// Main thread only (the worker aside).

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "exchange/ListPaging.h"
#include "exchange/ExchangeThreads.h"
#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "exchange/WaitingBox.h"
#include "platform/foundation/NSTimer.h"
#include "protocol/RequestWay.h"

namespace exchangesteps {

// What a request is sent with, whatever its reply.
template <class Screen>
struct Settings {
    std::shared_ptr<Screen> screen;
    std::function<ReplyGate*(Screen&)> gate;
    SendHold Screen::*hold = nullptr;
    SendHold::Request values;
    bool reserved = false;
    std::function<void(Screen&, bool newest)> close;
    std::function<PageCursor&(Screen&)> cursor;
    std::function<void(Screen&)> askAgain;
    // The view the waiting box shows over while the request is out, and its text.
    std::function<UIView*(Screen&)> waitingOver;
    NSString waitingText;
    // The screen's own view that shows while the request is out (its loading box, a list's spinner).
    std::function<ShownWhileOut(Screen&, const ReplyGate*)> shown;
};

// The steps that take the reply, each kept with its own type.
template <class Screen, class Take>
struct Part {
    std::function<ReplyGate*(Screen&)> gate;
    Take take;
};
template <class Tell>
struct Told {
    Tell tell;
};
template <class Keep>
struct Gone {
    Keep keep;
};
template <class Screen, class Say>
struct Said {
    Say say;
    std::function<UIView*(Screen&)> over;
    NSTimeInterval seconds;
};

template <class T>
struct IsPart : std::false_type {};
template <class Screen, class Take>
struct IsPart<Part<Screen, Take>> : std::true_type {};
template <class T>
struct IsTold : std::false_type {};
template <class Tell>
struct IsTold<Told<Tell>> : std::true_type {};
template <class T>
struct IsGone : std::false_type {};
template <class Keep>
struct IsGone<Gone<Keep>> : std::true_type {};
template <class T>
struct IsSaid : std::false_type {};
template <class Screen, class Say>
struct IsSaid<Said<Screen, Say>> : std::true_type {};

// Whether a step takes what the request returns.
template <class Screen, class Reply, class Step>
constexpr bool takes()
{
    if constexpr (IsPart<Step>::value)
        return std::is_invocable_v<decltype(std::declval<Step&>().take)&, Screen&, const Reply&>;
    else if constexpr (IsTold<Step>::value)
        return std::is_invocable_v<decltype(std::declval<Step&>().tell)&, Screen&, const Reply&>;
    else if constexpr (IsSaid<Step>::value)
        return std::is_convertible_v<std::invoke_result_t<decltype(std::declval<Step&>().say)&, Screen&, const Reply&>,
                                     NSString>;
    else
        return std::is_invocable_v<decltype(std::declval<Step&>().keep)&, const Reply&>;
}

// Runs `each(step, index)` for the steps in order.
template <class Tuple, class Each, std::size_t... I>
void forEachStep(Tuple& steps, Each&& each, std::index_sequence<I...>)
{
    (each(std::get<I>(steps), I), ...);
}
template <class... Steps, class Each>
void forEachStep(std::tuple<Steps...>& steps, Each&& each)
{
    forEachStep(steps, each, std::index_sequence_for<Steps...>{});
}

// A request whose reply goes only to its parts and its close step.
struct NoStep {
    template <class Screen, class Reply>
    void operator()(Screen&, const Reply&) const
    {
    }
};

}  // namespace exchangesteps

// A screen's own later steps, holding it weakly as a reply does, run while
// it is still there. Copied into a worker, it hops back to the main thread.
template <class Screen>
class Later {
public:
    explicit Later(std::weak_ptr<Screen> screen) : screen_(std::move(screen)) {}

    // On the main loop's next pass.
    void soon(std::function<void(Screen&)> step) const
    {
        ExchangeThreads::onMainThread([screen = screen_, step = std::move(step)] {
            if (auto there = screen.lock()) step(*there);
        });
    }
    // After `seconds` (and every `seconds`, repeated): the timer, to stop it
    // earlier. A screen gone by then ends the timer instead.
    std::shared_ptr<NSTimer> after(NSTimeInterval seconds, std::function<void(Screen&)> step, bool repeats = false) const
    {
        return ExchangeThreads::schedule(seconds, repeats, [screen = screen_, step = std::move(step)](NSTimer& timer) {
            if (auto there = screen.lock())
                step(*there);
            else
                timer.invalidate();
        });
    }

private:

    std::weak_ptr<Screen> screen_;
};

template <class Screen, class... Steps>
class Exchange {
public:
    // The screen, and whether the reply is the newest (always, without a gate).
    using Close = std::function<void(Screen&, bool newest)>;

    explicit Exchange(std::shared_ptr<Screen> screen) { settings_.screen = std::move(screen); }

    // The gate that tells this reply from a newer request's: the screen's
    // own, or one its owner shares with it.
    Exchange& through(ReplyGate Screen::*gate)
    {
        settings_.gate = [gate](Screen& screen) { return &(screen.*gate); };
        return *this;
    }
    Exchange& through(std::shared_ptr<ReplyGate> gate)
    {
        if (gate) settings_.gate = [gate](Screen&) { return gate.get(); };
        return *this;
    }
    // One of several the screen keeps (a gate per list it shows).
    Exchange& through(std::function<ReplyGate&(Screen&)> gate)
    {
        settings_.gate = [gate = std::move(gate)](Screen& screen) { return &gate(screen); };
        return *this;
    }
    // The control's hold, and the values the request sends.
    template <SendHold Screen::*Hold>
    Exchange& holding(SendHold::Request values)
    {
        (void)SendHolds::of<Hold>();
        settings_.hold = Hold;
        settings_.values = std::move(values);
        return *this;
    }
    // A waiting box with the text (none: the spinner alone) over the screen,
    // or over the window, while the request is out. It opens when the
    // request goes (a tap the control's hold keeps back opens none) and
    // closes for every reply, stale ones included, and with the screen gone.
    Exchange& waiting(const NSString& text = NSString(), ShownOver over = ShownOver::Screen)
    {
        settings_.waitingOver = overFor(over);
        settings_.waitingText = text;
        return *this;
    }
    // The screen's own loading box (or a list's spinner), shown while the
    // request is out: started when the request goes and stopped once its
    // reply, stale or not, has been taken (with the screen gone too), unless
    // another request that shows it is still out; a later request through
    // the same gate takes over the earlier ones' part. A step that sends the
    // next request showing it keeps it up across both. A box and a spinner
    // declared on one request both show while it is out.
    Exchange& waiting(std::shared_ptr<LoadingBoxView> Screen::*box)
    {
        alsoShown([box](Screen& screen, const ReplyGate* gate) { return showWhileOut((screen.*box).get(), gate); });
        return *this;
    }
    Exchange& waiting(std::function<UIActivityIndicatorView*(Screen&)> spinner)
    {
        alsoShown([spinner = std::move(spinner)](Screen& screen, const ReplyGate* gate) {
            return showWhileOut(spinner(screen), gate);
        });
        return *this;
    }
    // The screen's loading box marks the send and fades out while the
    // request runs; every reply takes it off the screen (`fadeWhileOut`).
    Exchange& fading(std::shared_ptr<LoadingBoxView> Screen::*box)
    {
        settings_.shown = [box](Screen& screen, const ReplyGate*) { return fadeWhileOut((screen.*box).get()); };
        return *this;
    }
    // What the request opened, closed for every reply, stale ones included.
    Exchange& closing(std::function<void(Screen&)> close)
    {
        settings_.close = [close = std::move(close)](Screen& screen, bool) { close(screen); };
        return *this;
    }
    Exchange& closing(Close close)
    {
        settings_.close = std::move(close);
        return *this;
    }
    // The list's cursor, and how the screen asks for the page again: when
    // the step tells the cursor the page did not come (`failed`), the page
    // is asked again after the back-off, while the screen is still there.
    Exchange& retrying(std::function<PageCursor&(Screen&)> cursor, std::function<void(Screen&)> askAgain)
    {
        settings_.cursor = std::move(cursor);
        settings_.askAgain = std::move(askAgain);
        return *this;
    }

    // A part of the reply that another gate of the screen keeps, taken only
    // while that gate's request is the newest: `part(screen, reply)`. The
    // parts go in order, before the close step and the step.
    template <class Take>
    auto answering(std::function<ReplyGate&(Screen&)> gate, Take part) const
    {
        return with(exchangesteps::Part<Screen, Take>{[gate = std::move(gate)](Screen& screen) { return &gate(screen); },
                                                 std::move(part)});
    }
    // A close step that tells what came, for every reply, stale ones
    // included: `tell(screen, reply)`, after the close step.
    template <class Tell>
    auto telling(Tell tell) const
    {
        return with(exchangesteps::Told<Tell>{std::move(tell)});
    }
    // The message the newest reply leaves for the person: `say(screen, reply)`
    // gives its text (none: nothing to say), flashed over the screen (or the
    // window) for `seconds`, never less than a person takes to read it,
    // after the close steps and before the step. A stale reply says nothing:
    // the newer request's answer is what counts.
    template <class Say>
    auto saying(Say say, ShownOver over = ShownOver::Screen, NSTimeInterval seconds = 0) const
    {
        return with(exchangesteps::Said<Screen, Say>{std::move(say), overFor(over), seconds});
    }
    // What must still be done with the reply when the screen is gone (a
    // change the service took is kept): `keep(reply)`.
    template <class Keep>
    auto whenGone(Keep keep) const
    {
        return with(exchangesteps::Gone<Keep>{std::move(keep)});
    }

    // The tap of a control whose request goes only once a step of the
    // person's has ended (the SMS composer): takes the control's hold, which
    // spans the step, so taps meanwhile bring no second step. False while the
    // same request is held. The step's end sends it (`reserved().send(...)`)
    // or, when nothing is to go, cancels it, and the control works again.
    bool reserve() { return settings_.screen && settings_.hold && hold().take(settings_.values); }
    void cancel()
    {
        if (settings_.screen && settings_.hold) hold().letGo(settings_.values);
    }
    // The hold was taken by `reserve`: the request carries it, and lets it
    // go on its answer.
    Exchange& reserved()
    {
        settings_.reserved = true;
        return *this;
    }

    // The screen's own later steps (see `Later`).
    Later<Screen> later() const { return Later<Screen>(settings_.screen); }
    void soon(std::function<void(Screen&)> step) const { later().soon(std::move(step)); }
    std::shared_ptr<NSTimer> after(NSTimeInterval seconds, std::function<void(Screen&)> step, bool repeats = false) const
    {
        return later().after(seconds, std::move(step), repeats);
    }

    // A request whose reply goes only to its parts and its close step.
    template <class Request>
    bool send(Request request, const SendPlace& where = SendPlace::current())
    {
        return send(std::move(request), exchangesteps::NoStep{}, where);
    }
    // Sends unless the control's hold keeps this tap back; whether it went.
    // The request is marked with the screen and the place of this call, as
    // the screen's facts are checked against it (app/ScreenFacts.h).
    // `step(screen, reply)` takes the newest reply on the main thread.
    template <class Request, class Step>
    bool send(Request request, Step step, const SendPlace& where = SendPlace::current())
    {
        using Reply = std::decay_t<std::invoke_result_t<Request&>>;
        static_assert(std::is_invocable_v<Step&, Screen&, const Reply&>, "the step takes what the request returns");
        static_assert((exchangesteps::takes<Screen, Reply, Steps>() && ...), "a step takes what the request returns");
        const exchangesteps::Settings<Screen>& s = settings_;
        if (!s.screen) return false;
        if (s.hold && !s.reserved && !hold().take(s.values)) return false;
        std::weak_ptr<Screen> weak = s.screen;
        if (s.cursor)
            s.cursor(*s.screen).askAgainWith([weak, askAgain = s.askAgain] {
                if (auto screen = weak.lock()) askAgain(*screen);
            });
        ReplyGate* const gate = s.gate ? s.gate(*s.screen) : nullptr;
        const ReplyGate::Ticket ticket = gate ? gate->open() : 0;
        std::shared_ptr<ProgressHUD> box = s.waitingOver ? openWaitingBox(s.waitingOver(*s.screen), s.waitingText) : nullptr;
        ShownWhileOut shown = s.shown ? s.shown(*s.screen, gate) : nullptr;
        std::array<ReplyGate::Ticket, sizeof...(Steps)> partTickets{};
        exchangesteps::forEachStep(steps_, [&](auto& each, std::size_t i) {
            if constexpr (exchangesteps::IsPart<std::decay_t<decltype(each)>>::value) partTickets[i] = each.gate(*s.screen)->open();
        });
        // The worker and the reply hold the screen only weakly.
        exchangesteps::Settings<Screen> settings = s;
        settings.screen.reset();
        ExchangeThreads::detach([weak, request = std::move(request), step = std::move(step), settings = std::move(settings),
                                 steps = steps_, partTickets, ticket, box = std::move(box), shown = std::move(shown),
                                 where]() mutable {
            Reply reply = [&] {
                RequestWays::Mark mark(RequestWay::Exchange, typeid(Screen), where);
                return request();
            }();
            ExchangeThreads::onMainThread([weak, reply = std::move(reply), step = std::move(step),
                                           settings = std::move(settings), steps = std::move(steps), partTickets, ticket,
                                           box = std::move(box), shown = std::move(shown)]() mutable {
                if (box) closeWaitingBox(box);
                answer(weak.lock(), reply, step, settings, steps, partTickets, ticket);
                // Let go after the step, so that a box the next request shows stays up.
                shown.reset();
            });
        });
        return true;
    }

private:
    template <class, class...>
    friend class Exchange;

    Exchange(exchangesteps::Settings<Screen> settings, std::tuple<Steps...> steps)
        : settings_(std::move(settings)), steps_(std::move(steps))
    {
    }

    // One more view shown while the request is out, beside those declared.
    void alsoShown(std::function<ShownWhileOut(Screen&, const ReplyGate*)> shown)
    {
        if (!settings_.shown) {
            settings_.shown = std::move(shown);
            return;
        }
        settings_.shown = [first = std::move(settings_.shown), then = std::move(shown)](Screen& screen, const ReplyGate* gate) {
            return ShownWhileOut(std::make_shared<std::pair<ShownWhileOut, ShownWhileOut>>(first(screen, gate), then(screen, gate)));
        };
    }

    template <class Step>
    Exchange<Screen, Steps..., Step> with(Step step) const
    {
        return {settings_, std::tuple_cat(steps_, std::tuple<Step>(std::move(step)))};
    }

    SendHold& hold() const { return (*settings_.screen).*settings_.hold; }

    static std::function<UIView*(Screen&)> overFor(ShownOver over)
    {
        if (over == ShownOver::Window) return [](Screen&) { return keyWindow(); };
        return [](Screen& screen) { return viewOf(screen); };
    }

    // The reply on the main thread: the hold let go first, whichever reply
    // is the newest, then the parts, the close steps, the message and the step.
    template <class Reply, class Step>
    static void answer(const std::shared_ptr<Screen>& screen, const Reply& reply, Step& step,
                       const exchangesteps::Settings<Screen>& settings, std::tuple<Steps...>& steps,
                       const std::array<ReplyGate::Ticket, sizeof...(Steps)>& partTickets, ReplyGate::Ticket ticket)
    {
        if (!screen) {
            exchangesteps::forEachStep(steps, [&](auto& gone, std::size_t) {
                if constexpr (exchangesteps::IsGone<std::decay_t<decltype(gone)>>::value) gone.keep(reply);
            });
            return;
        }
        if (settings.hold) ((*screen).*settings.hold).letGo(settings.values);
        exchangesteps::forEachStep(steps, [&](auto& part, std::size_t i) {
            if constexpr (exchangesteps::IsPart<std::decay_t<decltype(part)>>::value)
                part.gate(*screen)->answer(partTickets[i], [&] { part.take(*screen, reply); });
        });
        ReplyGate* replies = settings.gate ? settings.gate(*screen) : nullptr;
        auto closeAll = [&] {
            if (settings.close) settings.close(*screen, !replies || replies->isNewest(ticket));
            exchangesteps::forEachStep(steps, [&](auto& told, std::size_t) {
                if constexpr (exchangesteps::IsTold<std::decay_t<decltype(told)>>::value) told.tell(*screen, reply);
            });
        };
        auto apply = [&] {
            exchangesteps::forEachStep(steps, [&](auto& said, std::size_t) {
                if constexpr (exchangesteps::IsSaid<std::decay_t<decltype(said)>>::value) {
                    const NSString text = said.say(*screen, reply);
                    if (!text.isNil() && text.length() > 0) flash(said.over(*screen), text, said.seconds);
                }
            });
            step(*screen, reply);
        };
        if (replies) {
            replies->answer(ticket, closeAll, apply);
            return;
        }
        closeAll();
        apply();
    }

    exchangesteps::Settings<Screen> settings_;
    std::tuple<Steps...> steps_;
};

template <class Screen>
Exchange(std::shared_ptr<Screen>) -> Exchange<Screen>;


// The exchange's own rules, each setting alone and together: which reply is
// taken, what is closed for every reply, when a control's hold is let go,
// what is kept with the screen gone, the order the parts of one reply go in,
// a request reserved before a step of the person's, and a page asked again.
// The requests run on the exchange's own workers; each waits until the test
// lets its reply go, so the replies come in the order a case names.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/AppText.h"
#include "exchange/Exchange.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/UIWindow.h"
#include "protocol/ServiceReply.h"
#include "protocol/ServiceSOAP.h"
#include "tools/testserver/BadAnswers.h"
#include "ui/LoadingBoxView.h"
#include "ui/ProgressHUD.h"

// A screen with one of everything an exchange is given.
struct ExchangeScreen {
    ReplyGate gate, firstList, secondList;
    SendHold sending;
    PageCursor cursor;
    std::vector<std::string> log;
};

// A screen with a view, which a request's box and message show over.
struct ViewScreen : UIView {
    ReplyGate gate;
    SendHold sending;
    std::vector<std::string> log;
};

// A screen with its own loading box, which its requests show while they are out.
struct BoxScreen : UIView {
    ReplyGate gate;
    std::shared_ptr<LoadingBoxView> loading = LoadingBoxView::initWithTitle("loading");
    std::vector<std::string> log;
};

// A screen that tells why its request failed.
struct TellingScreen {
    NSString told;
    std::optional<ServiceFailure::Kind> kind;
};

namespace {

// Bounds every wait for a worker or a reply (real seconds).
constexpr NSTimeInterval kBound = 10;

// The replies the test lets go, one request at a time.
class Valve {
public:
    void open(const std::string& name)
    {
        std::lock_guard hold(lock_);
        opened_.insert(name);
        changed_.notify_all();
    }
    // On the worker: waits until `name` may answer.
    void waitFor(const std::string& name)
    {
        std::unique_lock hold(lock_);
        changed_.wait_for(hold, std::chrono::seconds(int(kBound)), [&] { return opened_.count(name) > 0; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::set<std::string> opened_;
};

class ExchangeTest : public ::testing::Test {
protected:
    // A request that answers `reply`, once the test lets it go.
    auto request(const std::string& reply)
    {
        return [valve = valve_, reply] {
            valve->waitFor(reply);
            return reply;
        };
    }
    // A request to the service that ends as `outcome`, once the test lets
    // `name` go.
    auto request(const std::string& name, ServiceReply<std::string> outcome)
    {
        return [valve = valve_, name, outcome] {
            valve->waitFor(name);
            return outcome;
        };
    }
    // A step that writes what it took into the screen's log.
    static auto logged(const std::string& what)
    {
        return [what](ExchangeScreen& screen, const std::string& reply) { screen.log.push_back(what + ":" + reply); };
    }
    // Lets `reply` go and runs the main loop until the screen's log has `count` lines.
    bool answer(const std::string& reply, std::size_t count)
    {
        valve_->open(reply);
        return NSRunLoop::mainRunLoop()->runUntil([&] { return screen_->log.size() >= count; }, kBound);
    }
    std::vector<std::string> log() const { return screen_->log; }
    // Whether the values may be sent now, as a composer's step asks before
    // it sends; the hold that takes is let go again.
    bool heldNoMore(const NSString& values)
    {
        auto exchange = Exchange(screen_);
        if (!exchange.holding<&ExchangeScreen::sending>({values}).reserve()) return false;
        exchange.cancel();
        return true;
    }

    std::shared_ptr<Valve> valve_ = std::make_shared<Valve>();
    std::shared_ptr<ExchangeScreen> screen_ = std::make_shared<ExchangeScreen>();
};

using Log = std::vector<std::string>;

TEST_F(ExchangeTest, ThroughAGateOnlyTheNewestReplyIsTakenAndEveryOneIsClosed)
{
    // Each row: the order the replies of two requests come back in.
    for (const char* order : {"ab", "ba"}) {
        screen_ = std::make_shared<ExchangeScreen>();
        valve_ = std::make_shared<Valve>();
        for (const char* name : {"a", "b"})
            Exchange(screen_)
                .through(&ExchangeScreen::gate)
                .closing([](ExchangeScreen& screen, bool newest) { screen.log.push_back(newest ? "close newest" : "close stale"); })
                .send(request(name), logged("step"));
        const std::string first(1, order[0]), second(1, order[1]);
        ASSERT_TRUE(answer(first, first == "a" ? 1 : 2)) << order;
        ASSERT_TRUE(answer(second, 3)) << order;
        const Log expected = first == "a" ? Log{"close stale", "close newest", "step:b"}
                                          : Log{"close newest", "step:b", "close stale"};
        EXPECT_EQ(log(), expected) << order;
        EXPECT_FALSE(screen_->gate.busy()) << order;
    }
}

TEST_F(ExchangeTest, WithoutAGateEveryReplyIsTakenAndClosedAsTheNewest)
{
    Exchange(screen_)
        .closing([](ExchangeScreen& screen, bool newest) { screen.log.push_back(newest ? "close newest" : "close stale"); })
        .send(request("a"), logged("step"));
    ASSERT_TRUE(answer("a", 2));
    EXPECT_EQ(log(), (Log{"close newest", "step:a"}));
}

// Every kind of answer lets the control's hold go before anything else, and
// the step reads why its request failed, if it did.
TEST_F(ExchangeTest, EveryKindOfAnswerLetsTheHoldGoFirst)
{
    using Kind = ServiceFailure::Kind;
    const struct {
        const char* kind;
        const char* reply;
        ServiceReply<std::string> outcome;
    } cases[] = {{"success", "ok", std::string("ok")},
                 {"refusal", "refused", ServiceFailure::refused("-1")},
                 {"failure", "", ServiceFailure::of(Kind::NoAnswer)},
                 {"no reply", "", ServiceFailure::of(Kind::TimedOut)}};
    for (const auto& c : cases) {
        screen_ = std::make_shared<ExchangeScreen>();
        valve_ = std::make_shared<Valve>();
        auto send = [&] {
            return Exchange(screen_)
                .holding<&ExchangeScreen::sending>({"13800000000"})
                .closing([this](ExchangeScreen& screen) {
                    screen.log.push_back(heldNoMore("13800000000") ? "held no more" : "still held");
                })
                .send(request(c.reply, c.outcome), [](ExchangeScreen& screen, const ServiceReply<std::string>& reply) {
                    screen.log.push_back(reply ? "answered" : "failed");
                });
        };
        ASSERT_TRUE(send()) << c.kind;
        EXPECT_FALSE(send()) << c.kind << ": a second tap sent the same request again";
        ASSERT_TRUE(answer(c.reply, 2)) << c.kind;
        EXPECT_EQ(log(), (Log{"held no more", c.outcome ? "answered" : "failed"})) << c.kind;
        EXPECT_TRUE(send()) << c.kind << ": the control stays held after its answer";
        valve_->open(c.reply);
        ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return log().size() == 4; }, kBound)) << c.kind;
    }
}

// The hour grid's Submit, a timed lock, a password change: values sent,
// then others before the first answer. The first answer is stale, and must
// still let its values go, or sending them again does nothing for good.
TEST_F(ExchangeTest, AStaleAnswerLetsItsValuesGo)
{
    auto send = [&](const std::string& values) {
        return Exchange(screen_)
            .through(&ExchangeScreen::gate)
            .holding<&ExchangeScreen::sending>({NSString(values)})
            .send(request(values), logged("step"));
    };
    ASSERT_TRUE(send("08:00"));
    ASSERT_TRUE(send("09:00"));
    valve_->open("08:00");
    ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return heldNoMore("08:00"); }, kBound))
        << "the stale answer kept its values held";
    ASSERT_TRUE(answer("09:00", 1));
    EXPECT_EQ(log(), (Log{"step:09:00"}));
    EXPECT_TRUE(send("08:00")) << "the first values stay held";
    ASSERT_TRUE(answer("08:00", 2));
}

TEST_F(ExchangeTest, ATellingCloseSeesEveryReplyStaleOnesIncluded)
{
    for (const char* name : {"a", "b"})
        Exchange(screen_)
            .through(&ExchangeScreen::gate)
            .telling([](ExchangeScreen& screen, const std::string& reply) { screen.log.push_back("told:" + reply); })
            .send(request(name), logged("step"));
    ASSERT_TRUE(answer("a", 1));
    ASSERT_TRUE(answer("b", 3));
    EXPECT_EQ(log(), (Log{"told:a", "told:b", "step:b"}));
}

TEST_F(ExchangeTest, AReplyForAScreenGoneGoesOnlyToWhatMustBeKept)
{
    auto kept = std::make_shared<std::vector<std::string>>();
    Exchange(screen_)
        .whenGone([kept](const std::string& reply) { kept->push_back(reply); })
        .send(request("a"), [kept](ExchangeScreen&, const std::string&) { kept->push_back("step"); });
    std::weak_ptr<ExchangeScreen> gone = screen_;
    screen_.reset();
    EXPECT_TRUE(gone.expired()) << "a request on its way holds its screen";
    valve_->open("a");
    EXPECT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return !kept->empty(); }, kBound));
    EXPECT_EQ(*kept, (Log{"a"}));
}

// One read of two lists: each part is taken while its own gate's request is
// the newest, in the order given, before the close step and the step.
TEST_F(ExchangeTest, ThePartsOfAReplyGoInOrderEachThroughItsOwnGate)
{
    const struct {
        const char* name;
        bool otherChanged;
        Log expected;
    } cases[] = {{"both lists", false, {"first:r", "second:r", "close", "step:r"}},
                 {"the second list changed meanwhile", true, {"first:r", "close", "step:r"}}};
    for (const auto& c : cases) {
        screen_ = std::make_shared<ExchangeScreen>();
        valve_ = std::make_shared<Valve>();
        auto part = [](const char* name) {
            return [name](ExchangeScreen& screen, const std::string& reply) { screen.log.push_back(name + (":" + reply)); };
        };
        Exchange(screen_)
            .through(&ExchangeScreen::gate)
            .answering([](ExchangeScreen& screen) -> ReplyGate& { return screen.firstList; }, part("first"))
            .answering([](ExchangeScreen& screen) -> ReplyGate& { return screen.secondList; }, part("second"))
            .closing([](ExchangeScreen& screen) { screen.log.push_back("close"); })
            .send(request("r"), logged("step"));
        if (c.otherChanged) screen_->secondList.supersede();
        ASSERT_TRUE(answer("r", c.expected.size())) << c.name;
        EXPECT_EQ(log(), c.expected) << c.name;
    }
}

// The SMS composer: the tap reserves the control, its end sends or cancels.
TEST_F(ExchangeTest, AReservedRequestHoldsTheControlUntilItsAnswerOrItsCancel)
{
    auto invitation = [&] { return Exchange(screen_).holding<&ExchangeScreen::sending>({"13800000000"}); };
    ASSERT_TRUE(invitation().reserve());
    EXPECT_FALSE(invitation().reserve()) << "a second tap brought a second composer";
    EXPECT_FALSE(invitation().send(request("sent"))) << "sent past the reservation";
    invitation().cancel();
    ASSERT_TRUE(invitation().reserve()) << "the cancelled composer left the control held";

    ASSERT_TRUE(invitation().reserved().send(request("sent"), logged("step")));
    EXPECT_FALSE(invitation().reserve()) << "reserved again while the request runs";
    ASSERT_TRUE(answer("sent", 1));
    EXPECT_TRUE(invitation().reserve()) << "the answer left the control held";
}

// A page that did not come is asked again after the cursor's back-off, by
// the screen if it is still there, never by one gone.
TEST_F(ExchangeTest, APageThatDidNotComeIsAskedAgainWhileTheScreenIsThere)
{
    NSClock::useVirtualClock(1000000000.0);
    for (const bool leave : {false, true}) {
        screen_ = std::make_shared<ExchangeScreen>();
        valve_ = std::make_shared<Valve>();
        auto asked = std::make_shared<int>(0);
        Exchange(screen_)
            .retrying([](ExchangeScreen& screen) -> PageCursor& { return screen.cursor; },
                      [asked](ExchangeScreen&) { ++*asked; })
            .send(request(""), [](ExchangeScreen& screen, const std::string&) {
                screen.log.push_back("failed");
                screen.cursor.failed();
            });
        ASSERT_TRUE(answer("", 1));
        EXPECT_FALSE(screen_->cursor.mayAsk());
        std::weak_ptr<ExchangeScreen> gone = screen_;
        auto kept = leave ? nullptr : screen_;
        if (leave) screen_.reset();
        EXPECT_EQ(gone.expired(), leave) << "the cursor's retry holds its screen";
        NSClock::advance(PageCursor::kFirstDelay - 0.01);
        EXPECT_EQ(*asked, 0) << "asked before the back-off";
        NSClock::advance(0.01);
        EXPECT_EQ(*asked, leave ? 0 : 1) << (leave ? "a screen gone asked again" : "the page was not asked again");
        screen_ = kept;
    }
    NSClock::useRealClock();
}

// A screen's own later steps: the next pass of the main loop and a timer
// run while the screen is there, and never keep it.
TEST_F(ExchangeTest, AScreensLaterStepsRunOnlyWhileItIsThere)
{
    NSClock::useVirtualClock(1000000000.0);
    for (const bool leave : {false, true}) {
        screen_ = std::make_shared<ExchangeScreen>();
        auto ran = std::make_shared<Log>();
        Exchange(screen_).soon([ran](ExchangeScreen&) { ran->push_back("soon"); });
        Exchange(screen_).after(0.5, [ran](ExchangeScreen&) { ran->push_back("after"); });
        std::weak_ptr<ExchangeScreen> gone = screen_;
        auto kept = leave ? nullptr : screen_;
        screen_.reset();
        EXPECT_EQ(gone.expired(), leave) << "a later step keeps its screen";
        NSRunLoop::mainRunLoop()->runUntil([&] { return !ran->empty(); }, leave ? 0.05 : kBound);
        NSClock::advance(0.49);
        EXPECT_EQ(*ran, leave ? Log{} : Log{"soon"}) << "a step ran early, or for a screen gone";
        NSClock::advance(0.01);
        EXPECT_EQ(*ran, leave ? Log{} : (Log{"soon", "after"})) << "the timer's step did not run at its time";
        screen_ = kept;
    }
    NSClock::useRealClock();
}

// A repeating later step ends with its screen: its timer is not left firing
// for a screen gone.
TEST_F(ExchangeTest, ARepeatingLaterStepEndsWithItsScreen)
{
    NSClock::useVirtualClock(1000000000.0);
    screen_ = std::make_shared<ExchangeScreen>();
    auto ran = std::make_shared<int>(0);
    const std::shared_ptr<NSTimer> timer = Exchange(screen_).after(1.0, [ran](ExchangeScreen&) { ++*ran; }, true);
    NSClock::advance(1.0);
    NSClock::advance(1.0);
    EXPECT_EQ(*ran, 2) << "the step did not repeat while its screen was there";
    std::weak_ptr<ExchangeScreen> gone = screen_;
    screen_.reset();
    EXPECT_TRUE(gone.expired()) << "a repeating step keeps its screen";
    NSClock::advance(1.0);
    EXPECT_EQ(*ran, 2);
    EXPECT_FALSE(timer->isValid()) << "the timer goes on firing for a screen gone";
    NSClock::useRealClock();
}

// Two requests in flight together fail each its own way, one answered by a
// network's sign-in page, the other never answered in the service's time:
// each screen tells the reason of its own request, whichever ends first.
TEST_F(ExchangeTest, EachScreenTellsWhyItsOwnRequestFailed)
{
    ::setenv("NX_SERVICE_TIMEOUT", "1", 1);
    testserver::Server silent(
        [](const testserver::Request& r, testserver::Connection& c) { answerBadly(testserver::BadAnswer::Stall, r, c); });
    // The sign-in page comes only once the other request is out too.
    testserver::Server portal([&silent](const testserver::Request& r, testserver::Connection& c) {
        for (int i = 0; i < 1000 && silent.requestsServed() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        answerBadly(testserver::BadAnswer::SignInPage, r, c);
    });
    auto requestTo = [](const testserver::Server& server) {
        const NSString url = NSString::stringWithFormat("http://127.0.0.1:%d/ZazoRE2.2/MsgService.asmx", int(server.port()));
        return [url] { return ServiceSOAP::responseTextOf(*ServiceSOAP::requestWithEnvelope(url, "<Envelope/>")); };
    };
    auto tell = [](TellingScreen& screen, const ServiceReply<NSString>& reply) {
        screen.told = failureKey(reply, "screen_failed");
        if (!reply) screen.kind = reply.failure().kind;
    };
    auto timedOut = std::make_shared<TellingScreen>(), signedIn = std::make_shared<TellingScreen>();
    ASSERT_TRUE(Exchange(timedOut).send(requestTo(silent), tell));
    ASSERT_TRUE(Exchange(signedIn).send(requestTo(portal), tell));
    ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return timedOut->kind && signedIn->kind; }, kBound));
    EXPECT_EQ(signedIn->told, "network_notservice");
    EXPECT_EQ(signedIn->kind, ServiceFailure::Kind::NotTheService);
    EXPECT_EQ(timedOut->told, "screen_failed");
    EXPECT_EQ(timedOut->kind, ServiceFailure::Kind::TimedOut);
    ::unsetenv("NX_SERVICE_TIMEOUT");
    // The requests' threads end before the process does: a thread still ending
    // holds the cipher library's state of a failed decipher until its very end,
    // which the exit's leak check would take for a leak.
    EXPECT_TRUE(NSThread::joinDetachedThreads(kBound));
}

// The texts of the boxes shown over a view (a box on its way out is no
// longer shown).
std::vector<std::string> boxesOver(UIView& view)
{
    std::vector<std::string> shown;
    for (const auto& v : view.subviews())
        if (auto* box = dynamic_cast<ProgressHUD*>(v.get()); box && box->alpha() > 0.05)
            shown.push_back(box->labelText().isNil() ? "" : box->labelText().UTF8String());
    return shown;
}

// A request's waiting box opens when it goes and closes with its reply,
// stale or not, and no other request's box with it; a tap the control's hold
// keeps back opens none.
TEST_F(ExchangeTest, ARequestsWaitingBoxShowsWhileItIsOut)
{
    auto screen = UIView::initWithFrame<ViewScreen>(CGRectMake(0, 0, 320, 480));
    auto send = [&](const std::string& name) {
        return Exchange(screen)
            .through(&ViewScreen::gate)
            .holding<&ViewScreen::sending>({name})
            .waiting(NSString(("loading " + name).c_str()))
            .closing([](ViewScreen& s) { s.log.push_back("closed"); })
            .send(request(name), [](ViewScreen& s, const std::string& reply) { s.log.push_back(reply); });
    };
    ASSERT_TRUE(send("a"));
    EXPECT_EQ(boxesOver(*screen), std::vector<std::string>{"loading a"});
    ASSERT_TRUE(send("b"));
    EXPECT_FALSE(send("b")) << "a tap kept back sent nothing";
    EXPECT_EQ(boxesOver(*screen), std::vector<std::string>{"loading b"}) << "a newer box takes the older one's place";
    valve_->open("a");
    ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return screen->log.size() == 1; }, kBound));
    EXPECT_EQ(boxesOver(*screen), std::vector<std::string>{"loading b"}) << "a stale reply closed the newer request's box";
    valve_->open("b");
    ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return screen->log.size() == 3; }, kBound));
    EXPECT_EQ(boxesOver(*screen), std::vector<std::string>{}) << "the box stayed after its reply";
    EXPECT_EQ(screen->log, (std::vector<std::string>{"closed", "closed", "b"}));
}

// Only the newest reply leaves its message, over the screen or the window,
// after the box has closed; a stale one and one for a screen gone say
// nothing, and a box over the window closes with the screen gone too.
TEST_F(ExchangeTest, OnlyTheNewestReplyLeavesItsMessage)
{
    auto window = UIWindow::initWithFrame(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto screen = UIView::initWithFrame<ViewScreen>(CGRectMake(0, 0, 320, 480));
    auto say = [](ViewScreen&, const std::string& reply) { return NSString(("said " + reply).c_str()); };
    auto send = [&](const std::string& name, ShownOver over) {
        Exchange(screen).through(&ViewScreen::gate).waiting(NSString(), over).saying(say, over).send(request(name));
    };
    send("a", ShownOver::Screen);
    send("b", ShownOver::Screen);
    valve_->open("b");
    ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return !boxesOver(*screen).empty(); }, kBound));
    valve_->open("a");
    ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return !screen->gate.busy(); }, kBound));
    EXPECT_EQ(boxesOver(*screen), std::vector<std::string>{"said b"}) << "a stale reply had its say";

    send("c", ShownOver::Window);
    EXPECT_EQ(boxesOver(*window), std::vector<std::string>{""});
    screen.reset();
    valve_->open("c");
    ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return boxesOver(*window).empty(); }, kBound))
        << "the window's box stayed after its screen left";
    NSRunLoop::mainRunLoop()->runUntil([] { return false; }, 0.05);
    EXPECT_EQ(boxesOver(*window), std::vector<std::string>{}) << "a screen gone left a message";
}

// A screen's own loading box starts when a request showing it goes and stops
// once the last one out has answered: the newest reply leaves it up while an
// older request is still out, the stale one stops it; a step that sends the
// next request keeps it up across both; a reply for a screen gone stops it too.
TEST_F(ExchangeTest, AScreensLoadingBoxShowsWhileARequestShowingItIsOut)
{
    std::shared_ptr<BoxScreen> screen;
    std::shared_ptr<LoadingBoxView> box;
    // Each case on a screen of its own: a stopped box fades for a second.
    auto fresh = [&] {
        screen = UIView::initWithFrame<BoxScreen>(CGRectMake(0, 0, 320, 480));
        box = screen->loading;
    };
    auto spinning = [&] { return !box->boxHidden() && !(box->loadingTimer() && box->loadingTimer()->isValid()); };
    // Through the screen's gate, or as a request of its own (another gate's).
    bool gated = true;
    auto send = [&](std::shared_ptr<BoxScreen> to, const std::string& name, std::function<void(BoxScreen&)> then = {}) {
        Exchange exchange(std::move(to));
        if (gated) exchange.through(&BoxScreen::gate);
        exchange.waiting(&BoxScreen::loading)
            .closing([](BoxScreen& s) { s.log.push_back("closed"); })
            .send(request(name), [then](BoxScreen& s, const std::string& reply) {
                s.log.push_back(reply);
                if (then) then(s);
            });
    };
    auto answered = [&](const std::string& name, std::size_t lines) {
        valve_->open(name);
        return NSRunLoop::mainRunLoop()->runUntil([&] { return screen->log.size() >= lines; }, kBound);
    };

    fresh();
    ASSERT_FALSE(spinning());
    send(screen, "a");
    EXPECT_TRUE(spinning()) << "the box did not start at the send";
    send(screen, "b");
    ASSERT_TRUE(answered("b", 2));
    EXPECT_FALSE(spinning()) << "the newest reply through the gate left the box up for a stale one";
    ASSERT_TRUE(answered("a", 3));
    EXPECT_FALSE(spinning()) << "the stale reply started the box again";

    fresh();
    gated = false;
    send(screen, "a2");
    send(screen, "b2");
    ASSERT_TRUE(answered("b2", 2));
    EXPECT_TRUE(spinning()) << "one request's reply stopped the box while another's is out";
    ASSERT_TRUE(answered("a2", 3));
    EXPECT_FALSE(spinning()) << "the last reply out left the box spinning";
    gated = true;

    fresh();
    send(screen, "c", [&](BoxScreen& s) { send(std::static_pointer_cast<BoxScreen>(s.self()), "d"); });
    ASSERT_TRUE(answered("c", 2));
    EXPECT_TRUE(spinning()) << "the box went between two chained requests";
    ASSERT_TRUE(answered("d", 4));
    EXPECT_FALSE(spinning());

    fresh();
    send(screen, "e");
    ASSERT_TRUE(spinning());
    std::weak_ptr<BoxScreen> gone = screen;
    screen.reset();
    ASSERT_TRUE(gone.expired());
    valve_->open("e");
    EXPECT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return !spinning(); }, kBound)) << "a screen gone left its box spinning";
}

}  // namespace

// The records tab's search, a record's "add to the black list", the login's
// heartbeat and the sign-up's code wait for their replies off the main loop:
// while the service holds a reply the client keeps running and shows
// nothing of what the reply brings; once it comes the client shows what a
// prompt reply shows; and a screen left before its reply shows nothing of
// it. One row per request the screens send.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "pc/RecordDetailInfoView.h"
#include "platform/foundation/NSTimer.h"
#include "tests/app/Road.h"

using roadtest::Road;

namespace {

// The heartbeat's interval: no screen schedules a heartbeat, so the tests
// give their own, short of the service's 30 s time-out, so that a beat comes
// again while the one before is held.
constexpr NSTimeInterval kBeat = 10;

}  // namespace

class RepliesOffTheMainLoop : public Road {
public:
    // ---- The screens, their exchanges ended ----
    void recordsTab() { onTab<SwRecordHomeViewController, Device::PC>(); }
    void softwareRecordsTab()
    {
        recordsTab();
        ASSERT_TRUE(driver.tapSegment(
            dynamic_cast<UISegmentedControl*>(top<SwRecordHomeViewController>()->view()->viewWithTag(SwRecordHomeViewController::kSegmentTag)),
            1));
    }
    void siteDetail() { openDetail(&RepliesOffTheMainLoop::recordsTab); }
    void programDetail() { openDetail(&RepliesOffTheMainLoop::softwareRecordsTab); }
    // The login with a heartbeat timer on it, the service answering the
    // heartbeat with no state: the link is told broken.
    void loginWithHeartbeat()
    {
        Constant::setLogined(true);
        Constant::setUserName(apptest::kDemoUser);
        LoginViewController* screen = toLogin();
        ASSERT_NE(screen, nullptr);
        service.reply("keepAlive", "<Code>0</Code>");
        const SEL beat{"keepAlive:", [](NSObject* r, const id& timer) { static_cast<LoginViewController*>(r)->keepAlive(timer); }};
        heartbeat_ = NSTimer::scheduledTimerWithTimeInterval(kBeat, screen->shared_from_this(), beat, nullptr, true);
    }
    // The sign-up form filled in, a code asked and answered.
    void signUpWithACode()
    {
        ASSERT_NE(signUpCodeButton(), nullptr);
        // Forgotten, so that the code the next request keeps is told.
        Constant::setVerificationCode(NSString());
    }

    // ---- What the parent does that sends ----
    void tapAdd() { EXPECT_TRUE(driver.tap(top<RecordDetailInfoView>()->addButton())); }
    void nextBeat() { driver.advanceClock(kBeat); }
    void askCodeAgain() { EXPECT_TRUE(driver.tap(login()->registScreen()->btnGetValidateCode.get())); }

    // ---- What the reply's steps show: "" before they ran ----
    std::string recordsShown()
    {
        auto* list = top<ListViewController>();
        if (!list) return "";
        UINavigationController* records = recordsStack();
        auto* tab = records ? dynamic_cast<SwRecordHomeViewController*>(records->viewControllers().front().get()) : nullptr;
        const bool daySearched = tab && list->selectdate() == tab->selectDate_;
        return "list " + std::to_string(list->type()) + " " + list->navTitle().str() + ", " + std::to_string(list->list().size()) +
               " rows of " + (daySearched ? "the day searched" : "another day");
    }
    std::string additionShown() { return hudSaying("recdetailinfoview_setsuccess") ? "added" : ""; }
    std::string heartbeatShown() { return brokenLinkTold() + (heartbeat_->isValid() ? "" : ", beats stopped"); }
    std::string brokenLinkTold() { return hudSaying("login_netlinkexception") ? "broken link told" : ""; }
    std::string codeShown()
    {
        const NSString code = Constant::verificationCode();
        return std::string(hudSaying("signup_waitformessage") ? "code sent told" : "") +
               (code.isNil() ? "" : code.str() == lastCodeSent() ? ", code kept" : ", another code kept");
    }
    // The records tab left: the screen on top of its stack, whichever tab shows.
    std::string recordsTabLeftShows()
    {
        UINavigationController* records = recordsStack();
        if (!records) return "no records tab";
        return dynamic_cast<SwRecordHomeViewController*>(records->topViewController().get()) ? "" : "a screen opened over it";
    }

    // ---- Leaving ----
    void backFromDetail()
    {
        detail_ = top<RecordDetailInfoView>()->weak_from_this();
        backFromTop();
        driver.letTransitionsEnd();
    }

protected:
    void TearDown() override
    {
        if (heartbeat_) heartbeat_->invalidate();
        Road::TearDown();
    }
    // The day's first record of the kind the tab shows, its detail open.
    void openDetail(void (RepliesOffTheMainLoop::*kind)())
    {
        (this->*kind)();
        if (HasFatalFailure()) return;
        searchRecords();
        settle();
        auto* list = top<ListViewController>();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(driver.tapRow(list->tableview.get(), NSIndexPath::indexPathForRow(0, 0)));
        settle();
        ASSERT_NE(top<RecordDetailInfoView>(), nullptr);
    }
    UINavigationController* recordsStack() const
    {
        for (const auto& each : app()->tabBarController->viewControllers()) {
            auto* nav = dynamic_cast<UINavigationController*>(each.get());
            if (nav && !nav->viewControllers().empty() &&
                dynamic_cast<SwRecordHomeViewController*>(nav->viewControllers().front().get()))
                return nav;
        }
        return nullptr;
    }
    std::string lastCodeSent() const
    {
        std::string code;
        for (const auto& e : service.exchanges())
            if (e.type == "RQValidateCode") code = e.message.substr(e.message.find("<ValidateCode>") + 14, 6);
        return code;
    }

    std::shared_ptr<NSTimer> heartbeat_;
    std::weak_ptr<NSObject> detail_;  // the detail left, which nothing may hold while its reply is on its way
};

namespace {

using T = RepliesOffTheMainLoop;

struct HeldSend {
    const char* name;
    const char* type;
    void (T::*reach)();
    void (T::*ask)();
    std::string (T::*shown)();
    const char* answered;  // what `shown` gives once the reply came, as after a prompt reply
    void (T::*leave)();
    std::string (T::*leftShows)();  // what of the reply shows after the screen was left: ""
    bool goneWhenLeft;              // nothing holds the screen left any more
};

const HeldSend kSends[] = {
    {"web records search", "RQUrlAccess", &T::recordsTab, &T::searchRecords, &T::recordsShown,
     "list 6 swrechomeviewctrl_webrec, 4 rows of the day searched", &T::toTab<TimeSetViewController>, &T::recordsTabLeftShows,
     false},
    {"software records search", "RQGameAccess", &T::softwareRecordsTab, &T::searchRecords, &T::recordsShown,
     "list 7 swrechomeviewctrl_soft, 3 rows of the day searched", &T::toTab<HomeViewCtrl>, &T::recordsTabLeftShows, false},
    {"site to black list", "ADUrlRuleSelf", &T::siteDetail, &T::tapAdd, &T::additionShown, "added", &T::backFromDetail,
     &T::additionShown, true},
    {"program to black list", "ADGameRuleSelf", &T::programDetail, &T::tapAdd, &T::additionShown, "added", &T::backFromDetail,
     &T::additionShown, true},
    {"heartbeat", "keepAlive", &T::loginWithHeartbeat, &T::nextBeat, &T::heartbeatShown, "broken link told, beats stopped",
     &T::logOut, &T::brokenLinkTold, false},
    {"sign-up code", "RQValidateCode", &T::signUpWithACode, &T::askCodeAgain, &T::codeShown, "code sent told, code kept",
     &T::cancelSignUp, &T::codeShown, false},
};

void PrintTo(const HeldSend& c, std::ostream* out) { *out << c.name; }

std::string caseName(const testing::TestParamInfo<HeldSend>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace

class RepliesOffTheMainLoopEach : public RepliesOffTheMainLoop, public testing::WithParamInterface<HeldSend> {
protected:
    // What the parent does that sends, while the service holds the reply. A
    // client that waits for the reply inside the tap would stand there for
    // good, its clock with it: the reply is let go once the tap has not
    // come back for a while of real time, and the tap is told to have waited.
    void askWhileHeld(const HeldSend& c)
    {
        std::mutex lock;
        std::condition_variable back;
        bool returned = false, waited = false;
        std::thread watch([&] {
            std::unique_lock hold(lock);
            if (back.wait_for(hold, std::chrono::seconds(10), [&] { return returned; })) return;
            waited = true;
            service.release(c.type);
        });
        (this->*c.ask)();
        {
            std::lock_guard hold(lock);
            returned = true;
        }
        back.notify_all();
        watch.join();
        EXPECT_FALSE(waited) << "the tap waited for its reply";
    }
    // The request sent and held by the service; its count before.
    size_t askHeld(const HeldSend& c)
    {
        letExchangesEnd();
        const size_t before = exchangesOf(c.type);
        service.hold(c.type);
        askWhileHeld(c);
        EXPECT_TRUE(driver.pumpUntil([&] { return service.waitForHeld(c.type, testserver::Millis{0}); }));
        return before;
    }
};

// What the end shows with a prompt service: the end a held reply must reach.
TEST_P(RepliesOffTheMainLoopEach, APromptReplyShowsItsEnd)
{
    const HeldSend& c = GetParam();
    (this->*c.reach)();
    if (HasFatalFailure()) return;
    letExchangesEnd();
    (this->*c.ask)();
    letExchangesEnd();
    EXPECT_EQ((this->*c.shown)(), c.answered);
}

// While the reply is held the main loop runs: a timer fires, and a second
// tap or beat sends nothing more; nothing of the reply shows. Then the reply
// comes and shows what a prompt one shows.
TEST_P(RepliesOffTheMainLoopEach, WhileTheReplyIsHeldTheClientRunsAndShowsNothingOfIt)
{
    const HeldSend& c = GetParam();
    (this->*c.reach)();
    if (HasFatalFailure()) return;
    const size_t before = askHeld(c);
    bool fired = false;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1, false, [&](NSTimer&) { fired = true; });
    driver.advanceClock(1);
    EXPECT_TRUE(fired) << "the main loop stood while the reply was held";
    askWhileHeld(c);
    driver.advanceClock(1);
    EXPECT_EQ((this->*c.shown)(), "") << "a step of the reply ran before it came";

    service.release(c.type);
    letExchangesEnd();
    EXPECT_EQ(exchangesOf(c.type) - before, 1u) << "one request while it was on its way";
    EXPECT_EQ((this->*c.shown)(), c.answered);
}

// The screen is left while its reply is held: the reply shows nothing of
// itself, in front or where the screen was left, and a screen popped is
// held by nothing.
TEST_P(RepliesOffTheMainLoopEach, AScreenLeftBeforeItsReplyShowsNothingOfIt)
{
    const HeldSend& c = GetParam();
    (this->*c.reach)();
    if (HasFatalFailure()) return;
    const size_t before = askHeld(c);
    (this->*c.leave)();
    if (HasFatalFailure()) return;
    if (c.goneWhenLeft) {
        EXPECT_TRUE(detail_.expired()) << "the screen left is held while its reply is on its way";
    }
    UIViewController* shown = front();

    service.release(c.type);
    letExchangesEnd();
    bool told = false;
    for (int i = 0; i < 4; ++i) {
        told = told || hudShows() || driver.visibleAlert();
        driver.advanceClock(0.5);
    }
    EXPECT_EQ(exchangesOf(c.type) - before, 1u);
    EXPECT_FALSE(told) << hudText();
    EXPECT_EQ(front(), shown) << "no screen follows";
    EXPECT_EQ((this->*c.leftShows)(), "");
}

INSTANTIATE_TEST_SUITE_P(Sends, RepliesOffTheMainLoopEach, testing::ValuesIn(kSends), caseName);

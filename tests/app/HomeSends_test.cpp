// The home pages' sends that wait for the device (the one-key commands, whose
// status read goes first, and an alert row's list), with the service holding
// the reply: the client goes on meanwhile and shows nothing of the answer; the
// reply, once it comes, leaves the page as a prompt service would; a page
// left before it shows nothing of it.

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/HomeDetailAlertInfoView.h"
#include "tests/app/ScreenCatalogue.h"

using roadtest::Road;

namespace {

using roadtest::Sender;
using roadtest::caseName;

// What the answer to each of the home pages' controls that hold a second tap
// shows, by the control's name in its page's facts: the key of the message,
// the key of the control's title after it, the class of the screen it
// pushes. The road's PC reads as locked and cut, so its commands undo both;
// the road's phone is unlocked with its network on. The first alert row
// lists harmful sites, of which there are some.
struct Answer {
    const char* message = nullptr;
    const char* title = nullptr;
    const std::type_info* pushed = nullptr;
};
const std::map<std::string, Answer> kAnswers = {
    {"PC one-key lock", {"homeviewctrl_setsuccesstounlock", "homeviewctrl_lockscreen"}},
    {"PC one-key cut", {"homeviewctrl_setsuccesstounrecovernet", "homeviewctrl_cutnet"}},
    {"PC alert list", {nullptr, nullptr, &typeid(HomeDetailAlertInfoView)}},
    {"phone one-key lock", {"phomeviewctrl_setsuccesstolock", "homeviewctrl_unlockscreen"}},
    {"phone one-key cut", {"phomeviewctrl_setsuccesstouncutnet", "homeviewctrl_recovernet"}},
    {"phone alert list", {nullptr, nullptr, &typeid(HomeDetailAlertInfoView)}},
};

// The home pages' controls that wait for the device, as their facts list
// them: those that hold a second tap while the page's loading box shows.
std::vector<Sender> homeSends()
{
    std::vector<Sender> sends;
    for (const Sender& s : roadtest::allSenders())
        if ((*s.screen == typeid(HomeViewCtrl) || *s.screen == typeid(PhoneHomeViewCtrl)) && s.hold.screen) sends.push_back(s);
    return sends;
}

std::string titleOf(UIView* control)
{
    auto* button = dynamic_cast<UIButton*>(control);
    return button ? button->titleForState(UIControlStateNormal).str() : "";
}

std::string className(const std::type_info& type) { return NSStringFromClass(type).str(); }

}  // namespace

class HomeSends : public Road, public ::testing::WithParamInterface<Sender> {
protected:
    // What the person sees of the answer: the message, the screen in front
    // and the control's title.
    std::string shown(UIView* control) const
    {
        return "message '" + hudText() + "', in front " + (front() ? NSStringFromClass(*front()).str() : "nothing") +
               ", title '" + titleOf(control) + "'";
    }
    std::string expected(const Sender& s, const std::string& titleBefore) const
    {
        const auto found = kAnswers.find(s.name);
        if (found == kAnswers.end()) return "an answer written for " + std::string(s.name);
        const Answer& a = found->second;
        const std::string message = a.message ? L(a.message).str() + " over " + className(*s.screen) : "";
        return "message '" + message + "', in front " + className(a.pushed ? *a.pushed : *s.screen) + ", title '" +
               (a.title ? L(a.title).str() : titleBefore) + "'";
    }
    // The control tapped with the service holding the reply, which is on its way.
    UIView* tapHeld(const Sender& s)
    {
        UIView* control = (this->*s.reach)();
        if (!control) return nullptr;
        letExchangesEnd();
        driver.advanceClock(1);
        service.hold(s.type);
        EXPECT_TRUE(driver.tap(control));
        EXPECT_TRUE(driver.pumpUntil([&] { return service.waitForHeld(s.type, testserver::Millis{0}); }));
        return control;
    }
    // The reply's steps run, the page's read after a command among them.
    void answerCame()
    {
        letExchangesEnd();
        driver.advanceClock(0.6);
        letExchangesEnd();
    }
};

TEST_P(HomeSends, WhileTheReplyIsHeldTheClientGoesOnAndItsAnswerIsAPromptOnes)
{
    const Sender& s = GetParam();
    UIView* control = tapHeld(s);
    ASSERT_NE(control, nullptr);
    const std::string title = titleOf(control);
    const std::string before = "message '', in front " + className(*s.screen) + ", title '" + title + "'";
    bool ticked = false;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.5, false, [&](NSTimer&) { ticked = true; });
    driver.advanceClock(3);
    EXPECT_TRUE(ticked) << "the main loop waits for the reply";
    EXPECT_EQ(shown(control), before) << "the answer's steps ran before it came";

    service.release(s.type);
    answerCame();
    EXPECT_EQ(shown(control), expected(s, title));
}

TEST_P(HomeSends, APromptReplyShowsTheSameAnswer)
{
    const Sender& s = GetParam();
    UIView* control = (this->*s.reach)();
    ASSERT_NE(control, nullptr);
    letExchangesEnd();
    driver.advanceClock(1);
    const std::string title = titleOf(control);
    EXPECT_TRUE(driver.tap(control));
    answerCame();
    EXPECT_EQ(shown(control), expected(s, title));
}

// Logged out while the reply is held: the page is gone, and its answer shows
// nothing in front of the login.
TEST_P(HomeSends, APageLeftBeforeTheReplyShowsNothingOfIt)
{
    const Sender& s = GetParam();
    UIView* control = tapHeld(s);
    ASSERT_NE(control, nullptr);
    std::weak_ptr<NSObject> page = top<UIViewController>()->shared_from_this();
    logOut();
    driver.advanceClock(1);
    UIViewController* shownBefore = front();

    service.release(s.type);
    answerCame();
    driver.advanceClock(1);
    EXPECT_TRUE(page.expired()) << "the page outlived its leaving";
    EXPECT_EQ(hudText(), "");
    EXPECT_EQ(front(), shownBefore);
    EXPECT_EQ(top<HomeDetailAlertInfoView>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Road, HomeSends, ::testing::ValuesIn(homeSends()), [](const auto& info) { return caseName(info.param.name); });

// The home pages' sends that wait for the device (the one-key commands, whose
// status read goes first, and an alert row's list), with the service holding
// the reply: the client goes on meanwhile and shows nothing of the answer; the
// reply, once it comes, leaves the page as a prompt service would; a page
// left before it shows nothing of it.

#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>

#include "app/HomeDetailAlertInfoView.h"
#include "tests/app/Road.h"

using roadtest::Road;

namespace {

struct HomeSend {
    const char* name;
    const char* held;               // the request the service holds
    UIView* (Road::*reach)();        // the page, loaded, and the control
    const std::type_info* page;     // the page's class
    const char* message = nullptr;  // the key of the message the answer shows
    const char* title = nullptr;    // the key of the control's title after it
    const std::type_info* pushed = nullptr;  // the class of the screen the answer pushes
};

// The road's PC reads as locked and cut, so its commands undo both; the
// road's phone is unlocked with its network on. The first alert row lists
// harmful sites, of which there are some.
const HomeSend kSends[] = {
    {"PC_lock", "ADCmd", &Road::pcOneKey<&HomeViewCtrl::oneKeyLockScreen>, &typeid(HomeViewCtrl), "homeviewctrl_setsuccesstounlock",
     "homeviewctrl_lockscreen"},
    {"PC_cut", "ADCmd", &Road::pcOneKey<&HomeViewCtrl::oneKeyCloseNet>, &typeid(HomeViewCtrl), "homeviewctrl_setsuccesstounrecovernet",
     "homeviewctrl_cutnet"},
    {"PC_alert_list", "RQCurLimit", &Road::pcAlertRow, &typeid(HomeViewCtrl), nullptr, nullptr, &typeid(HomeDetailAlertInfoView)},
    {"phone_lock", "ADCmd", &Road::phoneOneKey<&PhoneHomeViewCtrl::lockButton>, &typeid(PhoneHomeViewCtrl),
     "phomeviewctrl_setsuccesstolock", "homeviewctrl_unlockscreen"},
    {"phone_cut", "ADCmd", &Road::phoneOneKey<&PhoneHomeViewCtrl::netButton>, &typeid(PhoneHomeViewCtrl),
     "phomeviewctrl_setsuccesstouncutnet", "homeviewctrl_recovernet"},
    {"phone_alert_list", "RQCurLimit", &Road::phoneAlertRow, &typeid(PhoneHomeViewCtrl), nullptr, nullptr, &typeid(HomeDetailAlertInfoView)},
};

std::string titleOf(UIView* control)
{
    auto* button = dynamic_cast<UIButton*>(control);
    return button ? button->titleForState(UIControlStateNormal).str() : "";
}

std::string className(const std::type_info& type) { return NSStringFromClass(type).str(); }

void PrintTo(const HomeSend& s, std::ostream* out) { *out << s.name; }

}  // namespace

class HomeSends : public Road, public ::testing::WithParamInterface<HomeSend> {
protected:
    // What the person sees of the answer: the message, the screen in front
    // and the control's title.
    std::string shown(UIView* control) const
    {
        return "message '" + hudText() + "', in front " + (front() ? NSStringFromClass(*front()).str() : "nothing") +
               ", title '" + titleOf(control) + "'";
    }
    std::string expected(const HomeSend& s, const std::string& titleBefore) const
    {
        const std::string message = s.message ? L(s.message).str() + " over " + className(*s.page) : "";
        return "message '" + message + "', in front " + className(s.pushed ? *s.pushed : *s.page) + ", title '" +
               (s.title ? L(s.title).str() : titleBefore) + "'";
    }
    // The control tapped with the service holding the reply, which is on its way.
    UIView* tapHeld(const HomeSend& s)
    {
        UIView* control = (this->*s.reach)();
        if (!control) return nullptr;
        letExchangesEnd();
        driver.advanceClock(1);
        service.hold(s.held);
        EXPECT_TRUE(driver.tap(control));
        EXPECT_TRUE(driver.pumpUntil([&] { return service.waitForHeld(s.held, testserver::Millis{0}); }));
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
    const HomeSend& s = GetParam();
    UIView* control = tapHeld(s);
    ASSERT_NE(control, nullptr);
    const std::string title = titleOf(control);
    const std::string before = "message '', in front " + className(*s.page) + ", title '" + title + "'";
    bool ticked = false;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.5, false, [&](NSTimer&) { ticked = true; });
    driver.advanceClock(3);
    EXPECT_TRUE(ticked) << "the main loop waits for the reply";
    EXPECT_EQ(shown(control), before) << "the answer's steps ran before it came";

    service.release(s.held);
    answerCame();
    EXPECT_EQ(shown(control), expected(s, title));
}

TEST_P(HomeSends, APromptReplyShowsTheSameAnswer)
{
    const HomeSend& s = GetParam();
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
    const HomeSend& s = GetParam();
    UIView* control = tapHeld(s);
    ASSERT_NE(control, nullptr);
    std::weak_ptr<NSObject> page = top<UIViewController>()->shared_from_this();
    logOut();
    driver.advanceClock(1);
    UIViewController* shownBefore = front();

    service.release(s.held);
    answerCame();
    driver.advanceClock(1);
    EXPECT_TRUE(page.expired()) << "the page outlived its leaving";
    EXPECT_EQ(hudText(), "");
    EXPECT_EQ(front(), shownBefore);
    EXPECT_EQ(top<HomeDetailAlertInfoView>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Road, HomeSends, ::testing::ValuesIn(kSends), [](const auto& info) { return std::string(info.param.name); });

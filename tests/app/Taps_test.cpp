// A parent who does not wait: every control that sends, tapped once, sends
// what its screen's facts give it, through the exchange of the class they
// name; every control of the road that holds a second tap, tapped again and
// again while the service holds its reply, sends once and answers once; every
// control sends again once its reply came, whatever it was; a double click
// on a dialog's, a sheet's or an editor's button that sends sends once; a
// double click on any dialog's button answers it once and chooses nothing
// under it; every screen of the road left while its reply is held stays
// left when the reply comes. The controls that send are those the screens'
// facts list, reached by the road's part of the screen catalogue, which
// gives the other cases.

#include <sstream>
#include <tuple>
#include <vector>

#include "platform/testing/NXDoubleClick.h"
#include "platform/uikit/NXComposeViewController.h"
#include "tests/app/ScreenCatalogue.h"

using roadtest::DialogButton;
using roadtest::Leaving;
using roadtest::Opener;
using roadtest::Road;
using roadtest::Sender;
using roadtest::caseName;

namespace {

// The controls that hold a second tap, tapped again while their request is
// on its way, held by the service (the rest is answered before the tap
// returns), or the buttons that go with their tap.
std::vector<Sender> senders(bool goWithTheTap)
{
    std::vector<Sender> out;
    for (const Sender& s : roadtest::allSenders())
        if (goWithTheTap ? s.again != nullptr : s.again == nullptr && !s.waits && s.hold.screen) out.push_back(s);
    return out;
}

// "<case>_<n>_taps" for a case tapped n times.
const auto tapsName = [](const auto& info) {
    return caseName(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)) + "_taps";
};

}  // namespace

class Taps : public Road, public ::testing::WithParamInterface<std::tuple<Sender, int>> {};

// Taps as quick as a finger gives them: the second and third land before the
// first one's reply (held by the service) came.
TEST_P(Taps, AControlThatSendsTappedAgainWhileItsReplyIsHeldSendsOnceAndAnswersOnce)
{
    const auto& [sender, taps] = GetParam();
    UIView* control = (this->*sender.reach)();
    ASSERT_NE(control, nullptr);
    letExchangesEnd();
    const size_t before = exchangesOf(sender.type);
    service.hold(sender.type);
    size_t answers = 0;
    for (int i = 0; i < taps; ++i) {
        (this->*sender.send)(control);
        // The SMS of the first tap goes: the later taps come while its
        // record's reply is held.
        if (sender.composes && i == 0) {
            ASSERT_TRUE(driver.pumpUntil([] { return NXComposeViewController::visibleComposer() != nullptr; }));
            answers += closeAlertsAndComposers();
        }
    }
    // The request may follow a reply the main thread hands on (the map's
    // online check).
    ASSERT_TRUE(driver.pumpUntil([&] { return service.waitForHeld(sender.type, testserver::Millis{0}); }));
    service.release(sender.type);
    letExchangesEnd();  // a second request, answered at once, included
    driver.advanceClock(0.5);
    EXPECT_EQ(exchangesOf(sender.type) - before, 1u) << "one request";
    answers += closeAlertsAndComposers();
    EXPECT_EQ(answers, sender.answers) << "one answer";
}

INSTANTIATE_TEST_SUITE_P(Road, Taps, ::testing::Combine(::testing::ValuesIn(senders(false)), ::testing::Values(2, 3)),
                         tapsName);

// ---- A double click on a button that sends and goes with its tap ------------------

class DialogTaps : public Road, public ::testing::WithParamInterface<Sender> {};

// The second click of a double click comes while the first one's reply is
// still held (where the request is not answered inside the tap): one
// request, and the dialog gone.
TEST_P(DialogTaps, ADoubleClickOnADialogsOkThatSendsSendsOnce)
{
    const Sender& sender = GetParam();
    UIView* ok = (this->*sender.reach)();
    ASSERT_NE(ok, nullptr);
    letExchangesEnd();
    const size_t before = exchangesOf(sender.type);
    if (!sender.waits) service.hold(sender.type);
    EXPECT_EQ(NXDoubleClickOn(driver, ok).fault(), "");
    if (sender.composes) {
        ASSERT_TRUE(driver.pumpUntil([] { return NXComposeViewController::visibleComposer() != nullptr; }));
        EXPECT_EQ(closeAlertsAndComposers(), 1u) << "one composer";
    }
    if (!sender.waits) {
        ASSERT_TRUE(service.waitForHeld(sender.type));
        service.release(sender.type);
    }
    letExchangesEnd();
    driver.advanceClock(0.5);
    EXPECT_EQ(exchangesOf(sender.type) - before, 1u) << "one request";
    EXPECT_EQ(driver.visibleAlert(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Road, DialogTaps, ::testing::ValuesIn(senders(true)),
                         [](const auto& info) { return caseName(info.param.name); });

// ---- A double click on a dialog's button that sends nothing ----------------------


class DoubleClicks : public Road, public ::testing::WithParamInterface<DialogButton> {};

// The first click answers the dialog, which goes; the second reaches
// nothing, neither the dialog going nor what lies under it.
TEST_P(DoubleClicks, ADoubleClickOnADialogsButtonAnswersOnceAndChoosesNothingUnderIt)
{
    const DialogButton& b = GetParam();
    UIView* button = (this->*b.reach)();
    ASSERT_NE(button, nullptr);
    letExchangesEnd();
    EXPECT_EQ(NXDoubleClickOn(driver, button).fault(), "");
    letExchangesEnd();
    driver.advanceClock(0.5);
    EXPECT_EQ(driver.visibleAlert(), nullptr);
    EXPECT_EQ(NXComposeViewController::visibleComposer() != nullptr, b.composes);
    if (b.composes) driver.finishComposer(NXComposeCancelled);
}

INSTANTIATE_TEST_SUITE_P(Road, DoubleClicks, ::testing::ValuesIn(roadtest::allDialogButtons()),
                         [](const auto& info) { return caseName(info.param.name); });

// ---- Every control that sends, tapped once ----------------------------------------

// A control tapped as a parent taps it, its request answered.
class Answered : public Road {
protected:
    // One tap, the request answered and whatever it brought closed.
    void tapAndAnswer(const Sender& sender, UIView* control)
    {
        (this->*sender.send)(control);
        if (sender.composes) {
            ASSERT_TRUE(driver.pumpUntil([] { return NXComposeViewController::visibleComposer() != nullptr; }));
            closeAlertsAndComposers();
        }
        // A screen the tap slid back to hears did-appear at the slide's end
        // and may read its list then: that exchange ends too.
        driver.letTransitionsEnd();
        letExchangesEnd();
        closeAlertsAndComposers();
        // The outcome shown (the map's two seconds late) and gone from over the control.
        driver.advanceClock(2.5);
        for (int i = 0; i < 40 && driver.find<ProgressHUD>([](ProgressHUD& h) { return h.window() && h.alpha() > 0; }); ++i)
            driver.advanceClock(0.5);
    }
};

class Sends : public Answered, public ::testing::WithParamInterface<Sender> {};

// Each control the screens' facts list, tapped once: its request goes, and
// leaves through the exchange of the class the facts give it, marked with
// that class. The fixture's end fails on a request whose TYPE the sending
// screen's facts do not give it, so a control that sends through a shared
// helper must send as the screen that taps it.
TEST_P(Sends, AControlTappedOnceSendsWhatItsScreensFactsGiveIt)
{
    const Sender& sender = GetParam();
    UIView* control = (this->*sender.reach)();
    ASSERT_NE(control, nullptr);
    letExchangesEnd();
    const size_t before = exchangesOf(sender.type);
    tapAndAnswer(sender, control);
    if (HasFatalFailure()) return;
    EXPECT_EQ(exchangesOf(sender.type) - before, 1u) << "one request";
}

INSTANTIATE_TEST_SUITE_P(Road, Sends, ::testing::ValuesIn(roadtest::allSenders()),
                         [](const auto& info) { return caseName(info.param.name); });

// ---- Free again after every answer ----------------------------------------------

namespace {

enum class Answer { Success, Refusal, Failure, NoReply };

std::ostream& operator<<(std::ostream& out, Answer a)
{
    const char* names[] = {"success", "refusal", "failure", "no reply"};
    return out << names[static_cast<int>(a)];
}

// Each control after each answer it can be tapped again after: a control
// whose taken request leaves its screen (or leaves nothing to send) has no
// second tap after a success.
std::vector<std::tuple<Sender, Answer>> afterAnswers()
{
    std::vector<std::tuple<Sender, Answer>> cases;
    for (const Sender& s : roadtest::allSenders())
        for (Answer a : {Answer::Success, Answer::Refusal, Answer::Failure, Answer::NoReply})
            if (s.stays == Sender::Always || (s.stays == Sender::AfterAFailure && a != Answer::Success))
                cases.emplace_back(s, a);
    return cases;
}

}  // namespace

class AfterAnswer : public Answered, public ::testing::WithParamInterface<std::tuple<Sender, Answer>> {
protected:
    // The next exchange of the TYPE answered as the case says.
    void answerNext(const Sender& sender, Answer answer)
    {
        switch (answer) {
        case Answer::Success: break;
        case Answer::Refusal:
            if (std::string(sender.type) == "Login")
                service.replyLogin({{"RetNo", "1"}, {"RetMsg", "wrong password"}, {"TaoCan", "A"}});
            else
                service.reply(sender.type, "<Code>7</Code><Desc>refused</Desc>");
            break;
        case Answer::Failure: service.failNext(sender.type, servicedouble::Fault::Http500, 1); break;
        case Answer::NoReply: service.failNext(sender.type, servicedouble::Fault::CloseConnection, 1); break;
        }
    }
};

// The parent taps, the service answers, the parent taps again with the same
// values: a second request goes, whatever the first answer was.
TEST_P(AfterAnswer, AControlSendsAgainAfterItsRequestWasAnswered)
{
    const auto& [sender, answer] = GetParam();
    UIView* control = (this->*sender.reach)();
    ASSERT_NE(control, nullptr);
    letExchangesEnd();
    const size_t before = exchangesOf(sender.type);
    answerNext(sender, answer);
    tapAndAnswer(sender, control);
    if (HasFatalFailure()) return;
    ASSERT_EQ(exchangesOf(sender.type) - before, 1u);
    if (sender.again) control = (this->*sender.again)();
    ASSERT_TRUE(control && control->window()) << "the control left the screen";
    tapAndAnswer(sender, control);
    if (HasFatalFailure()) return;
    EXPECT_EQ(exchangesOf(sender.type) - before, 2u) << "the control works again";
}

INSTANTIATE_TEST_SUITE_P(Road, AfterAnswer, ::testing::ValuesIn(afterAnswers()), [](const auto& info) {
    std::ostringstream answer;
    answer << std::get<1>(info.param);
    return caseName(std::get<0>(info.param).name) + "_after_" + caseName(answer.str());
});

// ---- One tap, one screen ---------------------------------------------------------


class Opens : public Road, public ::testing::WithParamInterface<std::tuple<Opener, int>> {};

TEST_P(Opens, AControlTappedAgainBeforeItsScreenCameOpensOneScreen)
{
    const auto& [opener, taps] = GetParam();
    UIView* caption = (this->*opener.reach)();
    ASSERT_NE(caption, nullptr);
    auto* nav = dynamic_cast<UINavigationController*>(app()->tabBarController->selectedViewController().get());
    const size_t depth = nav->viewControllers().size();
    tapCaption(caption);
    for (int i = 1; i < taps; ++i) tapCaptionAgain(caption);
    settle();
    EXPECT_EQ(nav->viewControllers().size(), depth + 1);
}

INSTANTIATE_TEST_SUITE_P(Road, Opens, ::testing::Combine(::testing::ValuesIn(roadtest::allOpeners()), ::testing::Values(2, 3)),
                         tapsName);

// ---- A screen left is left -------------------------------------------------------


class Leave : public Road, public ::testing::WithParamInterface<Leaving> {};

// The screen is left while the service holds its reply, then the reply
// comes: what is in front stays with its tab bar, no HUD, alert or screen
// follows, and the screen left asks nothing more (no next page, no retry).
TEST_P(Leave, AReplyToAScreenLeftChangesNothingOutsideIt)
{
    const Leaving& c = GetParam();
    (this->*c.reach)();
    if (HasFatalFailure()) return;
    letExchangesEnd();
    const size_t before = service.exchanges().size();
    service.hold(c.type);
    (this->*c.ask)();
    if (HasFatalFailure()) return;
    // The request may follow a reply the main thread hands on.
    ASSERT_TRUE(driver.pumpUntil([&] { return service.waitForHeld(c.type, testserver::Millis{0}); }))
        << "asked instead: " << typesAskedFrom(before);
    (this->*c.leave)();
    if (HasFatalFailure()) return;
    // What the leaving itself showed fades, the loads of the screen it
    // brought come.
    for (int i = 0; i < 20 && (i < 4 || hudShows()); ++i) {
        driver.pumpUntil([this] { return !hudShows(); }, 0.5);
        driver.advanceClock(0.5);
    }
    UIViewController* shown = front();
    const size_t screens = screensInWindow();
    const bool tabBar = customTabBarShows();
    ASSERT_FALSE(hudShows()) << hudText();
    ASSERT_FALSE(driver.visibleAlert());
    const size_t asked = exchangesOf(c.type);

    service.release(c.type);
    letExchangesEnd();
    bool hud = false, alert = false;
    for (int i = 0; i < 8; ++i) {
        driver.advanceClock(0.5);
        hud = hud || hudShows();
        alert = alert || driver.visibleAlert() != nullptr;
    }
    letExchangesEnd();
    EXPECT_FALSE(hud);
    EXPECT_FALSE(alert);
    EXPECT_EQ(front(), shown) << "no navigation follows";
    EXPECT_EQ(screensInWindow(), screens);
    EXPECT_EQ(customTabBarShows(), tabBar);
    EXPECT_EQ(exchangesOf(c.type), asked) << "the screen left asks nothing more";
}

INSTANTIATE_TEST_SUITE_P(Road, Leave, ::testing::ValuesIn(roadtest::allLeavings()),
                         [](const auto& info) { return caseName(info.param.name); });

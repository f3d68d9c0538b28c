// A parent who does not wait: every control of the road that sends, tapped
// again and again while the service holds its reply, sends once and answers
// once; every screen of the road left while its reply is held stays left
// when the reply comes.

#include <filesystem>
#include <type_traits>

#include "app/FindPassViewController.h"
#include "app/MoreViewVESKController.h"
#include "app/PCTimeCommon.h"
#include "app/ProtectSettingViewController.h"
#include "app/RegistViewController.h"
#include "app/UserInfoShowController.h"
#include "app/UserPassWordEditController.h"
#include "pc/HomeViewCtrl.h"
#include "pc/ListViewController.h"
#include "pc/SwRecordHomeViewController.h"
#include "pc/TimeSetViewController.h"
#include "phone/InviteFriendsViewController.h"
#include "phone/PhoneHomeViewCtrl.h"
#include "phone/PhoneMoreViewController.h"
#include "phone/UserSettingController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/MessageUI.h"
#include "protocol/Constant.h"
#include "tests/app/AppFixture.h"
#include "tools/tour/AppRoad.h"
#include "tools/tour/Tour.h"

namespace {

constexpr const char* kPC = "PC-HOME-01";
constexpr const char* kPhone = "13900139000";

class Road : public apptest::AppTest {
protected:
    Road() : road_(driver, service, std::filesystem::path(pictures_.path().UTF8String()), tour::ListedFindings{}) {}

    // Launched to the login screen, its help offer put off.
    LoginViewController* toLogin()
    {
        LoginViewController* screen = launchToLogin();
        if (alertSays("login_suretoshowhelp")) driver.pressAlertButton(1);
        return screen;
    }
    // The tab set of the device, its first loads ended.
    void toDevice(const char* number)
    {
        toLogin();
        tour::chooseDevice(road_, logIn(), number);
        settle();
    }
    // The screen on top of the selected tab, when it is a T.
    template <class T>
    T* top() const
    {
        auto* nav = dynamic_cast<UINavigationController*>(app()->tabBarController->selectedViewController().get());
        return nav ? dynamic_cast<T*>(nav->topViewController().get()) : nullptr;
    }
    template <class T>
    T* tab()
    {
        tour::selectTab<T>(road_);
        return top<T>();
    }
    // A tap where the menu row's caption shows.
    template <class T>
    T* row(UILabel* caption)
    {
        tapCaption(caption);
        settle();
        return top<T>();
    }
    void tapCaption(UIView* caption) { driver.tapAt(middleOf(caption)); }
    // Again at once, as a finger that does not wait for the screen it opened.
    void tapCaptionAgain(UIView* caption) { driver.tapAtWithoutWaiting(middleOf(caption)); }
    static CGPoint middleOf(UIView* view)
    {
        const CGRect b = view->bounds();
        return view->convertPoint(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
    }
    void back(UIViewController* screen)
    {
        driver.tapBarButtonItem(screen->navigationItem()->leftBarButtonItem.get());
        driver.advanceClock(0.5);
    }
    // The exchanges end and the messages fade.
    void settle()
    {
        letExchangesEnd();
        driver.advanceClock(2.5);
    }
    static void type(NXUITestDriver& driver, UITextField* field, const char* text)
    {
        field->setText("");
        driver.type(field, text);
        // Return, as the keyboard's key ends typing (the screens move back).
        if (auto d = field->delegate.lock(); !d || !d->textFieldShouldReturn(field)) field->resignFirstResponder();
    }

public:
    // The road's screens, filled in as a parent would, up to the control
    // that sends, which they give.
    UIView* loginButton()
    {
        LoginViewController* screen = toLogin();
        type(driver, screen->userNameTextField.get(), apptest::kDemoUser);
        type(driver, screen->passwordTextField.get(), apptest::kDemoPassword);
        return screen->btnLogin.get();
    }
    UIView* signUpButton() { return signUpForm()->btnOk.get(); }
    UIView* findPasswordButton() { return findPassword()->btnRequest.get(); }
    UIView* passwordChangeButton() { return passwordChange()->btnOk.get(); }
    UIView* protectModeButton() { return protectMode()->btnSave.get(); }
    UIView* syncIntervalButton() { return syncInterval()->btnSave.get(); }
    UIView* inviteButton() { return inviteByNumber()->btn.get(); }

    // Menu rows that open a screen.
    template <std::shared_ptr<UILabel> MoreViewVESKController::*caption>
    UIView* pcMenuRow()
    {
        toDevice(kPC);
        return (tab<MoreViewVESKController>()->*caption).get();
    }
    template <std::shared_ptr<UILabel> PhoneMoreViewController::*caption>
    UIView* phoneMenuRow()
    {
        toDevice(kPhone);
        return (tab<PhoneMoreViewController>()->*caption).get();
    }
    // The home tab's button that brings the device chooser.
    template <class Home>
    UIView* chooserButton()
    {
        toDevice(std::is_same_v<Home, HomeViewCtrl> ? kPC : kPhone);
        return tab<Home>()->navigationItem()->leftBarButtonItem->customView.get();
    }
    UIView* recordsSearchButton()
    {
        toDevice(kPC);
        tab<SwRecordHomeViewController>();
        return driver.buttonWithTitle(L("swrechomeviewctrl_searchrec"));
    }
    // The first row of the day's web records.
    UIView* recordRow()
    {
        toDevice(kPC);
        tab<SwRecordHomeViewController>();
        driver.tap(driver.buttonWithTitle(L("swrechomeviewctrl_searchrec")));
        settle();
        auto* list = top<ListViewController>();
        return list ? list->tableview->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).get() : nullptr;
    }
    UIView* blackListLink()
    {
        toDevice(kPC);
        return tab<SwRecordHomeViewController>()->view()->viewWithTag(SwRecordHomeViewController::kBlackListButtonTag);
    }

    // Ways of leaving the screen on top.
    void cancelSignUp()
    {
        driver.advanceClock(2);  // the message of the sending fades away from over the form
        EXPECT_TRUE(driver.tap(login()->registScreen()->btnCancel.get()));
        driver.advanceClock(1);
    }
    void backFromFindPassword()
    {
        EXPECT_TRUE(driver.tap(login()->findPassScreen()->btnBack.get()));
        driver.advanceClock(1);
    }
    void backFromTop() { back(top<UIViewController>()); }
    void anotherTab() { tour::selectTab<TimeSetViewController>(road_); }
    // As the menus' log out posts it.
    void logOut()
    {
        NSNotificationCenter::defaultCenter()->postNotificationName("initView", nullptr);
        driver.advanceClock(1);
        if (alertSays("login_suretoshowhelp")) driver.pressAlertButton(1);
    }

protected:
    RegistViewController* signUpForm()
    {
        LoginViewController* screen = toLogin();
        driver.tap(screen->btnSignUp.get());
        RegistViewController* form = screen->registScreen();
        type(driver, form->username.get(), "13912345678");
        type(driver, form->password.get(), "secret12");
        type(driver, form->password1.get(), "secret12");
        driver.tap(form->btnGetValidateCode.get());
        driver.advanceClock(2);
        type(driver, form->randomNumber.get(), Constant::verificationCode().UTF8String());
        return form;
    }
    FindPassViewController* findPassword()
    {
        LoginViewController* screen = toLogin();
        screen->userNameTextField->setText(apptest::kDemoUser);
        driver.tap(screen->btnForgotPass.get());
        driver.advanceClock(1);
        return screen->findPassScreen();
    }
    UserPassWordEditController* passwordChange()
    {
        toDevice(kPC);
        auto* account = row<UserInfoShowController>(tab<MoreViewVESKController>()->lblName.get());
        driver.tapBarButtonItem(account->navigationItem()->rightBarButtonItem.get());
        settle();
        auto* edit = top<UserPassWordEditController>();
        type(driver, edit->passwordOld.get(), apptest::kDemoPassword);
        type(driver, edit->passwordNew1.get(), "newpass1");
        type(driver, edit->passwordNew2.get(), "newpass1");
        return edit;
    }
    ProtectSettingViewController* protectMode()
    {
        toDevice(kPC);
        auto* protect = row<ProtectSettingViewController>(tab<MoreViewVESKController>()->lblProtectSetting.get());
        driver.tap(protect->netStop.get());
        return protect;
    }
    UserSettingController* syncInterval()
    {
        toDevice(kPhone);
        auto* sync = row<UserSettingController>(tab<PhoneMoreViewController>()->lblSysTimeSetting.get());
        type(driver, sync->textTime.get(), "15");
        return sync;
    }
    InviteFriendByManualController* inviteByNumber()
    {
        toDevice(kPhone);
        auto* list = row<InviteFriendsViewController>(tab<PhoneMoreViewController>()->lblInvite.get());
        driver.tap(list->btnAdd.get());
        settle();
        driver.tap(list->btnByInput.get());
        settle();
        auto* manual = top<InviteFriendByManualController>();
        type(driver, manual->textNumber.get(), "13712345678");
        return manual;
    }

    // The alerts and composers that come, each closed as it shows (a
    // composer as sent), and how many came.
    size_t closeAlertsAndComposers()
    {
        size_t shown = 0;
        for (int i = 0; i < 5; ++i) {
            driver.pumpUntil([] { return false; }, 0.05);
            if (driver.visibleAlert())
                driver.pressAlertButton(0);
            else if (NXComposeViewController::visibleComposer())
                driver.finishComposer(NXComposeSent);
            else
                break;
            ++shown;
            driver.advanceClock(1);
        }
        return shown;
    }
    // A HUD showing anywhere in the window.
    bool hudShows() const
    {
        return driver.findView([](UIView& v) { return dynamic_cast<ProgressHUD*>(&v) && !v.hidden() && v.alpha() > 0.05; });
    }
    // The screen in front: the login, or the top of the selected tab.
    UIViewController* front() const
    {
        if (LoginViewController* screen = login()) return screen;
        auto* nav = dynamic_cast<UINavigationController*>(app()->tabBarController->selectedViewController().get());
        return nav ? nav->topViewController().get() : nullptr;
    }

private:
    TempFolder pictures_;

protected:
    tour::Tour road_;
};

// ---- One tap, one request --------------------------------------------------------

struct Sender {
    const char* name;
    const char* type;          // what the control sends
    UIView* (Road::*reach)();  // brings the screen, filled in, and gives the control
    bool composes;             // the control brings the SMS composer, whose SMS sent is then recorded
    size_t answers;            // the alerts and composers the one request brings
};

std::ostream& operator<<(std::ostream& out, const Sender& s) { return out << s.name; }

const Sender kSenders[] = {
    {"login", "Login", &Road::loginButton, false, 0},
    {"sign-up", "ADUserInfo", &Road::signUpButton, false, 0},
    {"forgotten password", "RQPassword", &Road::findPasswordButton, false, 1},
    {"password change", "UDPassword", &Road::passwordChangeButton, false, 0},
    {"protect mode", "UDTimeConfig", &Road::protectModeButton, false, 0},
    {"sync interval", "UDUserSetting", &Road::syncIntervalButton, false, 0},
    {"invitation by number", "ADSHF", &Road::inviteButton, true, 1},
};

std::string caseName(std::string name)
{
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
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
    for (int i = 0; i < taps; ++i) driver.tap(control);
    size_t answers = 0;
    if (sender.composes) {
        ASSERT_TRUE(driver.pumpUntil([] { return NXComposeViewController::visibleComposer() != nullptr; }));
        answers += closeAlertsAndComposers();
    }
    ASSERT_TRUE(service.waitForHeld(sender.type));
    service.release(sender.type);
    letExchangesEnd();  // a second request, answered at once, included
    driver.advanceClock(0.5);
    EXPECT_EQ(exchangesOf(sender.type) - before, 1u) << "one request";
    answers += closeAlertsAndComposers();
    EXPECT_EQ(answers, sender.answers) << "one answer";
}

INSTANTIATE_TEST_SUITE_P(Road, Taps, ::testing::Combine(::testing::ValuesIn(kSenders), ::testing::Values(2, 3)),
                         tapsName);

// ---- One tap, one screen ---------------------------------------------------------

namespace {

struct Opener {
    const char* name;
    UIView* (Road::*reach)();  // the screen with the control, which it gives
};

std::ostream& operator<<(std::ostream& out, const Opener& o) { return out << o.name; }

const Opener kOpeners[] = {
    {"PC account", &Road::pcMenuRow<&MoreViewVESKController::lblName>},
    {"PC protect mode", &Road::pcMenuRow<&MoreViewVESKController::lblProtectSetting>},
    {"PC invitations", &Road::pcMenuRow<&MoreViewVESKController::lblInvite>},
    {"PC about", &Road::pcMenuRow<&MoreViewVESKController::lblAboutUs>},
    {"phone account", &Road::phoneMenuRow<&PhoneMoreViewController::lblName>},
    {"phone protect mode", &Road::phoneMenuRow<&PhoneMoreViewController::lblProtectSetting>},
    {"family numbers", &Road::phoneMenuRow<&PhoneMoreViewController::lblRelatives>},
    {"sync interval", &Road::phoneMenuRow<&PhoneMoreViewController::lblSysTimeSetting>},
    {"invitations", &Road::phoneMenuRow<&PhoneMoreViewController::lblInvite>},
    {"phone about", &Road::phoneMenuRow<&PhoneMoreViewController::lblAboutUs>},
    {"disclaimer", &Road::phoneMenuRow<&PhoneMoreViewController::lblDisclaimer>},
    {"PC device chooser", &Road::chooserButton<HomeViewCtrl>},
    {"phone device chooser", &Road::chooserButton<PhoneHomeViewCtrl>},
    {"records search", &Road::recordsSearchButton},
    {"record row", &Road::recordRow},
    {"black list link", &Road::blackListLink},
};

}  // namespace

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

INSTANTIATE_TEST_SUITE_P(Road, Opens, ::testing::Combine(::testing::ValuesIn(kOpeners), ::testing::Values(2, 3)),
                         tapsName);

// ---- A screen left is left -------------------------------------------------------

namespace {

struct Leaving {
    const char* name;
    const Sender& sender;
    void (Road::*leave)();
};

std::ostream& operator<<(std::ostream& out, const Leaving& l) { return out << l.name; }

const Leaving kLeavings[] = {
    {"sign-up cancelled", kSenders[1], &Road::cancelSignUp},
    {"forgotten password left", kSenders[2], &Road::backFromFindPassword},
    {"password change left for another tab", kSenders[3], &Road::anotherTab},
    {"protect mode left", kSenders[4], &Road::backFromTop},
    {"sync interval left by logging out", kSenders[5], &Road::logOut},
    {"invitation left", kSenders[6], &Road::backFromTop},
};

}  // namespace

class Leave : public Road, public ::testing::WithParamInterface<Leaving> {};

// The screen is left while the service holds its reply, then the reply
// comes: what is in front stays, and no HUD, alert or screen follows.
TEST_P(Leave, AReplyToAScreenLeftChangesNothingOutsideIt)
{
    const Leaving& c = GetParam();
    UIView* control = (this->*c.sender.reach)();
    ASSERT_NE(control, nullptr);
    letExchangesEnd();
    service.hold(c.sender.type);
    driver.tap(control);
    if (c.sender.composes) {
        ASSERT_TRUE(driver.pumpUntil([] { return NXComposeViewController::visibleComposer() != nullptr; }));
        closeAlertsAndComposers();
    }
    ASSERT_TRUE(service.waitForHeld(c.sender.type));
    (this->*c.leave)();
    driver.advanceClock(2);  // what the leaving itself showed fades
    UIViewController* shown = front();
    const size_t screens = screensInWindow();
    ASSERT_FALSE(hudShows());

    service.release(c.sender.type);
    letExchangesEnd();
    bool hud = false, alert = false;
    for (int i = 0; i < 8; ++i) {
        driver.advanceClock(0.5);
        hud = hud || hudShows();
        alert = alert || driver.visibleAlert() != nullptr;
    }
    EXPECT_FALSE(hud);
    EXPECT_FALSE(alert);
    EXPECT_EQ(front(), shown) << "no navigation follows";
    EXPECT_EQ(screensInWindow(), screens);
    EXPECT_EQ(exchangesOf(c.sender.type), 1u);
}

INSTANTIATE_TEST_SUITE_P(Road, Leave, ::testing::ValuesIn(kLeavings),
                         [](const auto& info) { return caseName(info.param.name); });

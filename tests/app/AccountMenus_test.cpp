// The more menu, the care tab, the package pages, the account information,
// the password change, the about screen and the service order by SMS, driven
// against the double.

#include <cmath>
#include <ctime>
#include <functional>

#include "app/About.h"
#include "app/LoveHeartController.h"
#include "app/MoreViewVESKController.h"
#include "app/OrderViewController.h"
#include "app/ProtectSettingViewController.h"
#include "app/ServiceFreeController.h"
#include "app/ServiceSeniorController.h"
#include "app/UserInfoShowController.h"
#include "app/UserPassWordEditController.h"
#include "http/NXHTTPRequest.h"
#include "http/NXNetworkActivity.h"
#include "pc/ImageViewListController.h"
#include "pc/LimitViewController.h"
#include "phone/InviteFriendsViewController.h"
#include "phone/MapController.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/testing/FullDisk.h"
#include "platform/uikit/UIDevice.h"
#include "protocol/Constant.h"
#include "tests/app/AppFixture.h"
#include "tools/snapshot/Snapshot.h"

namespace {

using apptest::AppTest;


// The local date, days after the virtual clock's present moment.
std::string localDate(double days)
{
    const auto t = static_cast<std::time_t>(std::floor(NSClock::timeIntervalSince1970() + days * 86400));
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

class AccountMenusTest : public AppTest {
protected:
    explicit AccountMenusTest(bool realTexts = false) : AppTest(realTexts) {}

    Ulvo_UITabBar* tabs() const { return app()->tabBarController.get(); }
    UINavigationController* tabNav() const
    {
        return static_cast<UINavigationController*>(tabs()->selectedViewController().get());
    }
    template <class T>
    T* top() const
    {
        return dynamic_cast<T*>(tabNav()->topViewController().get());
    }

    // The PC tab set after logging in with the password and choosing the PC.
    void toPcTabs(const char* password = apptest::kDemoPassword)
    {
        if (!login()) {
            launchToLogin();
            driver.pressAlertButton(1);  // no help
        }
        EquipSelectController* chooser = logIn(password);
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(driver.tapRow(chooser->gameView()->tableView(), NSIndexPath::indexPathForRow(0, 0)));
        driver.advanceClock(1);
    }
    void openTab(int index)
    {
        ASSERT_TRUE(driver.tap(tabs()->buttons()[index].get()));
        driver.advanceClock(0.5);
    }
    // A tap on a menu row, where its label shows.
    void tapRow(UILabel* label)
    {
        const CGRect b = label->bounds();
        ASSERT_TRUE(driver.tapAt(label->convertPoint(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr)));
        driver.advanceClock(0.5);
    }
    void tapBack(UIViewController* screen)
    {
        EXPECT_TRUE(driver.tapBarButtonItem(screen->navigationItem()->leftBarButtonItem.get()));
        driver.advanceClock(0.5);
    }
    // The care tab of the start set, which the login screen covers with the
    // custom tab bar hidden: chosen as the bar's button would, the bar back.
    void openCareTab()
    {
        if (!login()) launchToLogin();
        if (driver.visibleAlert()) driver.pressAlertButton(1);
        tabs()->selectedTab(tabs()->buttons()[3].get());
        NSNotificationCenter::defaultCenter()->postNotificationName("bringCustomTabBarToFront", nullptr);
        driver.advanceClock(0.5);
    }
    MoreViewVESKController* openMore()
    {
        openTab(4);
        return top<MoreViewVESKController>();
    }
    UserInfoShowController* openAccount()
    {
        MoreViewVESKController* more = openMore();
        EXPECT_NE(more, nullptr);
        if (!more) return nullptr;
        tapRow(more->lblName.get());
        auto* account = top<UserInfoShowController>();
        EXPECT_NE(account, nullptr);
        if (account) {
            EXPECT_TRUE(driver.pumpUntil([&] { return account->userName->text() == apptest::kDemoUser; }));
        }
        return account;
    }
    UserPassWordEditController* openPasswordChange()
    {
        UserInfoShowController* account = top<UserInfoShowController>() ? top<UserInfoShowController>() : openAccount();
        EXPECT_TRUE(driver.tapBarButtonItem(account->navigationItem()->rightBarButtonItem.get()));
        driver.advanceClock(0.5);
        return top<UserPassWordEditController>();
    }
    void typePasswords(UserPassWordEditController* screen, const char* old, const char* fresh, const char* repeat)
    {
        for (const auto& [field, text] : {std::pair{screen->passwordOld.get(), old}, std::pair{screen->passwordNew1.get(), fresh},
                                          std::pair{screen->passwordNew2.get(), repeat}}) {
            field->setText("");
            driver.type(field, text);
            driver.pressReturn(field);
        }
        driver.advanceClock(0.5);
    }
    // Types the passwords, confirms, and waits for the message it ends with.
    void changePassword(UserPassWordEditController* screen, const char* old, const char* fresh, const char* repeat,
                        const char* message)
    {
        typePasswords(screen, old, fresh, repeat);
        ASSERT_TRUE(driver.tap(screen->btnOk.get()));
        EXPECT_TRUE(waitForHud(message)) << message;
        EXPECT_EQ(screen->loading()->window(), nullptr) << "the waiting box is gone once the answer shows";
        driver.advanceClock(apptest::kMessageGone);
    }
    std::string lastPasswordSent() const
    {
        std::string sent;
        for (const auto& e : service.exchanges())
            if (e.type == "UDPassword") {
                const size_t at = e.message.find("<Password>") + 10;
                sent = e.message.substr(at, e.message.find("</Password>") - at);
            }
        return sent;
    }
};

TEST_F(AccountMenusTest, AccountShowsThePackageThenANewPasswordIsTheOneTheNextLoginNeeds)
{
    toPcTabs();
    MoreViewVESKController* more = openMore();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->navigationItem()->title, NSString("moreviewctrl_more"));
    EXPECT_EQ(more->lblName->text(), NSString("moreviewctrl_name"));
    ASSERT_TRUE(customTabBarShows());

    tapRow(more->lblName.get());
    UserInfoShowController* account = top<UserInfoShowController>();
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(account->hidesBottomBarWhenPushed());
    EXPECT_EQ(account->title(), NSString("userInfoShowctrl_userinfo"));
    ASSERT_TRUE(driver.pumpUntil([&] { return account->userName->text() == apptest::kDemoUser; }));
    EXPECT_EQ(account->userIphone->text(), NSString(apptest::kDemoUser));
    EXPECT_EQ(account->userEmail->text(), NSString("parent@example.com"));
    EXPECT_EQ(account->userQQ->text(), NSString("800138000"));
    EXPECT_EQ(account->userPack->text(), NSString("userInfoShowctrl_ehometaocan"));
    // 180 days left: the package's last day is 179 days after today.
    EXPECT_EQ(account->userPackLeft->text(), NSString(localDate(179)));
    driver.advanceClock(2);
    EXPECT_TRUE(account->loading()->boxHidden());

    // Refused on the phone: nothing is sent.
    UserPassWordEditController* edit = openPasswordChange();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->title(), NSString("userpasswordeditctrl_editpass"));
    struct Refusal {
        const char *old, *fresh, *repeat, *message;
    };
    for (const Refusal& r : {Refusal{"", "newpass1", "newpass1", "userpasswordeditctrl_oldpassempty"},
                             Refusal{"   ", "newpass1", "newpass1", "userpasswordeditctrl_oldpassempty"},
                             Refusal{"demo2012", "abc12", "abc12", "userpasswordeditctrl_newpasslenth"},
                             Refusal{"demo2012", "abcdefghijklmnopq", "abcdefghijklmnopq", "userpasswordeditctrl_newpasslenth"},
                             Refusal{"demo2012", "newpass1", "abc12", "userpasswordeditctrl_newpasslenth"},
                             Refusal{"demo2012", "newpass1", "newpass2", "userpasswordeditctrl_passdif"},
                             Refusal{"wrongpass", "newpass1", "newpass1", "userpasswordeditctrl_oldpasserr"}}) {
        SCOPED_TRACE(r.message);
        changePassword(edit, r.old, r.fresh, r.repeat, r.message);
    }
    EXPECT_EQ(exchangesOf("UDPassword"), 0u);
    EXPECT_EQ(Constant::password(), NSString(apptest::kDemoPassword));

    // Blanks never count: "abc def" is the 6 characters "abcdef".
    changePassword(edit, "demo 2012", "abc def", "abc def", "userpasswordeditctrl_passeditsuccess");
    EXPECT_EQ(lastPasswordSent(), "abcdef");
    EXPECT_EQ(Constant::password(), NSString("abcdef"));
    EXPECT_EQ(accounts->password(apptest::kDemoUser), "abcdef");
    // The screen stays, its fields as typed; the old password is now the new one.
    EXPECT_EQ(top<UserPassWordEditController>(), edit);
    EXPECT_EQ(edit->passwordNew1->text(), NSString("abc def"));
    changePassword(edit, "demo2012", "sixteencharacter", "sixteencharacter", "userpasswordeditctrl_oldpasserr");
    EXPECT_EQ(exchangesOf("UDPassword"), 1u);
    changePassword(edit, "abcdef", "sixteencharacter", "sixteencharacter", "userpasswordeditctrl_passeditsuccess");
    EXPECT_EQ(lastPasswordSent(), "sixteencharacter");

    // Log out; the old password no longer opens the account, the new one does.
    NSNotificationCenter::defaultCenter()->postNotificationName("initView", nullptr);
    driver.advanceClock(1);
    LoginViewController* screen = login();
    ASSERT_NE(screen, nullptr);
    typeLogin(screen, apptest::kDemoUser, apptest::kDemoPassword);
    ASSERT_TRUE(waitForHud("login_usernameorpasserr"));
    driver.advanceClock(2);
    EXPECT_NE(logIn("sixteencharacter"), nullptr);
}

// The change confirmed while the repeated password is still being typed,
// on the top edge of the button that shows above the keys: the waiting box
// and the answer after it are read whole above the keyboard.
TEST_F(AccountMenusTest, ThePasswordChangesBoxIsReadAboveTheKeyboard)
{
    toPcTabs();
    UserPassWordEditController* edit = openPasswordChange();
    ASSERT_NE(edit, nullptr);
    for (const auto& [field, text] : {std::pair{edit->passwordOld.get(), "demo2012"}, std::pair{edit->passwordNew1.get(), "newpass1"},
                                      std::pair{edit->passwordNew2.get(), "newpass1"}}) {
        ASSERT_TRUE(driver.tap(field));
        ASSERT_TRUE(driver.type(field, text));
        if (field != edit->passwordNew2.get()) {
            ASSERT_TRUE(driver.pressReturn(field));
        }
        driver.letSlidesEnd();
    }
    service.hold("UDPassword");
    const CGRect ok = edit->btnOk->bounds();
    ASSERT_TRUE(driver.tapAt(edit->btnOk->convertPoint(CGPointMake(CGRectGetMidX(ok), 4), nullptr)));
    ASSERT_TRUE(service.waitForHeld("UDPassword"));
    expectShownAboveTheKeys(*edit->loading());
    service.release("UDPassword");
    ASSERT_TRUE(waitForHud("userpasswordeditctrl_passeditsuccess"));
    expectReadWhole("userpasswordeditctrl_passeditsuccess");
    driver.advanceClock(apptest::kMessageGone);
}

TEST_F(AccountMenusTest, ServiceAnswersToThePasswordChange)
{
    toPcTabs();
    UserPassWordEditController* edit = openPasswordChange();
    ASSERT_NE(edit, nullptr);
    struct Case {
        std::function<void()> script;
        const char* message;
    };
    for (const Case& c : {Case{[&] { service.reply("UDPassword", "<Code>7</Code><Desc>refused</Desc>"); }, "7"},
                          Case{[&] { service.reply("UDPassword", "<Desc>no code</Desc>"); }, "userpasswordeditctrl_connectfail"},
                          Case{[&] { service.fault("UDPassword", servicedouble::Fault::CloseConnection); },
                               "userpasswordeditctrl_connectfail"}}) {
        SCOPED_TRACE(c.message);
        c.script();
        changePassword(edit, "demo2012", "newpass1", "newpass1", c.message);
        EXPECT_EQ(Constant::password(), NSString(apptest::kDemoPassword));
    }
}

TEST_F(AccountMenusTest, APasswordChangeWhileTheServiceFailsIsToldEachTimeAndTakenOnceItIsBack)
{
    toPcTabs();
    UserPassWordEditController* edit = openPasswordChange();
    ASSERT_NE(edit, nullptr);
    const struct {
        const char* name;
        servicedouble::Fault fault;
        size_t times;
    } outages[] = {
        {"an error reply", servicedouble::Fault::Http500, 3},
        {"no reply", servicedouble::Fault::Stall, 1},
    };
    for (const auto& outage : outages) {
        SCOPED_TRACE(outage.name);
        const std::string old = Constant::password().str();
        service.failNext("UDPassword", outage.fault, outage.times);
        const size_t before = service.exchangeCount("UDPassword");
        for (size_t i = 0; i < outage.times; ++i) {
            typePasswords(edit, old.c_str(), "outage99", "outage99");
            ASSERT_TRUE(driver.tap(edit->btnOk.get()));
            const auto isTold = [&] { return hudSaying("userpasswordeditctrl_connectfail") != nullptr; };
            if (outage.fault == servicedouble::Fault::Stall) {
                ASSERT_TRUE(driver.pumpUntil([&] { return service.exchangeCount("UDPassword") > before + i; }));
                ASSERT_TRUE(passTimeOutUntil(isTold));
            }
            ASSERT_TRUE(waitForHud("userpasswordeditctrl_connectfail"));
            driver.advanceClock(apptest::kMessageGone);
            EXPECT_EQ(service.exchangeCount("UDPassword"), before + i + 1) << "one request per tap";
            EXPECT_EQ(Constant::password().str(), old);
            EXPECT_EQ(accounts->password(apptest::kDemoUser), old);
        }
        const std::string fresh = std::string("back") + std::to_string(outage.times) + "pass";
        changePassword(edit, old.c_str(), fresh.c_str(), fresh.c_str(), "userpasswordeditctrl_passeditsuccess");
        EXPECT_EQ(service.exchangeCount("UDPassword"), before + outage.times + 1);
        EXPECT_EQ(Constant::password().str(), fresh);
        EXPECT_EQ(accounts->password(apptest::kDemoUser), fresh);
    }
}

// A new password the service took but the disk cannot keep is told as not
// kept on this device; the settings file keeps the whole login from before
// and no temporary is left, while the session goes on with the password the
// service holds. With room again the next write keeps it for the next start.
TEST_F(AccountMenusTest, ANewPasswordTheDiskCannotKeepIsToldAndKeptOnceThereIsRoom)
{
    toPcTabs();
    UserPassWordEditController* edit = openPasswordChange();
    ASSERT_NE(edit, nullptr);
    const NSString settings = NSUserDefaults::standardUserDefaults()->path();
    const auto before = NSDataWithContentsOfFile(settings);
    ASSERT_TRUE(before && !before->empty());
    {
        // Enciphered, the new password may take the old one's room exactly.
        FullDisk full(before->size() - 1);
        changePassword(edit, apptest::kDemoPassword, "longernew1", "longernew1", "userpasswordeditctrl_storefail");
    }
    EXPECT_EQ(accounts->password(apptest::kDemoUser), "longernew1");
    EXPECT_EQ(NSDataWithContentsOfFile(settings), before);
    EXPECT_EQ(filesBesideTheSettings(), std::vector<std::string>{});

    changePassword(edit, "longernew1", "longernew2", "longernew2", "userpasswordeditctrl_passeditsuccess");
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(Constant::password(), NSString("longernew2"));
}

// A change whose reply is slow, then a newer change typed meanwhile (the old
// password still the kept one): the newer reply comes first, then the slow
// one. The kept password is the one the service has, the newest.
TEST_F(AccountMenusTest, ASlowPasswordChangeOvertakenByANewerOneKeepsTheNewer)
{
    toPcTabs();
    UserPassWordEditController* edit = openPasswordChange();
    ASSERT_NE(edit, nullptr);
    service.hold("UDPassword");
    typePasswords(edit, apptest::kDemoPassword, "first111", "first111");
    ASSERT_TRUE(driver.tap(edit->btnOk.get()));
    ASSERT_TRUE(service.waitForHeld("UDPassword"));
    driver.advanceClock(2);
    changePassword(edit, apptest::kDemoPassword, "second22", "second22", "userpasswordeditctrl_passeditsuccess");
    EXPECT_EQ(Constant::password(), NSString("second22"));
    service.release("UDPassword");
    ASSERT_TRUE(NSThread::joinDetachedThreads(10));
    driver.pumpUntil([] { return false; }, 0.2);
    driver.advanceClock(2);
    EXPECT_EQ(exchangesOf("UDPassword"), 2u);
    EXPECT_EQ(accounts->password(apptest::kDemoUser), "second22");
    EXPECT_EQ(Constant::password(), NSString("second22")) << "the kept password is the one the service has";
    EXPECT_EQ(driver.find<ProgressHUD>([](ProgressHUD& h) { return h.alpha() > 0.05; }), nullptr);
    EXPECT_EQ(driver.visibleAlert(), nullptr);
}

// The parent leaves the screen before the service answered: a change the
// service took is kept all the same, so the next login's password is known.
TEST_F(AccountMenusTest, APasswordChangeWhoseScreenIsGoneBeforeTheReplyIsKept)
{
    toPcTabs();
    UserPassWordEditController* edit = openPasswordChange();
    ASSERT_NE(edit, nullptr);
    const std::weak_ptr<NSObject> screen = edit->shared_from_this();
    service.hold("UDPassword");
    typePasswords(edit, apptest::kDemoPassword, "gone1111", "gone1111");
    ASSERT_TRUE(driver.tap(edit->btnOk.get()));
    ASSERT_TRUE(service.waitForHeld("UDPassword"));
    ASSERT_TRUE(driver.tapBarButtonItem(edit->navigationItem()->leftBarButtonItem.get()));
    driver.advanceClock(1);
    ASSERT_TRUE(screen.expired()) << "the screen is still held";
    service.release("UDPassword");
    ASSERT_TRUE(NSThread::joinDetachedThreads(10));
    driver.pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(accounts->password(apptest::kDemoUser), "gone1111");
    EXPECT_EQ(Constant::password(), NSString("gone1111"));
}

TEST_F(AccountMenusTest, PasswordsTypedComeBackAfterAMemoryWarningReleasedTheScreen)
{
    toPcTabs();
    UserPassWordEditController* edit = openPasswordChange();
    ASSERT_NE(edit, nullptr);
    typePasswords(edit, "secret1", "newpass1", "newpass2");
    UINavigationController* nav = edit->navigationController();
    nav->pushViewController(UIViewController::init(), false);
    UIApplication::sharedApplication().receiveMemoryWarning();
    ASSERT_FALSE(edit->isViewLoaded());
    nav->popViewControllerAnimated(false);
    driver.layout();
    EXPECT_EQ(edit->passwordOld->text(), NSString("secret1"));
    EXPECT_EQ(edit->passwordNew1->text(), NSString("newpass1"));
    EXPECT_EQ(edit->passwordNew2->text(), NSString("newpass2"));
}

TEST_F(AccountMenusTest, RepeatFieldShiftsTheViewUpAndReturnBringsItBackOnce)
{
    toPcTabs();
    UserPassWordEditController* edit = openPasswordChange();
    ASSERT_NE(edit, nullptr);
    const CGFloat rest = edit->view()->frame().origin.y;
    driver.type(edit->passwordNew1.get(), "a");
    driver.advanceClock(0.5);
    EXPECT_EQ(edit->view()->frame().origin.y, rest);
    driver.type(edit->passwordNew2.get(), "a");
    driver.advanceClock(0.5);
    EXPECT_EQ(edit->view()->frame().origin.y, -50);
    ASSERT_TRUE(driver.pressReturn(edit->passwordNew2.get()));
    driver.advanceClock(1);
    EXPECT_EQ(edit->view()->frame().origin.y, 0);
    ASSERT_TRUE(driver.type(edit->passwordOld.get(), ""));
    edit->view()->setFrame(CGRectMake(0, 7, 320, 416));
    ASSERT_TRUE(driver.pressReturn(edit->passwordOld.get()));
    driver.advanceClock(1);
    EXPECT_EQ(edit->view()->frame().origin.y, 7);
}

TEST_F(AccountMenusTest, AccountInformationFromTheServiceAsItComes)
{
    toPcTabs();
    // Another package, running out tomorrow.
    ASSERT_TRUE(accounts->setPackage(apptest::kDemoUser, {"B", "2", "1"}));
    UserInfoShowController* account = openAccount();
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->userPack->text(), NSString("-"));
    EXPECT_EQ(account->userPackLeft->text(), NSString(localDate(1)));
    tapBack(account);

    // Nothing comes back: the box stops and the labels stay as they were.
    // The other tabs' loads (the PC home's, the time tab's rule it leads to,
    // the map tab's location) end first: while one of them runs, the
    // indicator rightly stays on whatever this screen does.
    service.fault("RQUserInfo", servicedouble::Fault::CloseConnection);
    letExchangesEnd();
    MoreViewVESKController* more = top<MoreViewVESKController>();
    tapRow(more->lblName.get());
    account = top<UserInfoShowController>();
    ASSERT_NE(account, nullptr);
    // On, as the map engine's downloads may have left it; the reply is
    // handed to the screen only once the main run loop runs again.
    UIApplication& application = UIApplication::sharedApplication();
    application.setNetworkActivityIndicatorVisible(true);
    ASSERT_TRUE(driver.pumpUntil([&] { return account->loading()->loadingTimer() != nullptr; }));
    // The screen turns the indicator off as it learns that nothing came, no
    // other exchange running. Looked at now, before the clock moves: the
    // request engine's own hide, half a second after its last stream, would
    // turn it off for a screen that forgot to, and the map engine, which
    // fetches its tiles on its own threads, may rightly turn it on again.
    ASSERT_FALSE(NXNetworkActivity::isNetworkInUse()) << "another exchange still runs";
    EXPECT_FALSE(application.networkActivityIndicatorVisible());
    driver.advanceClock(2);
    EXPECT_TRUE(account->loading()->boxHidden());
    EXPECT_EQ(account->userName->text(), NSString("-"));
    EXPECT_EQ(driver.visibleAlert(), nullptr);
}

// Reloading shows the box again and fetches anew: a package changed meanwhile
// shows.
TEST_F(AccountMenusTest, ReloadShowsTheBoxAndFetchesAgain)
{
    toPcTabs();
    UserInfoShowController* account = openAccount();
    ASSERT_NE(account, nullptr);
    driver.advanceClock(2);
    ASSERT_TRUE(account->loading()->boxHidden());
    const size_t fetches = exchangesOf("RQUserInfo");
    ASSERT_TRUE(accounts->setPackage(apptest::kDemoUser, {"A", "31", "1"}));

    account->reload(nullptr);
    EXPECT_FALSE(account->loading()->boxHidden());
    ASSERT_TRUE(driver.pumpUntil([&] { return account->userPackLeft->text() == NSString(localDate(30)); }));
    EXPECT_EQ(exchangesOf("RQUserInfo"), fetches + 1);
    EXPECT_EQ(account->userPack->text(), NSString("userInfoShowctrl_ehometaocan"));
    driver.advanceClock(2);
    EXPECT_TRUE(account->loading()->boxHidden());
}

// A reload overtaking a slow one: the late first reply, read before the
// package changed, does not put the old end date back, and the box stops.
TEST_F(AccountMenusTest, ALateReplyDoesNotUndoANewerReload)
{
    toPcTabs();
    UserInfoShowController* account = openAccount();
    ASSERT_NE(account, nullptr);
    driver.advanceClock(2);
    service.hold("RQUserInfo");
    account->reload(nullptr);
    ASSERT_TRUE(service.waitForHeld("RQUserInfo"));
    ASSERT_TRUE(accounts->setPackage(apptest::kDemoUser, {"A", "31", "1"}));
    account->reload(nullptr);
    ASSERT_TRUE(driver.pumpUntil([&] { return account->userPackLeft->text() == NSString(localDate(30)); }));

    const size_t fetches = exchangesOf("RQUserInfo");
    service.release("RQUserInfo");
    ASSERT_TRUE(driver.pumpUntil([&] { return !account->fetching(); }));
    EXPECT_EQ(exchangesOf("RQUserInfo"), fetches);
    EXPECT_EQ(account->userPackLeft->text(), NSString(localDate(30)));
    driver.advanceClock(2);
    EXPECT_TRUE(account->loading()->boxHidden());
}

// The details never come: once the service's time-out has passed the box is
// down and nothing is waiting; opened again with the service healthy, the
// screen shows the account from one fetch.
TEST_F(AccountMenusTest, AccountInformationThatNeverComesTakesTheBoxDownAndComesWhenOpenedAgain)
{
    toPcTabs();
    MoreViewVESKController* more = openMore();
    ASSERT_NE(more, nullptr);
    const size_t fetches = exchangesOf("RQUserInfo");
    service.failNext("RQUserInfo", servicedouble::Fault::Stall, 1);
    tapRow(more->lblName.get());
    auto* account = top<UserInfoShowController>();
    ASSERT_NE(account, nullptr);
    ASSERT_TRUE(driver.pumpUntil([&] { return service.exchangeCount("RQUserInfo") > fetches; }));
    EXPECT_FALSE(account->loading()->boxHidden());
    ASSERT_TRUE(passTimeOutUntil([&] { return !account->fetching(); })) << "the fetch ends with the time-out";
    driver.advanceClock(2);
    EXPECT_TRUE(account->loading()->boxHidden()) << "no box is left covering the screen";
    EXPECT_EQ(exchangesOf("RQUserInfo"), fetches + 1) << "nothing is asked again unbidden";

    tapBack(account);
    tapRow(more->lblName.get());
    account = top<UserInfoShowController>();
    ASSERT_NE(account, nullptr);
    ASSERT_TRUE(driver.pumpUntil([&] { return account->userName->text() == apptest::kDemoUser && !account->fetching(); }));
    driver.advanceClock(2);
    EXPECT_TRUE(account->loading()->boxHidden());
    EXPECT_EQ(exchangesOf("RQUserInfo"), fetches + 2);
}

// The service down while the parent opens the account information again and
// again: each opening is one request, the box comes down each time, no alert
// and no made-up value shows (the values stay "-"), and nothing is asked
// unbidden; the first opening once the service is back shows the account as
// the service holds it then.
TEST_F(AccountMenusTest, AccountInformationOpenedWhileTheServiceFailsShowsNothingFalseAndTheFirstAfterShowsTheAccount)
{
    toPcTabs();
    MoreViewVESKController* more = openMore();
    ASSERT_NE(more, nullptr);
    const size_t failures = 3;
    service.failNext("RQUserInfo", servicedouble::Fault::Http500, failures);
    const size_t start = service.exchangeCount("RQUserInfo");
    for (size_t i = 0; i < failures; ++i) {
        SCOPED_TRACE(i);
        tapRow(more->lblName.get());
        auto* account = top<UserInfoShowController>();
        ASSERT_NE(account, nullptr);
        ASSERT_TRUE(driver.pumpUntil([&] { return service.exchangeCount("RQUserInfo") > start + i && !account->fetching(); }));
        driver.advanceClock(2);
        EXPECT_TRUE(account->loading()->boxHidden()) << "no box is left covering the screen";
        EXPECT_EQ(driver.visibleAlert(), nullptr);
        for (UILabel* value : {account->userName.get(), account->userIphone.get(), account->userEmail.get(),
                               account->userQQ.get(), account->userPack.get(), account->userPackLeft.get()})
            EXPECT_EQ(value->text(), NSString("-"));
        EXPECT_EQ(service.exchangeCount("RQUserInfo"), start + i + 1) << "one request per opening";
        tapBack(account);
    }
    driver.advanceClock(120);
    EXPECT_EQ(service.exchangeCount("RQUserInfo"), start + failures) << "nothing is asked unbidden";

    // Back, with the package renewed meanwhile.
    ASSERT_TRUE(accounts->setPackage(apptest::kDemoUser, {"A", "31", "1"}));
    tapRow(more->lblName.get());
    auto* account = top<UserInfoShowController>();
    ASSERT_NE(account, nullptr);
    ASSERT_TRUE(driver.pumpUntil([&] { return account->userPackLeft->text() == NSString(localDate(30)) && !account->fetching(); }));
    driver.advanceClock(2);
    EXPECT_TRUE(account->loading()->boxHidden());
    EXPECT_EQ(account->userName->text(), NSString(apptest::kDemoUser));
    EXPECT_EQ(account->userPack->text(), NSString("userInfoShowctrl_ehometaocan"));
    EXPECT_EQ(service.exchangeCount("RQUserInfo"), start + failures + 1);
}

TEST(UserInfoShowDate, EndDateOfTheDaysLeft)
{
    struct Case {
        const char* days;
        double after;  // days after today
    };
    for (const Case& c : {Case{"1", 0}, Case{"30", 29}, Case{"0", -1}, Case{"", -1}, Case{"soon", -1}, Case{"-2", -3},
                          Case{"1e400", 36499}, Case{"-1e400", -36501}, Case{"99999999999999", 36499}}) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(UserInfoShowController::dateSinceNow(c.days), NSString(localDate(c.after)));
    }
    EXPECT_EQ(UserInfoShowController::dateSinceNow(NSString()), NSString(localDate(-1)));
}

TEST_F(AccountMenusTest, MoreMenuOpensAFreshScreenPerTapWithTheTabBarHidden)
{
    toPcTabs();
    MoreViewVESKController* more = openMore();
    ASSERT_NE(more, nullptr);
    struct Entry {
        UILabel* label;
        std::function<bool(UIViewController*)> is;
    };
    for (const Entry& e : {Entry{more->lblName.get(), [](UIViewController* v) { return dynamic_cast<UserInfoShowController*>(v); }},
                           Entry{more->lblAboutUs.get(), [](UIViewController* v) { return dynamic_cast<About*>(v); }},
                           Entry{more->lblInvite.get(), [](UIViewController* v) { return dynamic_cast<InviteFriendsViewController*>(v); }},
                           Entry{more->lblProtectSetting.get(), [](UIViewController* v) { return dynamic_cast<ProtectSettingViewController*>(v); }}}) {
        SCOPED_TRACE(e.label->text().str());
        // A weak reference, so the test never compares a freed screen's
        // address with a new one's: the first screen is either gone or another.
        std::weak_ptr<NSObject> previous;
        for (int tap = 0; tap < 2; ++tap) {
            tapRow(e.label);
            UIViewController* opened = tabNav()->topViewController().get();
            ASSERT_TRUE(e.is(opened));
            EXPECT_TRUE(previous.expired() || previous.lock().get() != opened);
            previous = opened->shared_from_this();
            EXPECT_TRUE(opened->hidesBottomBarWhenPushed());
            EXPECT_FALSE(customTabBarShows());
            tabNav()->popViewControllerAnimated(false);
            NSNotificationCenter::defaultCenter()->postNotificationName("bringCustomTabBarToFront", nullptr);
            driver.advanceClock(0.5);
        }
    }
}

// The account page and the pages it opens all want the full height: Back
// from one of them to the account page keeps the custom tab bar away, Back
// from the account page to the menu brings it back under the finger.
TEST_F(AccountMenusTest, TheTabBarComesBackWhenThePushedPagesAreAllGone)
{
    toPcTabs();
    UserInfoShowController* account = openAccount();
    ASSERT_NE(account, nullptr);
    driver.advanceClock(2);
    EXPECT_FALSE(customTabBarShows());

    ASSERT_TRUE(driver.tap(account->btnTaocan.get()));
    driver.advanceClock(0.5);
    auto* package = top<ServiceSeniorController>();
    ASSERT_NE(package, nullptr);
    EXPECT_FALSE(customTabBarShows());
    tapBack(package);
    ASSERT_EQ(top<UserInfoShowController>(), account);
    EXPECT_FALSE(customTabBarShows());

    UserPassWordEditController* edit = openPasswordChange();
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(customTabBarShows());
    tapBack(edit);
    ASSERT_EQ(top<UserInfoShowController>(), account);
    EXPECT_FALSE(customTabBarShows());

    tapBack(account);
    ASSERT_NE(top<MoreViewVESKController>(), nullptr);
    EXPECT_TRUE(customTabBarTakesATap());
}

TEST_F(AccountMenusTest, CareTabOpensItsEntries)
{
    openCareTab();
    auto* care = top<LoveHeartController>();
    ASSERT_NE(care, nullptr);
    EXPECT_EQ(care->navigationItem()->title, NSString("loveheartctrl_loverheart"));

    // The captures keep the custom tab bar.
    tapRow(care->lblImgBrowser.get());
    auto* captures = top<ImageTimeSelectView>();
    ASSERT_NE(captures, nullptr);
    EXPECT_FALSE(captures->hidesBottomBarWhenPushed());
    EXPECT_TRUE(customTabBarShows());
    tabNav()->popViewControllerAnimated(false);

    struct Entry {
        UILabel* label;
        const char* title;  // nullptr: the page's own
    };
    for (const Entry& e : {Entry{care->lblBlacklist.get(), nullptr}, Entry{care->lblRelativesPos.get(), "mapctrl_relativeloc"}}) {
        tapRow(e.label);
        UIViewController* opened = top<UIViewController>();
        EXPECT_TRUE(e.title ? dynamic_cast<MapController*>(opened) != nullptr
                            : dynamic_cast<LimitViewController*>(opened) != nullptr);
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(opened->hidesBottomBarWhenPushed());
        EXPECT_FALSE(customTabBarShows());
        if (e.title) {
            EXPECT_EQ(opened->title(), NSString(e.title));
        }
        tabNav()->popViewControllerAnimated(false);
        NSNotificationCenter::defaultCenter()->postNotificationName("bringCustomTabBarToFront", nullptr);
        driver.advanceClock(0.5);
    }

    // The free page, and back: the custom tab bar comes back with the page's going.
    tapRow(care->lblFree.get());
    auto* free = top<ServiceFreeController>();
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->title(), NSString("servicefreectrl_free"));
    EXPECT_FALSE(customTabBarShows());
    tapBack(free);
    EXPECT_EQ(top<LoveHeartController>(), care);
    EXPECT_TRUE(customTabBarShows());

    // The booked page: no buy button, a body of 700 points in a 369-point window.
    tapRow(care->lblBooked.get());
    auto* booked = top<ServiceSeniorController>();
    ASSERT_NE(booked, nullptr);
    EXPECT_EQ(booked->title(), NSString("loveheartctrl_bookedservice"));
    EXPECT_TRUE(booked->buyButton->hidden());
    EXPECT_TRUE(CGRectEqualToRect(booked->scrollView->frame(), CGRectMake(15, 39, 290, 369)));
    EXPECT_EQ(booked->scrollView->contentSize().height, 700);
    driver.drag(booked->scrollView.get(), CGPointMake(0, -400));
    driver.advanceClock(1);
    EXPECT_EQ(booked->scrollView->contentOffset().y, 700 - 369);
    // Left for another screen while a memory warning releases its view, the
    // page comes back showing the same part of the text.
    UINavigationController* nav = booked->navigationController();
    nav->pushViewController(UIViewController::init(), false);
    UIApplication::sharedApplication().receiveMemoryWarning();
    EXPECT_FALSE(booked->isViewLoaded());
    nav->popViewControllerAnimated(false);
    driver.layout();
    EXPECT_EQ(booked->scrollView->contentOffset().y, 700 - 369);
    // The key table names no picture the application holds: the views stay
    // empty and the page still goes back.
    EXPECT_EQ(booked->imgvTaocanTitle->image, nullptr);
    tapBack(booked);
    EXPECT_EQ(top<LoveHeartController>(), care);
    EXPECT_TRUE(customTabBarShows());
}

TEST_F(AccountMenusTest, AboutDialsTheHotlineDigitsAfterAskingAndNeverFromAnIPodOrIPad)
{
    toPcTabs();
    MoreViewVESKController* more = openMore();
    tapRow(more->lblAboutUs.get());
    About* about = top<About>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->version->text(), NSString("about_ver1.0.0"));
    EXPECT_EQ(about->lblTop->text(), NSString("Tavrel"));
    const auto& dialled = UIApplication::sharedApplication().openedURLs();
    const size_t before = dialled.size();

    driver.tap(about->btnCall.get());
    ASSERT_TRUE(alertSays("about_suretocall400-820 6018about_yet"));
    driver.pressAlertButton(1);
    EXPECT_EQ(dialled.size(), before);

    for (const char* model : {"iPod touch", "iPad"}) {
        UIDevice::currentDevice().model = model;
        driver.tap(about->btnCall.get());
        driver.pressAlertButton(0);
        EXPECT_TRUE(alertSays("about_canTel")) << model;
        driver.pressAlertButton(0);
        EXPECT_EQ(dialled.size(), before);
    }
    UIDevice::currentDevice().model = "iPhone";
    driver.tap(about->btnCall.get());
    driver.pressAlertButton(0);
    ASSERT_EQ(dialled.size(), before + 1);
    EXPECT_EQ(dialled.back(), NSString("tel:4008206018"));

    tapBack(about);
    EXPECT_EQ(top<MoreViewVESKController>(), more);
    EXPECT_TRUE(customTabBarShows());
}

class OrderTest : public AccountMenusTest {
protected:
    OrderViewController* show()
    {
        launchToLogin();
        if (alertSays("login_suretoshowhelp")) driver.pressAlertButton(1);
        order_ = UIViewController::init<OrderViewController>();
        login()->view()->addSubview(order_->view());
        MFMessageComposeViewController::clearOutbox();
        return order_.get();
    }
    ~OrderTest() override { MFMessageComposeViewController::setCanSendText(true); }
    std::shared_ptr<MFMessageComposeViewController> composer() const
    {
        return std::dynamic_pointer_cast<MFMessageComposeViewController>(NXComposeViewController::visibleComposer());
    }

private:
    std::shared_ptr<OrderViewController> order_;
};

TEST_F(OrderTest, ConfirmedOrderPutsOneSmsWithItsCodeInTheOutbox)
{
    OrderViewController* order = show();
    struct Case {
        UIButton* button;
        const char* code;
        NXComposeOutcome outcome;
    };
    for (const Case& c : {Case{order->btnOrderA.get(), "DG01", NXComposeSent}, Case{order->btnOrderB.get(), "DG02", NXComposeSent},
                          Case{order->btnOrderA.get(), "DG01", NXComposeCancelled},
                          Case{order->btnOrderB.get(), "DG02", NXComposeFailed}}) {
        SCOPED_TRACE(c.code);
        const size_t sent = MFMessageComposeViewController::outbox().size();
        ASSERT_TRUE(driver.tap(c.button));
        auto* alert = dynamic_cast<UIAlertView*>(driver.visibleAlert());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title, NSString("提示"));
        driver.pressAlertButton(0);
        auto shown = composer();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->body(), NSString(c.code));
        EXPECT_EQ(shown->recipients(), std::vector<NSString>{OrderViewController::kOrderShortNumber});
        ASSERT_NE(shown->navigationBar()->tintColor, nullptr);
        EXPECT_EQ(shown->navigationBar()->tintColor->description(), UIColor::blackColor()->description());
        ASSERT_TRUE(driver.finishComposer(c.outcome));
        EXPECT_FALSE(composer());
        EXPECT_EQ(order->modalViewController(), nullptr);
        EXPECT_NE(order->view()->window(), nullptr);
        const auto outbox = MFMessageComposeViewController::outbox();
        ASSERT_EQ(outbox.size(), sent + (c.outcome == NXComposeSent ? 1 : 0));
        if (c.outcome == NXComposeSent) {
            EXPECT_EQ(outbox.back().body, NSString(c.code));
            EXPECT_EQ(outbox.back().recipients, std::vector<NSString>{OrderViewController::kOrderShortNumber});
        }
    }

    // "取消" orders nothing; the way back takes the screen away.
    driver.tap(order->btnOrderA.get());
    driver.pressAlertButton(1);
    EXPECT_FALSE(composer());
    driver.tap(order->btnBack.get());
    driver.advanceClock(1);
    EXPECT_EQ(order->view()->superview(), nullptr);
    EXPECT_EQ(MFMessageComposeViewController::outbox().size(), 2u);
}

TEST_F(OrderTest, TheUsersEditIsWhatIsSentAndAPhoneWithoutSmsSendsNothing)
{
    OrderViewController* order = show();
    driver.tap(order->btnOrderB.get());
    driver.pressAlertButton(0);
    ASSERT_TRUE(composer());
    // The composer's own buttons: the text edited, then Send.
    UIView* sheet = composer()->view().get();
    auto* body = driver.find<UITextField>([&](UITextField& f) { return f.isDescendantOfView(sheet); });
    ASSERT_NE(body, nullptr);
    driver.type(body, " now");
    auto* send = driver.buttonWithTitle("Send");
    ASSERT_NE(send, nullptr);
    driver.tap(send);
    ASSERT_EQ(MFMessageComposeViewController::outbox().size(), 1u);
    EXPECT_EQ(MFMessageComposeViewController::outbox()[0].body, NSString("DG02 now"));
    driver.letSlidesEnd();  // the composer slides away
    EXPECT_FALSE(composer());

    MFMessageComposeViewController::setCanSendText(false);
    driver.tap(order->btnOrderA.get());
    EXPECT_NE(driver.visibleAlert(), nullptr);
    driver.pressAlertButton(0);
    EXPECT_FALSE(composer());
    EXPECT_EQ(driver.visibleAlert(), nullptr);
    EXPECT_EQ(MFMessageComposeViewController::outbox().size(), 1u);
}

// ---- How the screens look, with the shipped strings table -------------------------

class AccountMenusSnapshot : public AccountMenusTest {
protected:
    AccountMenusSnapshot() : AccountMenusTest(true) {}
    // The screen at rest (exchanges ended, the activity indicator's hide
    // passed), posed as the picture wants it, compared.
    void expectScreen(const char* name, const std::function<void()>& pose = {})
    {
        restBeforePicture();
        if (pose) pose();
        driver.layout();
        EXPECT_TRUE(snapshot::viewMatchesExpected(driver.window(), std::string("tests/app/snapshots/") + name));
    }
};

TEST_F(AccountMenusSnapshot, MenusAccountPasswordAboutAndPackagePage)
{
    toPcTabs();
    MoreViewVESKController* more = openMore();
    ASSERT_NE(more, nullptr);
    expectScreen("more");
    UserInfoShowController* account = openAccount();
    ASSERT_NE(account, nullptr);
    driver.advanceClock(2);
    expectScreen("account");
    UserPassWordEditController* edit = openPasswordChange();
    ASSERT_NE(edit, nullptr);
    typePasswords(edit, "demo2012", "newpass1", "newpass2");
    driver.tap(edit->btnOk.get());
    // Pictured while a person reads the message.
    ASSERT_NE(hudSaying("The two new passwords differ"), nullptr);
    expectScreen("password-change");
    driver.advanceClock(apptest::kMessageGone);
    tapBack(edit);
    tapBack(top<UserInfoShowController>());
    tapRow(top<MoreViewVESKController>()->lblAboutUs.get());
    expectScreen("about");
    tapBack(top<About>());

    NSNotificationCenter::defaultCenter()->postNotificationName("initView", nullptr);
    driver.advanceClock(1);
    openCareTab();
    expectScreen("care-tab");
    tapRow(top<LoveHeartController>()->lblBooked.get());
    expectScreen("service-package");
}

TEST_F(AccountMenusSnapshot, SmsComposer)
{
    launchToLogin();
    driver.pressAlertButton(1);
    auto order = UIViewController::init<OrderViewController>();
    login()->view()->addSubview(order->view());
    driver.tap(order->btnOrderA.get());
    driver.pressAlertButton(0);
    driver.advanceClock(0.5);
    expectScreen("sms-composer");
    driver.finishComposer(NXComposeCancelled);
}

}  // namespace

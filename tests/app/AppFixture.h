#pragma once
// The client launched through its main interface against the service double
// on 127.0.0.1, in a home folder of its own, on the virtual clock. Texts are
// looked up in a small table of the test's own, where every key stands for
// itself except those the screens compare (login_title "Tavrel", the help
// prefix "help"), so tests assert keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AddTimeViewCtrl.h"
#include "app/EquipListViewController.h"
#include "app/EquipSelectController.h"
#include "app/LoginViewController.h"
#include "app/Ulvo_UITabBar.h"
#include "appshell/nemkAppDelegate.h"
#include "platform/cfnetwork/NSHTTPCookie.h"
#include "platform/cfnetwork/NSURLCredentialStorage.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/testing/TempFolder.h"
#include "platform/uikit/UIApplicationMain.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/NXKeyboardView.h"
#include "platform/uikit/UIKey.h"
#include "platform/uikit/UIKeyboard.h"
#include "tools/map-double/LocationService.h"
#include "tools/map-double/MapDouble.h"
#include "tools/service-double/AccountBook.h"
#include "tools/service-double/DemoAccount.h"
#include "tools/snapshot/Snapshot.h"
#include "tools/tour/MapRoad.h"
#include "tools/tour/SentRequests.h"
#include "tools/tour/TabSet.h"
#include "ui/LoadingBoxView.h"
#include "ui/ProgressHUD.h"

namespace apptest {

inline const char* const kDemoUser = "13800138000";
inline const char* const kDemoPassword = "demo2012";
// A passing message has gone: faded in where no box was before it (1.5 s),
// shown for a person to read it (1.5 s), then faded out (1.5 s).
inline constexpr NSTimeInterval kMessageGone = 4.5;

class AppTest : public ::testing::Test {
protected:
    // realTexts: the shipped strings table (snapshots); else the key table.
    explicit AppTest(bool realTexts = false)
    {
        setenv("NX_APP_HOME", home_.path().UTF8String(), 1);
        forgetSharedStores();
        unsetenv("NX_RESOURCE_DIR");
        if (!realTexts) useKeyTable();
        accounts = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).serve(service);
        setenv("NX_SERVICE_HOST", "127.0.0.1", 1);
        setenv("NX_SERVICE_PORT", std::to_string(service.port()).c_str(), 1);
        sent_.listen();
    }

    // The workers end and the double stops while the derived fixtures' parts
    // still stand: their scripts answer on the double's threads, and must never
    // answer after those parts are gone. Every request the screens sent left
    // through their exchange.
    void TearDown() override
    {
        NSThread::joinDetachedThreads(10);
        sent_.endStep(::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const auto& line : sent_.outside()) ADD_FAILURE() << line;
        for (const auto& line : sent_.offCatalogue()) ADD_FAILURE() << line;
        service.stop();
    }

    ~AppTest() override
    {
        NSThread::joinDetachedThreads(10);
        unsetenv("NX_RESOURCE_DIR");
        unsetenv("NX_SERVICE_PORT");
        forgetSharedStores();
    }

    // The stores the client keeps below its home are read again from the
    // home of the moment, as by a new process.
    static void forgetSharedStores()
    {
        NSUserDefaults::resetStandardUserDefaults();
        NSHTTPCookieStorage::setSharedHTTPCookieStorage(nullptr);
        NSURLCredentialStorage::setSharedCredentialStorage(nullptr);
    }

    // The application launched, its window driven, its map engine asking the
    // map doubles (never a real host) and letting their replies come before
    // the clock moves, as the tour does.
    nemkAppDelegate* launch()
    {
        NXApplicationLaunch(NSString());
        EXPECT_TRUE(driver.useKeyWindow());
        EXPECT_NO_THROW(tour::useMapDoubles(maps, locations));
        tour::gateClockOnMapEngine(driver);
        return app();
    }
    nemkAppDelegate* app() const
    {
        return dynamic_cast<nemkAppDelegate*>(UIApplication::sharedApplication().delegate.lock().get());
    }
    // Launched and past the splash, on the login screen.
    LoginViewController* launchToLogin()
    {
        launch();
        driver.advanceClock(3.0);
        driver.advanceClock(1.0);
        return login();
    }
    LoginViewController* login() const
    {
        auto* v = driver.findView([](UIView& v) { return dynamic_cast<LoginViewController*>(v.viewController()) != nullptr; });
        return v ? static_cast<LoginViewController*>(v->viewController()) : nullptr;
    }

    // Types into the login screen, ends with the keyboard's Return and taps
    // log in, declining the help offer that every new login screen makes
    // until it is accepted.
    void typeLogin(LoginViewController* screen, const char* name, const char* password)
    {
        driver.letTransitionsEnd();  // the offer comes once the login has slid in
        if (alertSays("login_suretoshowhelp")) driver.pressAlertButton(1);
        retype(screen->userNameTextField.get(), name);
        retype(screen->passwordTextField.get(), password);
        EXPECT_TRUE(driver.pressReturn(screen->passwordTextField.get()));
        driver.tap(screen->btnLogin.get());
    }
    // What the field held (a remembered name or password) selected and
    // deleted from the keyboard, then the text typed in its place.
    void retype(UITextField* field, const char* text) { ASSERT_TRUE(driver.retype(field, text)); }
    // Logs in with the demo account and waits for the chooser's devices.
    EquipSelectController* logIn(const char* password = kDemoPassword)
    {
        LoginViewController* screen = login();
        typeLogin(screen, kDemoUser, password);
        // Two exchanges on real threads, the login's enciphering among them:
        // with the sanitizers on a busy two-core machine they take longer
        // than a driver's default wait.
        EXPECT_TRUE(driver.pumpUntil(
            [&] {
                return screen->equipSelecter() && screen->equipSelecter()->gameView() &&
                       !screen->equipSelecter()->gameView()->list().empty();
            },
            30));
        driver.advanceClock(2);
        return screen->equipSelecter();
    }

    // Launched, the help offer declined and logged in: the device chooser.
    EquipSelectController* chooser()
    {
        launchToLogin();
        driver.pressAlertButton(1);
        return logIn();
    }
    // The period editor on top of the stack filled in as the parent does:
    // start and end on the picker, the days ticked (0 Monday ... 6 Sunday);
    // its Done, not yet tapped (nothing when the editor is not there).
    UIView* fillPeriodEditor(UINavigationController* nav, double start, double end, const std::vector<int>& days)
    {
        auto editor = nav ? std::dynamic_pointer_cast<AddTimeViewCtrl>(nav->topViewController()) : nullptr;
        if (!editor) return nullptr;
        driver.advanceClock(1);
        auto* picker = dynamic_cast<UIDatePicker*>(editor->view()->viewWithTag(AddTimeViewCtrl::kPickerTag));
        picker->pick(start);
        EXPECT_TRUE(driver.tap(editor->view()->viewWithTag(AddTimeViewCtrl::kEndRowTag)));
        picker->pick(end);
        EXPECT_TRUE(driver.tap(driver.find<UIButton>([&](UIButton& b) {
            return b.isDescendantOfView(editor->view().get()) && b.frame().origin.y == 20;
        })));
        auto chooser = std::dynamic_pointer_cast<addTimeHourSet>(nav->topViewController());
        if (!chooser) return nullptr;
        driver.advanceClock(1);
        for (int day : days) EXPECT_TRUE(driver.tap(chooser->view()->viewWithTag(addTimeHourSet::kRowTag + day)));
        EXPECT_TRUE(driver.tap(chooser->navigationItem()->leftBarButtonItem->barView().get()));
        driver.advanceClock(1);
        return editor->navigationItem()->rightBarButtonItem->barView().get();
    }
    // A finger held on a device's row until the list takes it as a hold.
    void longPress(EquipListViewController* list, NSInteger row)
    {
        driver.layout();
        auto cell = list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver.pressAndHold(cell.get(), 1));
    }

    // What the window shows besides alerts and HUDs.
    size_t screensInWindow() const
    {
        size_t n = 0;
        for (const auto& v : app()->window->subviews())
            n += !dynamic_cast<NXButtonPanel*>(v.get()) && !dynamic_cast<ProgressHUD*>(v.get());
        return n;
    }

    // The alert on top, when it is an alert with this message.
    bool alertSays(const char* message) const
    {
        auto* alert = dynamic_cast<UIAlertView*>(driver.visibleAlert());
        return alert && alert->message == NSString(message);
    }
    // The step lays a screen over the page or takes one off it with a curl
    // (up or down) drawn in the page's place for the seconds: meanwhile a
    // tap where `tapped` lay (the control that made the step, tapped twice)
    // reaches nothing, and the frame halfway is neither the screen before
    // nor the one after.
    void expectCurl(UIView* page, UIViewAnimationTransition way, NSTimeInterval seconds, const std::function<void()>& step,
                    UIView* tapped)
    {
        const CGRect b = tapped->bounds();
        const CGPoint again = tapped->convertPoint(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
        const snapshot::Image before = snapshot::renderView(driver.window(), 1);
        step();
        ASSERT_NE(page->pageCurl(), nullptr) << "no curl drawn";
        EXPECT_EQ(UIView::committedAnimations().back().transition, way);
        EXPECT_NEAR(driver.window()->slideTimeLeft(), seconds, 1e-9);
        driver.advanceClock(seconds / 2);
        EXPECT_FALSE(driver.tapAtWithoutWaiting(again)) << "a tap reached the screen while it curled";
        const snapshot::Image halfway = snapshot::renderView(driver.window(), 1);
        driver.advanceClock(seconds / 2);
        EXPECT_EQ(page->pageCurl(), nullptr) << "still curling at its end";
        EXPECT_FALSE(snapshot::matches(halfway, before));
        EXPECT_FALSE(snapshot::matches(halfway, snapshot::renderView(driver.window(), 1)));
    }
    ProgressHUD* hudSaying(const char* text) const
    {
        return driver.find<ProgressHUD>([&](ProgressHUD& h) { return h.labelText() == NSString(text); });
    }
    bool waitForHud(const char* text) { return driver.pumpUntil([&] { return hudSaying(text) != nullptr; }); }
    // Taps the keys of the window's keyboard, one character each, as a finger
    // types; false when one is not on its page.
    bool tapKeys(const std::string& characters)
    {
        for (const char c : characters) {
            NXKeyboardView* keyboard = NXKeyboardView::of(*driver.window());
            if (!keyboard) return false;
            const auto keys = keyboard->keys();
            const auto key = std::find_if(keys.begin(), keys.end(), [&](NXKeyboardKey* k) { return k->label() == NSString(std::string(1, c)); });
            if (key == keys.end() || !driver.tap(*key)) return false;
        }
        return true;
    }
    // A box (in the window) lies wholly above the keyboard, which is up.
    void expectAboveTheKeys(CGRect box, const std::string& what)
    {
        ASSERT_NE(NXKeyboardView::of(*driver.window()), nullptr) << "the keyboard went before " << what;
        EXPECT_LE(CGRectGetMaxY(box), CGRectGetMinY(NXKeyboardFrame())) << what;
        EXPECT_GE(CGRectGetMinY(box), 0) << what;
    }
    // The box saying `text` is read whole: laid out as it is drawn, it lies
    // wholly above the keyboard while the keyboard is up, and its text wholly
    // within it.
    void expectReadWhole(const char* text)
    {
        ProgressHUD* hud = hudSaying(text);
        ASSERT_NE(hud, nullptr) << text;
        hud->layoutIfNeeded();
        const CGRect box = hud->convertRect(hud->box(), nullptr);
        const CGRect line = hud->label()->convertRect(hud->label()->bounds(), nullptr);
        expectAboveTheKeys(box, text);
        EXPECT_TRUE(CGRectContainsRect(box, line)) << text;
    }
    // The screen's own loading box shows, read whole above the keyboard.
    void expectShownAboveTheKeys(const LoadingBoxView& loading)
    {
        EXPECT_FALSE(loading.boxHidden());
        expectAboveTheKeys(loading.convertRect(loading.box(), nullptr), loading.title().str());
    }
    // The files beside the settings in their folder: what a write the disk
    // refused left (a temporary), none when it cleaned up.
    static std::vector<std::string> filesBesideTheSettings()
    {
        const std::filesystem::path settings = NSUserDefaults::standardUserDefaults()->path().str();
        std::vector<std::string> others;
        for (const auto& entry : std::filesystem::directory_iterator(settings.parent_path()))
            if (entry.path() != settings) others.push_back(entry.path().filename().string());
        return others;
    }

    // Lets the service's time-out pass for a request that never hears back
    // (30 s, half as long again for a message the transport cannot tell has
    // all gone out), a second at a time so that what the time-out shows is
    // seen before it fades; true once `shown` holds.
    bool passTimeOutUntil(const std::function<bool()>& shown)
    {
        for (int second = 0; second < 50 && !shown(); ++second) {
            driver.advanceClock(1);
            driver.pumpUntil(shown, 0.05);
        }
        return driver.pumpUntil(shown, 10);
    }

    // Runs the loop, the clock standing still, until no exchange runs (no
    // worker, no stream of the request engine, no request queued, none of
    // the map engine's) and their hand-backs have run. A hand-back may start
    // the next exchange of a chain (the PC home's reply loads the time tab,
    // which asks its rule): that one is waited for too. Ten seconds of real
    // time at most, for an exchange the double holds on purpose.
    void letExchangesEnd() { tour::letExchangesEnd(driver); }
    // Before a picture: the exchanges under way end, then the clock passes
    // the request engine's hide of the activity indicator (half a second
    // after its last stream). Otherwise a reply that comes while the clock
    // runs past it leaves the indicator in the picture. What moves over the
    // window (a box fading in) has come by then, as a person sees it.
    void restBeforePicture()
    {
        letExchangesEnd();
        driver.advanceClock(0.5);
        driver.letTransitionsEnd();
    }

    size_t exchangesOf(const std::string& type) const
    {
        size_t n = 0;
        for (const auto& e : service.exchanges()) n += e.type == type;
        return n;
    }

    // The custom tab bar shown in the window.
    bool customTabBarShows() const
    {
        UIView* bar = app()->tabBarController->customTabBarView();
        return bar && !bar->hidden() && bar->window();
    }
    // The custom tab bar shown, and the finger reaching it: nothing covers
    // its middle, and a tap on the button of another tab than the shown one
    // chooses that tab.
    ::testing::AssertionResult customTabBarTakesATap()
    {
        if (!customTabBarShows()) return ::testing::AssertionFailure() << "the custom tab bar is not on screen";
        Ulvo_UITabBar* tabs = app()->tabBarController.get();
        UIView* bar = tabs->customTabBarView();
        const CGRect b = bar->bounds();
        UIView* hit = app()->window->hitTest(bar->convertPoint(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr), nullptr);
        if (!hit || !hit->isDescendantOfView(bar)) return ::testing::AssertionFailure() << "something covers the custom tab bar";
        const size_t n = std::min(tabs->buttons().size(), tabs->viewControllers().size());
        for (size_t i = 0; i < n; ++i) {
            if (i == tabs->selectedIndex() || static_cast<int>(i) == tabs->currentSelectedIndex()) continue;
            if (!driver.tap(tabs->buttons()[i].get())) return ::testing::AssertionFailure() << "button " << i << " takes no tap";
            driver.advanceClock(0.5);
            if (tabs->selectedIndex() != i) return ::testing::AssertionFailure() << "the tap on button " << i << " chose no tab";
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no other tab to choose";
    }

    servicedouble::ServiceDouble service;
    std::shared_ptr<servicedouble::AccountBook> accounts;  // the double's accounts
    mapdouble::MapDouble maps;
    mapdouble::LocationService locations;
    NXUITestDriver driver;

private:
    void useKeyTable()
    {
        namespace fs = std::filesystem;
        const fs::path real = NSBundle::mainBundle()->resourcePath().str();
        for (const auto& entry : fs::directory_iterator(real))
            if (entry.path().extension() == ".png" || entry.path().filename() == "Info.plist")
                fs::copy_file(entry.path(), (resources_ / entry.path().filename().string()).str());
        std::ofstream((resources_ / "Localizable.strings").str()) << "\"login_title\" = \"Tavrel\";\n\"imgDataview_img\" = \"help\";\n";
        setenv("NX_RESOURCE_DIR", resources_.path().UTF8String(), 1);
    }

    TempFolder home_, resources_;
    tour::SentRequests sent_;
};

}  // namespace apptest

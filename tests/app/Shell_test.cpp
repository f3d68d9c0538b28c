// Start-up, the tab sets, reachability reports and the custom tab bar.

#include <atomic>
#include <string>
#include <typeinfo>

#include "app/FindPassViewController.h"
#include "app/LoveHeartController.h"
#include "app/MoreViewVESKController.h"
#include "engine/root/EngineRoot.h"
#include "pc/HomeViewCtrl.h"
#include "pc/SwRecordHomeViewController.h"
#include "pc/TimeSetViewController.h"
#include "phone/MapController.h"
#include "phone/PhoneHomeViewCtrl.h"
#include "phone/PhoneMoreViewController.h"
#include "phone/SwTimeHighSettingController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/systemconfiguration/SCNetworkReachability.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "tests/app/AppFixture.h"

namespace {

using apptest::AppTest;

// Counts the reachability monitors the main thread makes: the shell makes
// one with each tab set it builds.
class MonitorsMade final : public SCFakeReachabilityProvider {
public:
    // The base class still gives the answer, so reachability behaves under this provider as it
    // does under the plain fake. The count goes up before that answer is known, so a target the
    // base turns down is counted too. Calls from other threads pass through uncounted.
    bool canWatch(const SCNetworkReachabilityTarget& target) override
    {
        if (NSThread::isMainThread()) ++made;
        return SCFakeReachabilityProvider::canWatch(target);
    }
    // Set back to 0 between posts, so that each reading covers one post alone.
    std::atomic<int> made{0};
};

// The classes of the tabs' first screens, in the tab bar's order.
std::vector<std::string> tabScreens(Ulvo_UITabBar* tabs)
{
    // Names the root of each tab's stack, not its top: with the login pushed over the home screen
    // the first entry is still HomeViewCtrl. The cast is unchecked, so every tab must be a
    // navigation controller with at least one screen in it.
    std::vector<std::string> screens;
    for (const auto& vc : tabs->viewControllers())
        screens.push_back(NSStringFromClass(*static_cast<UINavigationController*>(vc.get())->viewControllers().front()).str());
    return screens;
}

// Spells the expected names through the same NSStringFromClass as tabScreens, so the two lists
// compare equal whatever form that function gives a name. Because callers pass typeid of the real
// classes, a class that goes away breaks the build instead of leaving a stale string.
std::vector<std::string> classNames(std::initializer_list<const std::type_info*> types)
{
    std::vector<std::string> names;
    for (const std::type_info* type : types) names.push_back(NSStringFromClass(*type).str());
    return names;
}

// Reads the title from the root screen's tab bar item, not from the navigation controller, whose
// own title can differ: the second tab's item says tabbar_timeset while its controller says
// tabbar_record.
std::vector<NSString> itemTitles(Ulvo_UITabBar* tabs)
{
    std::vector<NSString> titles;
    for (const auto& vc : tabs->viewControllers()) {
        auto* nav = static_cast<UINavigationController*>(vc.get());
        titles.push_back(nav->viewControllers().front()->tabBarItem()->title);
    }
    return titles;
}

TEST_F(AppTest, SplashHandsOverOnceAfterThreeSecondsAndShowsTheBundleVersion)
{
    nemkAppDelegate* app = launch();
    ASSERT_TRUE(app && app->splashViewController());
    // The map engine is up before any screen shows.
    ASSERT_TRUE(app->mapManager());
    EXPECT_NE(mapengine::GetEngineRoot(), nullptr);
    EXPECT_TRUE(driver.viewWithText("1.0.0"));  // CFBundleVersion of Info.plist
    EXPECT_TRUE(driver.viewWithText("splash_name"));
    EXPECT_TRUE(app->splashViewController()->activeIndicator()->isAnimating());
    driver.advanceClock(2.999);
    EXPECT_EQ(login(), nullptr);
    EXPECT_TRUE(app->splashViewController()->view()->window());
    driver.advanceClock(0.001);
    ASSERT_NE(login(), nullptr);
    EXPECT_FALSE(app->splashViewController()->view()->window());
    EXPECT_EQ(screensInWindow(), 1u);
    // Ten more seconds give a timer that repeats the chance to fire again, which would show as a
    // second screen in the window.
    driver.advanceClock(10);
    EXPECT_EQ(screensInWindow(), 1u);  // no second hand-off
    EXPECT_FALSE(app->splashViewController()->activeIndicator()->isAnimating());
}

TEST_F(AppTest, StartSetCarriesTheLoginOnTheHomeTabAndInitViewTwiceBuildsOneSet)
{
    launchToLogin();
    nemkAppDelegate* app = this->app();
    // The more tab's navigation title comes after its item's title, and a
    // navigation controller's title is its tab's.
    const std::vector<NSString> start = {"tabbar_homepage", "tabbar_timeset", "tabbar_recordseach", "tabbar_loveheart",
                                         "tabbar_more"};
    EXPECT_EQ(itemTitles(app->tabBarController.get()), start);
    auto* home = static_cast<UINavigationController*>(app->tabBarController->viewControllers().front().get());
    // The login is the second controller on the home tab's stack, over the home screen. It asks
    // for the bottom bar to be hidden while it is pushed.
    ASSERT_EQ(home->viewControllers().size(), 2u);
    EXPECT_TRUE(home->topViewController()->hidesBottomBarWhenPushed());
    EXPECT_EQ(home->title(), NSString());  // the home tab has no navigation title
    EXPECT_EQ(static_cast<UINavigationController*>(app->tabBarController->viewControllers()[1].get())->title(),
              NSString("tabbar_record"));

    auto center = NSNotificationCenter::defaultCenter();
    center->postNotificationName("initView", nullptr);
    center->postNotificationName("initView", nullptr);
    // During the slide the old set can still be in the window, so the count of screens means
    // something only after it ends.
    driver.advanceClock(1);  // the set slides in over the picture of the one left
    EXPECT_EQ(screensInWindow(), 1u);
    // One observer each: a single post builds a single set, and so makes a
    // single monitor.
    auto monitors = std::make_shared<MonitorsMade>();
    // Installed after the two earlier posts, so the monitors they made are not in the count. The
    // number of tabs could not show a doubled observer, since a set built twice still has five;
    // the count of monitors would read 2.
    SCNetworkReachabilitySetProvider(monitors);
    center->postNotificationName("initView", nullptr);
    EXPECT_EQ(monitors->made, 1);
    EXPECT_EQ(app->tabBarController->viewControllers().size(), 5u);
    // The kind has to be stored before reloadTabs is posted, as the set is built from it: the five
    // tabs of the start set give way to the phone's three.
    NSUserDefaults::standardUserDefaults()->setValue(NSString("Phone"), "DeviceType");
    monitors->made = 0;
    center->postNotificationName("reloadTabs", nullptr);
    EXPECT_EQ(monitors->made, 1);
    EXPECT_EQ(app->tabBarController->viewControllers().size(), 3u);
    // The provider is set globally, not for this app object, so it is taken out again before the
    // next test runs.
    SCNetworkReachabilitySetProvider(nullptr);
}

// The start set under the login, then the PC's and the phone's as a device
// of each kind is chosen: each screen in its place.
TEST_F(AppTest, EachTabSetHoldsItsScreensInTheirPlaces)
{
    launchToLogin();
    Ulvo_UITabBar* tabs = app()->tabBarController.get();
    // The start set and the PC set both have five tabs and differ only in the fourth,
    // LoveHeartController here and PCMapController there. A check of the size would not tell them
    // apart, so the classes are compared.
    EXPECT_EQ(tabScreens(tabs), classNames({&typeid(HomeViewCtrl), &typeid(TimeSetViewController), &typeid(SwRecordHomeViewController),
                                            &typeid(LoveHeartController), &typeid(MoreViewVESKController)}));
    struct Case {
        const char* kind;
        std::vector<std::string> screens;
    };
    // Both cases run on one tab bar controller, which takes a new set each time, so the pointer
    // read before the loop stays in use. The phone case also shows that no tab of the larger PC
    // set is left behind.
    for (const Case& c : {Case{"PC", classNames({&typeid(HomeViewCtrl), &typeid(TimeSetViewController), &typeid(SwRecordHomeViewController),
                                                 &typeid(PCMapController), &typeid(MoreViewVESKController)})},
                          Case{"Phone", classNames({&typeid(PhoneHomeViewCtrl), &typeid(SwTimeHighSettingController),
                                                    &typeid(PhoneMoreViewController)})}}) {
        NSUserDefaults::standardUserDefaults()->setValue(NSString(c.kind), "DeviceType");
        NSNotificationCenter::defaultCenter()->postNotificationName("reloadTabs", nullptr);
        EXPECT_EQ(tabScreens(tabs), c.screens) << c.kind;
    }
}

// The kind is matched exactly, case included: "PC" gives five tabs, while "pc", a missing value
// and "Phone" each give three. The phone's set is thus what an unknown kind falls back to.
TEST_F(AppTest, DeviceKindChoosesTheTabSet)
{
    launchToLogin();
    nemkAppDelegate* app = this->app();
    struct Case {
        const char* kind;
        size_t tabs;
    };
    for (const Case& c : {Case{"PC", 5}, Case{"pc", 3}, Case{nullptr, 3}, Case{"Phone", 3}}) {
        auto defaults = NSUserDefaults::standardUserDefaults();
        if (c.kind)
            defaults->setValue(NSString(c.kind), "DeviceType");
        else
            defaults->removeObjectForKey("DeviceType");
        NSNotificationCenter::defaultCenter()->postNotificationName("reloadTabs", nullptr);
        EXPECT_EQ(app->tabBarController->viewControllers().size(), c.tabs) << (c.kind ? c.kind : "(none)");
        EXPECT_EQ(login(), nullptr) << "loadTab pushes no login";
        EXPECT_EQ(screensInWindow(), 1u);
    }
    // The loop's last case was "Phone", so these are the phone set's titles. A new case added at
    // the end of the loop would change what is checked here.
    EXPECT_EQ(itemTitles(app->tabBarController.get()),
              (std::vector<NSString>{"tabbar_homepage", "tabbar_timeset", "tabbar_more"}));
    NSUserDefaults::standardUserDefaults()->setValue(NSString("PC"), "DeviceType");
    NSNotificationCenter::defaultCenter()->postNotificationName("reloadTabs", nullptr);
    // Index 3 exists only in a set of five, so the PC set must be in place before this read. Its
    // fourth title is the one that sets it apart from the start set, which has tabbar_loveheart
    // there.
    EXPECT_EQ(itemTitles(app->tabBarController.get())[3], NSString("tabbar_location"));
}

TEST_F(AppTest, NetworkLossIsToldFirstAsNoNetworkThenAsLostOnceByOneMonitor)
{
    auto fake = std::make_shared<SCFakeReachabilityProvider>();
    // The fake goes in, with the host reachable, before the app starts: the monitor made at launch
    // then watches the fake, and the first drop below is a real change from reachable to not.
    SCNetworkReachabilitySetProvider(fake);
    fake->setFlags("127.0.0.1", kSCNetworkReachabilityFlagsReachable);
    launchToLogin();
    nemkAppDelegate* app = this->app();
    // Logouts and device changes make new monitors; the old ones stop.
    NSNotificationCenter::defaultCenter()->postNotificationName("initView", nullptr);
    // Together with the launch, the two posts have asked for three sets and so three monitors. If
    // the earlier ones still listened, one loss would be reported more than once.
    NSNotificationCenter::defaultCenter()->postNotificationName("initView", nullptr);
    int reports = 0;
    // The block holds the local counter by reference, so the observer must be removed before the
    // test returns. An ASSERT that fails on the way skips that removal.
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        kReachabilityChangedNotification, nullptr, [&](const std::shared_ptr<NSNotification>&) { ++reports; });

    // Looks only at the window's direct subviews and compares the whole label, so a HUD with other
    // words, or one placed inside a screen, is not counted.
    auto countHuds = [&](const char* text) {
        int n = 0;
        for (const auto& v : app->window->subviews())
            if (auto* h = dynamic_cast<ProgressHUD*>(v.get()); h && h->labelText() == NSString(text)) ++n;
        return n;
    };
    fake->setFlags("127.0.0.1", 0);
    ASSERT_TRUE(driver.pumpUntil([&] { return reports > 0; }));
    // The condition is never true, so this simply runs the loop for 0.2 seconds. A late report
    // from an older monitor would land in that time and raise the count above 1.
    driver.pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(countHuds("tabbar_netnotlink"), 1);
    EXPECT_TRUE(app->reachabilityReported());

    // Each change is waited for before the next is made, so the return and the loss arrive as two
    // reports, the second and the third. Set back to back, they could be seen as no change at all.
    fake->setFlags("127.0.0.1", kSCNetworkReachabilityFlagsReachable);
    ASSERT_TRUE(driver.pumpUntil([&] { return reports == 2; }));
    fake->setFlags("127.0.0.1", 0);
    ASSERT_TRUE(driver.pumpUntil([&] { return reports == 3; }));
    // A loss had already been reported when this one came, so it is told in other words than the
    // first, which said tabbar_netnotlink.
    EXPECT_EQ(countHuds("tabbar_connectfail"), 1);

    // While the service stays away, events about it or about other hosts
    // tell the parent nothing more.
    fake->setFlags("127.0.0.1", 0);
    fake->setFlags("elsewhere.test", kSCNetworkReachabilityFlagsReachable);
    fake->setFlags(kSCNetworkReachabilityFlagsReachable);
    bool drained = false;  // anything queued before this block has run by then
    NSRunLoop::mainRunLoop()->performBlock([&] { drained = true; });
    ASSERT_TRUE(driver.pumpUntil([&] { return drained; }));
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(countHuds("tabbar_connectfail"), 1);
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
    SCNetworkReachabilitySetProvider(nullptr);
}

// The buttons and the tabs are two separate lists. The buttons are made for the start set and
// remain five, while a phone set brings the tabs down to three, so a button's index may have no
// tab behind it.
TEST_F(AppTest, CustomTabBarIgnoresAbsentTabsAndTakesTheNewSetsSelection)
{
    launchToLogin();
    Ulvo_UITabBar* tabs = app()->tabBarController.get();
    ASSERT_EQ(tabs->buttons().size(), 5u);
    tabs->selectedTab(tabs->buttons()[2].get());
    EXPECT_EQ(tabs->selectedIndex(), 2u);
    EXPECT_EQ(tabs->currentSelectedIndex(), 2);

    NSUserDefaults::standardUserDefaults()->setValue(NSString("Phone"), "DeviceType");
    NSNotificationCenter::defaultCenter()->postNotificationName("reloadTabs", nullptr);
    ASSERT_EQ(tabs->viewControllers().size(), 3u);
    // Tab 2 was chosen in the old set. The bar's own record of the selection must follow the new
    // set, or a first tap could be taken for a second one.
    EXPECT_EQ(tabs->currentSelectedIndex(), static_cast<int>(tabs->selectedIndex()));
    // The buttons of the start set stay; those without a tab do nothing.
    ASSERT_EQ(tabs->buttons().size(), 5u);
    const auto before = tabs->selectedIndex();
    // Index 4 is past the last of three tabs, so the tap must leave the selection alone. The
    // button is also drawn dimmed, while button 1, which has a tab, keeps full alpha.
    tabs->selectedTab(tabs->buttons()[4].get());
    EXPECT_EQ(tabs->selectedIndex(), before);
    EXPECT_LT(tabs->buttons()[4]->alpha(), 1.0);
    EXPECT_EQ(tabs->buttons()[1]->alpha(), 1.0);
    // The button of the new set's selected tab is not a second tap: a tap on
    // another then on tab 2 selects it.
    tabs->selectedTab(tabs->buttons()[2].get());
    EXPECT_EQ(tabs->selectedIndex(), 2u);

    // A second tap pops the tab to its root.
    auto* nav = static_cast<UINavigationController*>(tabs->viewControllers()[2].get());
    // Pushed without animation, so the stack already holds two screens when the tap comes. Tab 2
    // is selected by then, which makes that tap a second one.
    nav->pushViewController(UIViewController::init(), false);
    tabs->selectedTab(tabs->buttons()[2].get());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// Hiding takes effect only when the shrink is over: just after the post the bar is not yet hidden,
// and 0.1 seconds later it is. Bringing it back needs no step of the clock.
TEST_F(AppTest, CustomTabBarHidesAtTheEndOfItsShrinkAndShowsAtOnce)
{
    launchToLogin();
    Ulvo_UITabBar* tabs = app()->tabBarController.get();
    auto center = NSNotificationCenter::defaultCenter();
    center->postNotificationName("bringCustomTabBarToFront", nullptr);
    EXPECT_FALSE(tabs->customTabBarView()->hidden());
    center->postNotificationName("hideCustomTabBar", nullptr);
    EXPECT_FALSE(tabs->customTabBarView()->hidden());
    driver.advanceClock(0.1);
    EXPECT_TRUE(tabs->customTabBarView()->hidden());
    center->postNotificationName("bringCustomTabBarToFront", nullptr);
    EXPECT_FALSE(tabs->customTabBarView()->hidden());
}

TEST_F(AppTest, CustomTabBarButtonsShowTheImagesAndTitlesTheTabSetGives)
{
    launchToLogin();
    Ulvo_UITabBar* tabs = app()->tabBarController.get();
    ASSERT_EQ(tabs->buttons().size(), 5u);
    // The title last given to each tab's item: the navigation title of the
    // more tab comes after the item's, the others' before it.
    const char* titles[] = {"tabbar_homepage", "tabbar_timeset", "tabbar_recordseach", "tabbar_loveheart", "tabbar_more"};
    const char* images[] = {"home_vesk", "sjsz_g_vesk", "record_g_vesk", "axkh_g_vesk", "more_g_vesk"};
    for (size_t i = 0; i < 5; ++i) {
        UIButton* button = tabs->buttons()[i].get();
        auto image = button->imageForState(UIControlStateNormal);
        ASSERT_TRUE(image) << "button " << i;
        EXPECT_EQ(image->name(), UIImage::imageNamed(images[i])->name()) << "button " << i;
        // The title is a label placed on the button, not the button's own title, so it is found by
        // its superview.
        auto* title = driver.find<UILabel>([&](UILabel& l) { return l.superview() == button; });
        ASSERT_NE(title, nullptr) << "button " << i;
        EXPECT_EQ(title->text(), titles[i]) << "button " << i;
    }
}

TEST_F(AppTest, ScreensLaidOverTheLoginLeaveTheTabBarHiddenAndCoverTheLogin)
{
    LoginViewController* screen = launchToLogin();
    // Button 1 turns down the offer of help, which would otherwise lie over the login and take the
    // taps meant for it.
    driver.pressAlertButton(1);
    driver.type(screen->userNameTextField.get(), apptest::kDemoUser);
    driver.pressReturn(screen->userNameTextField.get());
    ASSERT_TRUE(driver.tap(screen->btnForgotPass.get()));
    driver.advanceClock(0.5);
    FindPassViewController* findPass = screen->findPassScreen();
    ASSERT_NE(findPass, nullptr);
    // The page covers the login from the top of the screen below the status bar.
    EXPECT_EQ(findPass->view()->convertRect(findPass->view()->bounds(), nullptr), UIScreen::mainScreen().applicationFrame());
    ASSERT_TRUE(driver.tap(findPass->btnBack.get()));
    driver.advanceClock(1.0);
    EXPECT_EQ(findPass->view()->superview(), nullptr);
    EXPECT_FALSE(customTabBarShows());

    // Nor does the chooser bring it: its buttons take the finger down to the last.
    EquipSelectController* chooser = logIn();
    EXPECT_FALSE(customTabBarShows());
    for (UIButton* button : {chooser->btnAdd.get(), chooser->btnEdit.get()}) {
        const CGRect b = button->bounds();
        // Two points inside the right edge is where a neighbour laid over the button, or a parent
        // ending too early, would first take the touch. The hit test starts at the window, so
        // anything in front counts, and a label or image inside the button is accepted.
        const CGPoint rightEnd = button->convertPoint(CGPointMake(CGRectGetMaxX(b) - 2, CGRectGetMidY(b)), nullptr);
        UIView* hit = app()->window->hitTest(rightEnd, nullptr);
        EXPECT_TRUE(hit && hit->isDescendantOfView(button));
    }
    const auto editing = chooser->gameView()->tableView()->editing();
    EXPECT_TRUE(driver.tap(chooser->btnEdit.get()));
    EXPECT_NE(chooser->gameView()->tableView()->editing(), editing);
}

}  // namespace

// Tabs load their screens lazily: choosing a device builds five controllers but only the first
// one's view. The others get theirs when tapped, and each must then be in the window with the
// black bar style.
TEST_F(AppTest, ChoosingADeviceBuildsTheShownTabsScreenAloneAndEachOtherWhenAFingerShowsIt)
{
    launchToLogin();
    if (alertSays("login_suretoshowhelp")) driver.pressAlertButton(1);
    EquipListViewController* list = logIn()->gameView();
    const auto& devices = list->list();
    // The device is looked up by type name and its place in the list becomes the row: a match at
    // index 2 is row 2. The end check comes first, since a row made from end() would lie past the
    // table.
    const auto pc = std::find_if(devices.begin(), devices.end(), [](const auto& d) { return d->typeName() == NSString("PC-HOME-01"); });
    ASSERT_NE(pc, devices.end());
    const auto row = NSIndexPath::indexPathForRow(static_cast<NSInteger>(pc - devices.begin()), 0);
    ASSERT_TRUE(driver.tap(list->tableView()->cellForRowAtIndexPath(row).get()));
    driver.advanceClock(1);
    letExchangesEnd();

    Ulvo_UITabBar* tabs = app()->tabBarController.get();
    ASSERT_EQ(tabs->viewControllers().size(), 5u);
    const auto stack = [&](size_t tab) { return static_cast<UINavigationController*>(tabs->viewControllers()[tab].get()); };
    EXPECT_TRUE(stack(0)->viewControllers().front()->isViewLoaded());
    // isViewLoaded asks without loading. Calling view() here would build the very screen that has
    // to be still unbuilt.
    for (size_t tab = 1; tab < 5; ++tab) EXPECT_FALSE(stack(tab)->viewControllers().front()->isViewLoaded()) << "tab " << tab;

    for (size_t tab = 1; tab < 5; ++tab) {
        ASSERT_TRUE(driver.tap(tabs->buttons()[tab].get())) << "tab " << tab;
        driver.advanceClock(1);
        letExchangesEnd();
        UIViewController* screen = stack(tab)->viewControllers().front().get();
        EXPECT_TRUE(screen->isViewLoaded()) << "tab " << tab;
        EXPECT_EQ(screen->view()->window(), driver.window()) << "tab " << tab;
        EXPECT_EQ(stack(tab)->navigationBar()->barStyle, UIBarStyleBlack) << "tab " << tab;
    }
}

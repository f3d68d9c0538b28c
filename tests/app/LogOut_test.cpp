// Log out from any tab of either device's tab set, by every way a parent has:
// until the next login nothing is loaded or sent for the device left, however
// long the login screen waits, and no message of a load shows over it.

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/EquipSelectController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/app/AppFixture.h"
#include "tools/snapshot/Snapshot.h"
#include "tools/tour/AppRoad.h"
#include "tools/tour/TabSet.h"
#include "tools/tour/Tour.h"
#include "ui/LoadingBoxView.h"

namespace {

enum class Way {
    Chooser,        // the home tab's device chooser, its log out confirmed
    SwitchAccount,  // the home tab's device chooser, "Switch account"
    Menu,           // the log out the menus post, from the tab shown
};

struct Leaving {
    const char* device;  // the number of the device chosen
    size_t tab;          // the tab shown when leaving
    Way way;
};

std::ostream& operator<<(std::ostream& out, const Leaving& l)
{
    return out << l.device << " tab " << l.tab << (l.way == Way::Chooser ? " chooser" : l.way == Way::SwitchAccount ? " switch" : " menu");
}

constexpr const char* kPC = "PC-HOME-01";
constexpr const char* kPhone = "13900139000";

const Leaving kLeavings[] = {
    {kPC, 0, Way::Chooser},    {kPC, 0, Way::SwitchAccount},    {kPC, 0, Way::Menu},    {kPC, 1, Way::Menu},
    {kPC, 2, Way::Menu},       {kPC, 3, Way::Menu},             {kPC, 4, Way::Menu},    {kPhone, 0, Way::Chooser},
    {kPhone, 0, Way::SwitchAccount}, {kPhone, 0, Way::Menu},    {kPhone, 1, Way::Menu}, {kPhone, 2, Way::Menu},
};

class LogOut : public apptest::AppTest, public ::testing::WithParamInterface<Leaving> {
protected:
    LogOut() : road_(driver, service, std::filesystem::path(pictures_.path().UTF8String()), tour::ListedFindings{}) {}

    void settle()
    {
        letExchangesEnd();
        driver.advanceClock(2.5);
        letExchangesEnd();
    }
    void dismissHelpOffer()
    {
        if (alertSays("login_suretoshowhelp")) driver.pressAlertButton(1);
    }
    // The chooser the home tab's left button brings.
    EquipSelectController* openChooser()
    {
        auto* nav = static_cast<UINavigationController*>(app()->tabBarController->selectedViewController().get());
        EXPECT_TRUE(driver.tapBarButtonItem(nav->topViewController()->navigationItem()->leftBarButtonItem.get()));
        driver.advanceClock(0.5);
        return dynamic_cast<EquipSelectController*>(nav->topViewController().get());
    }
    // The chooser's ways open it first, its list read, so what follows is
    // the leaving alone.
    EquipSelectController* prepare(Way way)
    {
        if (way == Way::Menu) return nullptr;
        EquipSelectController* chooser = openChooser();
        settle();
        return chooser;
    }
    void leave(Way way, EquipSelectController* chooser)
    {
        if (way == Way::Menu) {
            NSNotificationCenter::defaultCenter()->postNotificationName("initView", nullptr);
        } else if (way == Way::SwitchAccount) {
            EXPECT_TRUE(driver.tap(chooser->btnSwitchAccount.get()));
        } else {
            EXPECT_TRUE(driver.tapBarButtonItem(chooser->btnLogout.get()));
            driver.advanceClock(0.5);
            EXPECT_TRUE(driver.pressAlertButton(0));
        }
        driver.advanceClock(1);
        dismissHelpOffer();
    }
    bool loadingShown() const
    {
        return driver.find<LoadingBoxView>([](LoadingBoxView& b) { return !b.boxHidden() && b.window(); }) != nullptr;
    }
    ProgressHUD* hudShown() const
    {
        return driver.find<ProgressHUD>([](ProgressHUD& v) { return !v.hidden() && v.alpha() > 0.05; });
    }
    std::string typesFrom(size_t nth) const
    {
        std::string types;
        const auto all = service.exchanges();
        for (size_t i = nth; i < all.size(); ++i) types += all[i].type + " ";
        return types;
    }

    // Logged in, the device chosen and its tab shown.
    void reachTab(const Leaving& c)
    {
        launchToLogin();
        dismissHelpOffer();
        tour::chooseDevice(road_, logIn(), c.device);
        settle();
        Ulvo_UITabBar* tabs = app()->tabBarController.get();
        ASSERT_LT(c.tab, tabs->buttons().size());
        tabs->selectedTab(tabs->buttons()[c.tab].get());
        driver.advanceClock(1);
        settle();
    }

    TempFolder pictures_;
    tour::Tour road_;
};

TEST_P(LogOut, NothingLoadsForTheDeviceLeftUntilTheNextLogin)
{
    const Leaving& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(reachTab(c));

    EquipSelectController* chooser = prepare(c.way);
    if (c.way != Way::Menu) {
        ASSERT_NE(chooser, nullptr);
    }
    const size_t before = service.exchanges().size();
    leave(c.way, chooser);
    // Past every refresh timer, back-off and countdown of the screens left.
    bool hud = false, alert = false;
    for (int second = 0; second < 20 * 60; second += 5) {
        driver.advanceClock(5);
        letExchangesEnd();
        hud = hud || hudShown();
        alert = alert || driver.visibleAlert();
    }
    EXPECT_EQ(typesFrom(before), "");
    EXPECT_FALSE(hud);
    EXPECT_FALSE(alert);
    EXPECT_NE(login(), nullptr) << "the login is on screen";
}

INSTANTIATE_TEST_SUITE_P(Shell, LogOut, ::testing::ValuesIn(kLeavings), [](const auto& info) {
    const Leaving& l = info.param;
    return std::string(l.device == kPC ? "PC" : "Phone") + "_tab" + std::to_string(l.tab) +
           (l.way == Way::Chooser ? "_chooser" : l.way == Way::SwitchAccount ? "_switchAccount" : "_menu");
});

// The ways of logging out that go back to the start set.
const Leaving kLoggingOut[] = {{kPC, 0, Way::Chooser}, {kPC, 2, Way::Menu}, {kPhone, 0, Way::Chooser}, {kPhone, 1, Way::Menu}};

// The screen's pixels a point, at which the window and its pictures are
// drawn here, as the display draws them.
double pixelsAPoint() { return UIScreen::mainScreen().nativeScale(); }

// The columns of a picture of the window left of x (points), below the
// status bar, whose clock turns on its own.
snapshot::Image leftOf(const snapshot::Image& whole, int x)
{
    const int s = static_cast<int>(pixelsAPoint());
    snapshot::Image part;
    part.width = std::min(x * s, whole.width);
    part.height = whole.height - 20 * s;
    for (int y = 20 * s; y < whole.height; ++y) {
        const auto row = whole.rgba.begin() + (static_cast<long>(y) * whole.width) * 4;
        part.rgba.insert(part.rgba.end(), row, row + part.width * 4);
    }
    return part;
}

class LogOutSlide : public LogOut {};

// The login slides in over the screen left as it was: at every frame of the
// slide, what the login does not cover yet is the picture before the
// logout; nothing of the start set behind it loads or tells that it could
// not, during the slide or after.
TEST_P(LogOutSlide, TheLoginSlidesInOverTheScreenLeftAsItWas)
{
    const Leaving& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(reachTab(c));
    EquipSelectController* chooser = prepare(c.way);
    const snapshot::Image before = snapshot::renderView(driver.window(), pixelsAPoint());
    if (c.way == Way::Menu) {
        NSNotificationCenter::defaultCenter()->postNotificationName("initView", nullptr);
    } else {
        ASSERT_NE(chooser, nullptr);
        ASSERT_TRUE(driver.tapBarButtonItem(chooser->btnLogout.get()));
        driver.advanceClock(0.5);
        UIView* yes = driver.visibleAlert() ? driver.visibleAlert()->buttonAtIndex(0) : nullptr;
        ASSERT_NE(yes, nullptr);
        ASSERT_TRUE(driver.tapAtWithoutWaiting(yes->convertPoint(CGPointMake(yes->bounds().size.width / 2, yes->bounds().size.height / 2), nullptr)));
    }
    bool told = false;
    int compared = 0;
    for (int frame = 0; frame < 120; ++frame) {
        told = told || loadingShown() || hudShown();
        const int edge = login() && driver.window()->transitionRunning()
                             ? static_cast<int>(login()->view()->convertPoint(CGPointMake(0, 0), nullptr).x) - 1
                             : 0;
        if (edge > 20) {
            ++compared;
            EXPECT_TRUE(snapshot::matches(leftOf(before, edge), leftOf(snapshot::renderView(driver.window(), pixelsAPoint()), edge))) << "frame " << frame;
        }
        driver.advanceClock(1.0 / 60);
        letExchangesEnd();
    }
    EXPECT_GT(compared, 0) << "no frame of the slide";
    EXPECT_FALSE(told);
    EXPECT_NE(login(), nullptr) << "the login is on screen";
}

INSTANTIATE_TEST_SUITE_P(Shell, LogOutSlide, ::testing::ValuesIn(kLoggingOut), [](const auto& info) {
    const Leaving& l = info.param;
    return std::string(l.device == kPC ? "PC" : "Phone") + "_tab" + std::to_string(l.tab) +
           (l.way == Way::Chooser ? "_chooser" : "_menu");
});

}  // namespace

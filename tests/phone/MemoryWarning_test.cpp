// Memory warnings on the road: on every tab of the phone's and the PC's tab
// sets (the screens whose facts say they are one), and on the screens
// pushed from the phone's home page, a warning while the screen is left
// releases its view; coming back shows it as it was (the map screens draw the
// right map again), which is what the screen's facts say it keeps. The tour
// warns every other screen at its stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ScreenFacts.h"
#include "phone/MapController.h"
#include "tests/phone/MapFixture.h"
#include "tools/snapshot/Snapshot.h"

namespace {

using phonetest::kPhone;
using phonetest::MapTest;

// What the screen's facts say it keeps over a warning; the test of a screen
// with no facts fails.
std::string keptBy(const UIViewController& screen)
{
    const std::string name = NSStringFromClass(screen).str();
    if (const auto catalogued = ScreenCatalogue::named(name)) return name + " keeps " + catalogued->facts.keeps;
    ADD_FAILURE() << name << " has no facts";
    return name;
}

class MemoryWarningRoad : public MapTest {
protected:
    // The tab set below the status bar, whose clock moves on meanwhile.
    snapshot::Image picture()
    {
        settleMap();
        restBeforePicture();
        driver.layout();
        return snapshot::renderView(app()->tabBarController->view().get());
    }
    // Every list or page the view shows that is longer than its frame,
    // moved by a finger: a screen that only comes back at its start fails.
    void scrollOffTheStart(UIView* view)
    {
        if (!view || view->hidden() || !view->window()) return;
        if (auto* sv = dynamic_cast<UIScrollView*>(view); sv && sv->scrollEnabled && sv->userInteractionEnabled() &&
                                                          sv->contentSize().height > sv->bounds().size.height + 40) {
            ASSERT_TRUE(driver.drag(sv, CGPointMake(0, -40)));
            settleMap();
            EXPECT_GT(sv->contentOffset().y, 0) << NSStringFromClass(*sv).str() << " did not move";
            return;
        }
        for (const auto& sub : std::vector<std::shared_ptr<UIView>>(view->subviews())) scrollOffTheStart(sub.get());
    }
    // The first segmented control the view shows that holds a choice (not one
    // whose segments act as buttons), moved by a finger to the segment after the
    // chosen one: a page that only comes back on its first segment fails.
    void chooseAnotherSegment(UIView* view)
    {
        if (!view || view->hidden() || !view->window()) return;
        if (auto* control = dynamic_cast<UISegmentedControl*>(view);
            control && !control->momentary && control->selectedSegmentIndex() != UISegmentedControlNoSegment &&
            control->enabled() && control->userInteractionEnabled()) {
            const NSInteger chosen = control->selectedSegmentIndex();
            const NSInteger next = (chosen + 1) % control->numberOfSegments();
            ASSERT_TRUE(driver.tapSegment(control, next));
            settleMap();
            EXPECT_EQ(control->selectedSegmentIndex(), next);
            return;
        }
        for (const auto& sub : std::vector<std::shared_ptr<UIView>>(view->subviews())) chooseAnotherSegment(sub.get());
    }
    void chooseTab(size_t i)
    {
        ASSERT_TRUE(driver.tap(app()->tabBarController->buttons()[i].get()));
        settleMap();
    }
    // The tabs' first screens, by class name, in the tab bar's order.
    std::vector<std::string> tabScreens()
    {
        Ulvo_UITabBar* tabs = app()->tabBarController.get();
        std::vector<std::string> names;
        for (size_t i = 0; i < std::min(tabs->viewControllers().size(), tabs->buttons().size()); ++i)
            names.push_back(
                NSStringFromClass(*static_cast<UINavigationController*>(tabs->viewControllers()[i].get())->viewControllers().front()).str());
        return names;
    }
    // The phone's tab set, or the PC's, chosen from the phone's home page.
    void openTabSet(TabSet device)
    {
        ASSERT_NE(openPhone(), nullptr);
        if (device == TabSet::PC) {
            ASSERT_NO_FATAL_FAILURE(chooseDeviceFromHome("PC-HOME-01"));
        }
    }
    // The tab, once shown again and moved off its first state (its lists
    // scrolled, another segment chosen), then left while the warning comes
    // and chosen again: the same picture.
    void tabComesBackAsItWas(size_t i)
    {
        Ulvo_UITabBar* tabs = app()->tabBarController.get();
        const size_t n = std::min(tabs->viewControllers().size(), tabs->buttons().size());
        ASSERT_GT(n, 1u);
        SCOPED_TRACE(keptBy(*static_cast<UINavigationController*>(tabs->viewControllers()[i].get())->viewControllers().front()));
        const size_t other = (i + 1) % n;
        chooseTab(other);
        chooseTab(i);
        scrollOffTheStart(tabs->viewControllers()[i]->view().get());
        chooseAnotherSegment(tabs->viewControllers()[i]->view().get());
        const snapshot::Image before = picture();
        chooseTab(other);
        UIApplication::sharedApplication().receiveMemoryWarning();
        EXPECT_FALSE(tabs->viewControllers()[i]->isViewLoaded());
        chooseTab(i);
        EXPECT_TRUE(snapshot::matches(before, picture()));
    }
    // The row of the device in the chooser the home page's Select opens.
    void chooseDeviceFromHome(const char* bid)
    {
        PhoneHomeViewCtrl* home = openTab<PhoneHomeViewCtrl>();
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(driver.tap(home->navigationItem()->leftBarButtonItem->customView.get()));
        EquipSelectController* chooser = nullptr;
        ASSERT_TRUE(driver.pumpUntil([&] {
            chooser = screen<EquipSelectController>();
            return chooser && chooser->gameView() && !chooser->gameView()->list().empty();
        }));
        driver.advanceClock(1);
        const auto& rows = chooser->gameView()->list();
        for (size_t row = 0; row < rows.size(); ++row)
            if (rows[row]->typeName() == NSString(bid)) {
                EXPECT_TRUE(driver.tapRow(chooser->gameView()->tableView(), NSIndexPath::indexPathForRow(static_cast<NSInteger>(row), 0)));
                driver.advanceClock(1);
                settleMap();
                return;
            }
        FAIL() << bid << " is not listed";
    }
};

// The phone's and the PC's tab sets' screens, each a case.
std::vector<CataloguedScreen> tabScreensOfTheCatalogue()
{
    std::vector<CataloguedScreen> tabs = ScreenCatalogue::tabsOf(TabSet::Phone);
    for (CataloguedScreen& screen : ScreenCatalogue::tabsOf(TabSet::PC)) tabs.push_back(std::move(screen));
    return tabs;
}

// The device's set that holds the tab: the start set, under the login, takes
// no warning the parent could come back from.
TabSet deviceSetOf(const CataloguedScreen& screen)
{
    const std::vector<TabSet>& sets = screen.facts.tab->sets;
    return std::find(sets.begin(), sets.end(), TabSet::PC) != sets.end() ? TabSet::PC : TabSet::Phone;
}

class TabComesBack : public MemoryWarningRoad, public ::testing::WithParamInterface<CataloguedScreen> {};

TEST_P(TabComesBack, AsItWas)
{
    const CataloguedScreen& screen = GetParam();
    ASSERT_NO_FATAL_FAILURE(openTabSet(deviceSetOf(screen)));
    const std::vector<std::string> shown = tabScreens();
    const auto tab = std::find(shown.begin(), shown.end(), screen.name);
    ASSERT_NE(tab, shown.end()) << screen.name << " is no tab of its set";
    tabComesBackAsItWas(static_cast<size_t>(tab - shown.begin()));
}

INSTANTIATE_TEST_SUITE_P(Tabs, TabComesBack, ::testing::ValuesIn(tabScreensOfTheCatalogue()),
                         [](const ::testing::TestParamInfo<CataloguedScreen>& info) { return info.param.name; });

// Every tab the parent sees is a case above.
TEST_F(MemoryWarningRoad, EveryTabOfThePhoneAndThePCHasFactsSayingSo)
{
    ASSERT_NE(openPhone(), nullptr);
    for (const TabSet device : {TabSet::Phone, TabSet::PC}) {
        SCOPED_TRACE(device == TabSet::PC ? "PC" : "phone");
        if (device == TabSet::PC) {
            ASSERT_NO_FATAL_FAILURE(chooseDeviceFromHome("PC-HOME-01"));
        }
        std::vector<std::string> rows;
        for (const CataloguedScreen& screen : tabScreensOfTheCatalogue())
            if (deviceSetOf(screen) == device) rows.push_back(screen.name);
        std::vector<std::string> shown = tabScreens();
        std::sort(rows.begin(), rows.end());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(rows, shown);
    }
}

// The home page under the location map is released by the warning and
// built again on Back; the map, left for another tab while the warning
// comes, draws the same map when its tab is chosen again.
TEST_F(MemoryWarningRoad, TheHomePageAndTheLocationMapComeBackAsTheyWere)
{
    // Alerts today: the page scrolls once their line is opened.
    records.setStatus(kPhone, {"1", "3", "2", "0", "2", "0", "1"});
    PhoneHomeViewCtrl* home = openPhone();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(driver.tap(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kAlertButtonTag)));
    // Far enough that the location button below the open alerts is in sight.
    ASSERT_TRUE(driver.drag(home->scrollView(), CGPointMake(0, -100)));
    settleMap();
    const CGPoint scrolled = home->scrollView()->contentOffset();
    ASSERT_GT(scrolled.y, 0);
    const snapshot::Image page = picture();
    ASSERT_TRUE(driver.tap(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kLocationButtonTag)));
    settleMap();
    MapController* map = screen<MapController>();
    ASSERT_NE(map, nullptr);
    // A double tap off the map's middle: another level and another centre.
    const CGRect shown = map->_mapView->bounds();
    const CGPoint off = map->_mapView->convertPoint(CGPointMake(shown.size.width / 3, shown.size.height / 3), nullptr);
    const int level = map->_mapView->zoomLevel();
    ASSERT_TRUE(driver.tapAt(off));
    ASSERT_TRUE(driver.tapAt(off));
    settleMap();
    ASSERT_EQ(map->_mapView->zoomLevel(), level + 1);
    const snapshot::Image shownMap = picture();
    SCOPED_TRACE(keptBy(*home) + "; " + keptBy(*map));

    UIApplication::sharedApplication().receiveMemoryWarning();
    EXPECT_FALSE(home->isViewLoaded());
    EXPECT_TRUE(map->isViewLoaded());
    // The map hides the tab bar, so the application, not a finger, leaves
    // its tab (as a notification's screen would).
    Ulvo_UITabBar* tabs = app()->tabBarController.get();
    tabs->setSelectedIndex(1);
    settleMap();
    UIApplication::sharedApplication().receiveMemoryWarning();
    EXPECT_FALSE(map->isViewLoaded());
    tabs->setSelectedIndex(0);
    EXPECT_EQ(screen<MapController>(), map);
    EXPECT_TRUE(snapshot::matches(shownMap, picture()));

    ASSERT_TRUE(driver.tap(map->navigationItem()->leftBarButtonItem->customView.get()));
    EXPECT_EQ(screen<PhoneHomeViewCtrl>(), home);
    EXPECT_TRUE(snapshot::matches(page, picture()));
    EXPECT_EQ(home->scrollView()->contentOffset(), scrolled);
}

}  // namespace

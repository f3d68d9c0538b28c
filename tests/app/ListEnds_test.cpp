// Every list of a tab's screen, in the PC's tab set and in the phone's,
// flung to its end by a finger and let come to rest, shows its last row
// above the custom tab bar: nothing of a list lies under the bar.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/ScreenKit.h"
#include "app/Ulvo_UITabBar.h"
#include "pc/HomeViewCtrl.h"
#include "pc/ListViewController.h"
#include "pc/SwRecordHomeViewController.h"
#include "phone/PhoneHomeViewCtrl.h"
#include "platform/uikit/NXScrollIndicator.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "tests/app/AppFixture.h"
#include "tools/service-double/PCModel.h"
#include "tools/service-double/PhoneRecords.h"

namespace {

constexpr const char* kStudyPC = "PC-HOME-01";
constexpr const char* kTomsPhone = "13900139000";

class ListEnds;

// A list of a tab's screen and how a parent brings it up: the scroll view,
// and while a page of it is still on its way.
struct Shown {
    UIScrollView* list = nullptr;
    std::function<bool()> busy = [] { return false; };
};

struct ListCase {
    const char* name;
    const char* device;  // whose tab set holds the list
    Shown (ListEnds::*open)();
    int rows;  // a paged list's rows once all its pages came; 0 for a page that is no table
};

class ListEnds : public apptest::AppTest, public ::testing::WithParamInterface<ListCase> {
protected:
    ListEnds()
    {
        servicedouble::PCRecords busy;
        busy.webRecords = 60;
        pcs.setRecords(kStudyPC, busy);
        phones.setStatus(kTomsPhone, {"1", "3", "2", "0", "2", "0", "1"});  // alerts to list
    }

    // Logged in, the device chosen on the chooser: its tab set shows, the
    // double keeping that device's records.
    void choose(const char* device)
    {
        if (std::string(device) == kTomsPhone)
            phones.serve(service);
        else
            pcs.serve(service);
        launchToLogin();
        if (driver.visibleAlert()) driver.pressAlertButton(1);  // no help
        EquipSelectController* chooser = logIn();
        ASSERT_NE(chooser, nullptr);
        EquipListViewController* devices = chooser->gameView();
        for (size_t row = 0; row < devices->list().size(); ++row)
            if (devices->list()[row]->typeName() == NSString(device)) {
                ASSERT_TRUE(driver.tapRow(devices->tableView(), NSIndexPath::indexPathForRow(static_cast<NSInteger>(row), 0)));
                settle();
                return;
            }
        FAIL() << device << " is not listed";
    }
    // The tab whose first screen is a T, chosen with its button on the bar.
    template <class T>
    T* openTab()
    {
        Ulvo_UITabBar* tabs = app()->tabBarController.get();
        for (size_t i = 0; i < tabs->viewControllers().size() && i < tabs->buttons().size(); ++i) {
            auto* nav = static_cast<UINavigationController*>(tabs->viewControllers()[i].get());
            if (!dynamic_cast<T*>(nav->viewControllers().front().get())) continue;
            EXPECT_TRUE(driver.tap(tabs->buttons()[i].get()));
            settle();
            return top<T>();
        }
        return nullptr;
    }
    template <class T>
    T* top() const
    {
        auto* nav = static_cast<UINavigationController*>(app()->tabBarController->selectedViewController().get());
        return dynamic_cast<T*>(nav->topViewController().get());
    }
    void settle()
    {
        for (int link = 0; link < 3; ++link) {
            NSThread::joinDetachedThreads(10);
            driver.pumpUntil([] { return false; }, 0.05);
            driver.advanceClock(1.5);
        }
        driver.advanceClock(apptest::kMessageGone);
    }

public:
    // The day's sixty web records, found from the records tab.
    Shown webRecords()
    {
        auto* tab = openTab<SwRecordHomeViewController>();
        if (!tab) return {};
        EXPECT_TRUE(driver.tap(driver.buttonWithTitle(L("swrechomeviewctrl_searchrec"))));
        EXPECT_TRUE(driver.pumpUntil([&] { return top<ListViewController>() != nullptr; }, 10));
        settle();
        auto* records = top<ListViewController>();
        if (!records) return {};
        return {records->tableview.get(), [records] { return records->fetching(); }};
    }
    // The PC home page with its alert rows open.
    Shown pcAlerts()
    {
        auto* home = openTab<HomeViewCtrl>();
        if (!home) return {};
        EXPECT_TRUE(driver.tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertBarButtonTag)));
        settle();
        return {home->mRootScrollView.get()};
    }
    // The phone's home page with its alert rows open.
    Shown phoneAlerts()
    {
        auto* home = openTab<PhoneHomeViewCtrl>();
        if (!home) return {};
        EXPECT_TRUE(driver.tap(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kAlertButtonTag)));
        settle();
        return {home->scrollView()};
    }

protected:
    // Flings the list up, each page it asks for let come, until it rests at
    // its end with nothing more on its way.
    bool flingToEnd(const Shown& shown)
    {
        UIScrollView* list = shown.list;
        CGFloat last = -1;
        for (int fling = 0; fling < 40; ++fling) {
            driver.fling(list, CGPointMake(0, -200), CGPointMake(0, -3000));
            driver.advanceClock(4);  // the glide and any spring back
            if (!driver.pumpUntil([&] { return !shown.busy(); }, 10)) return false;
            settle();
            const CGFloat y = list->contentOffset().y;
            if (y == last && !shown.busy()) return true;
            last = y;
        }
        return false;
    }
    // The last row of the list, in the window: a table's last row, else the
    // lowest view the content shows.
    static CGRect lastRow(UIScrollView* list)
    {
        CGRect row = CGRectZero;
        if (auto* table = dynamic_cast<UITableView*>(list)) {
            const NSInteger rows = table->numberOfRowsInSection(0);
            if (rows > 0) row = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(rows - 1, 0));
        } else {
            for (const auto& v : list->subviews())
                if (!v->hidden() && !dynamic_cast<NXScrollIndicator*>(v.get()) && CGRectGetMaxY(v->frame()) > CGRectGetMaxY(row))
                    row = v->frame();
        }
        return list->convertRect(row, nullptr);
    }

    servicedouble::PCModel pcs;
    servicedouble::PhoneRecords phones;
};

TEST_P(ListEnds, FlungToItsEndTheListShowsItsLastRowAboveTheTabBar)
{
    const ListCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(choose(c.device));
    const Shown shown = (this->*c.open)();
    ASSERT_NE(shown.list, nullptr);
    ASSERT_TRUE(flingToEnd(shown)) << "the list did not come to rest at its end";
    if (c.rows) {
        EXPECT_EQ(static_cast<UITableView*>(shown.list)->numberOfRowsInSection(0), c.rows) << "not every page came";
    }

    UIView* bar = app()->tabBarController->customTabBarView();
    ASSERT_FALSE(bar->hidden());
    const CGFloat barTop = bar->convertRect(bar->bounds(), nullptr).origin.y;
    const CGRect row = lastRow(shown.list);
    EXPECT_GT(CGRectGetHeight(row), 0);
    EXPECT_LE(CGRectGetMaxY(row), barTop) << "the last row ends " << CGRectGetMaxY(row) - barTop << " points under the tab bar's top";
    EXPECT_GE(CGRectGetMinY(row), shown.list->convertRect(shown.list->bounds(), nullptr).origin.y) << "the last row is out of view";
    NSThread::joinDetachedThreads(10);
}

INSTANTIATE_TEST_SUITE_P(TabScreens, ListEnds,
                         ::testing::Values(ListCase{"PcWebRecordsOfADay", kStudyPC, &ListEnds::webRecords, 60},
                                           ListCase{"PcHomeAlerts", kStudyPC, &ListEnds::pcAlerts, 0},
                                           ListCase{"PhoneHomeAlerts", kTomsPhone, &ListEnds::phoneAlerts, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

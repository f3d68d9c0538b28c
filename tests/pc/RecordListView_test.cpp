// The day's access records: two pages of records loaded 20 at a time, the
// black-list question behind each row, and another day from the calendar.
#include <gtest/gtest.h>

#include <functional>

#include "app/ScreenKit.h"
#include "pc/ListViewController.h"
#include "pc/GameViewCell.h"
#include "pc/RecordListView.h"
#include "platform/testing/NXDoubleClick.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UITableViewParts.h"
#include "protocol/Internet.h"
#include "tests/pc/PCRecordFixture.h"
#include "tools/snapshot/Snapshot.h"

namespace {

class RecordListViewTest : public PCRecordFixture {
protected:
    bool open()
    {
        screen = UIViewController::init<RecordListView>();
        nav = UINavigationController::initWithRootViewController(screen);
        driver->show(nav);
        return driver->pumpUntil([&] { return loaded(screen->urlView()) && loaded(screen->gameView()); }, 10);
    }
    static bool loaded(RecordPageController* page) { return page && !page->fetching() && !page->list.empty(); }
    std::vector<std::string> daysAsked(const std::string& type) const
    {
        std::vector<std::string> days;
        for (const auto& e : sent(type)) {
            const auto at = e.message.find("<DataDate>");
            days.push_back(at == std::string::npos ? "" : e.message.substr(at + 10, 10));
        }
        return days;
    }

    std::shared_ptr<RecordListView> screen;
};

}  // namespace

TEST(RecordListViewPages, ThePageInViewSwitchesAtHalfAWidth)
{
    const struct {
        CGFloat x, w;
        int page;
    } cases[] = {{0, 320, 0}, {159, 320, 0}, {160, 320, 1}, {320, 320, 1}, {100, 0, 0}, {100, -5, 0}};
    for (const auto& c : cases) EXPECT_EQ(RecordListView::pageAt(c.x, c.w), c.page) << c.x << " " << c.w;
}

TEST_F(RecordListViewTest, BothPagesLoadTheirDayAndTheMoreRowBringsTheNextPageOnce)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(screen->title(), "2026-12-07");
    auto* web = screen->urlView();
    EXPECT_EQ(web->list.size(), 20u);
    EXPECT_TRUE(web->marker);
    EXPECT_EQ(screen->gameView()->list.size(), 20u);

    UITableView* table = web->tableView();
    driver->scrollTo(table, CGPointMake(0, table->contentSize().height - table->bounds().size.height));
    ASSERT_TRUE(driver->pumpUntil([&] { return web->list.size() == 40 && !web->fetching(); }, 10));
    table->layoutSubviews();
    EXPECT_EQ(sent("RQUrlAccess").size(), 2u) << "one load per display of the more row while one runs";

    // A program without a publisher shows it as unknown (the fifth record).
    auto* games = screen->gameView()->tableView();
    auto cell = std::dynamic_pointer_cast<GameViewCell>(games->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(4, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->authorLabel->text(), L("gameviewctrl_didnotknow"));
    // Every text of the row stands out from the black page.
    for (UILabel* l : {cell->gameNameLabel.get(), cell->procNameLabel.get(), cell->authorLabel.get(), cell->numLabel.get()}) {
        SCOPED_TRACE(l->text().str());
        const UIColor& c = *l->textColor.get();
        EXPECT_GE(0.299 * c.red + 0.587 * c.green + 0.114 * c.blue, 0.6);
    }

    // reload: starts the programs again from the first page.
    screen->gameView()->reload(nullptr);
    ASSERT_TRUE(driver->pumpUntil([&] { return sent("RQGameAccess").size() == 2 && loaded(screen->gameView()); }, 10));
    EXPECT_EQ(screen->gameView()->list.size(), 20u);
    EXPECT_NE(sent("RQGameAccess").back().message.find("<PageIndex>1</PageIndex>"), std::string::npos);
}

TEST_F(RecordListViewTest, ADetailButtonPutsTheSiteOnTheBlackListAfterTheQuestion)
{
    ASSERT_TRUE(open());
    driver->advanceClock(2);  // the loading message has gone
    auto* web = screen->urlView();
    driver->layout();
    auto cell = web->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(cell && driver->tap(cell->accessoryPart()));
    auto* alert = dynamic_cast<UIAlertView*>(driver->visibleAlert());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message, NSString::stringWithFormat("%@\"site-001.example.com\"%@", L("urlviewctrl_willset"),
                                                          L("urlviewctrl_toforbiddenlist")));
    // A reload meanwhile does not change what is added.
    driver->pressAlertButton(0);
    web->reload();
    ASSERT_TRUE(driver->pumpUntil([&] { return !sent("ADUrlRuleSelf").empty(); }, 10));
    EXPECT_NE(body(sent("ADUrlRuleSelf").back()).find("<UrlBlack>site-001.example.com</UrlBlack>"), std::string::npos);
    ASSERT_TRUE(NSThread::joinDetachedThreads(10));
    EXPECT_EQ(model.webRules("1001").back().site, "site-001.example.com");
}

// A site sent to the black list, then another day chosen from the bar while
// the addition is out: the addition's answer, told before the day's records
// came, and those records each end their own box, so once both came and the
// message faded nothing is left over the records.
TEST_F(RecordListViewTest, AnAdditionAnsweredWhileAnotherDayLoadsLeavesNoBoxOverTheRecords)
{
    ASSERT_TRUE(open());
    driver->advanceClock(2);  // the loading message has gone
    auto* web = screen->urlView();
    driver->layout();
    auto cell = web->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(cell && driver->tap(cell->accessoryPart()));
    ASSERT_NE(driver->visibleAlert(), nullptr);
    service.hold("ADUrlRuleSelf");
    driver->pressAlertButton(0);
    ASSERT_TRUE(service.waitForHeld("ADUrlRuleSelf"));
    EXPECT_EQ(hudText(web->view().get()), L("urlviewctrl_adding"));

    service.hold("RQUrlAccess");
    ASSERT_TRUE(driver->tapBarButtonItem(screen->navigationItem()->leftBarButtonItem.get()));
    ASSERT_NE(driver->visibleAlert(), nullptr);
    driver->pressAlertButton(0);
    ASSERT_TRUE(service.waitForHeld("RQUrlAccess"));
    service.release("ADUrlRuleSelf");
    ASSERT_TRUE(driver->pumpUntil([&] { return hudText(web->view().get()) == L("urlviewctrl_addsuccess"); }, 10));
    service.release("RQUrlAccess");
    answered();
    EXPECT_TRUE(settle()) << "a box is left over the records: " << hudText(web->view().get()).str();
    EXPECT_TRUE(loaded(web));
}

// A double click on each button of the black-list question and the day
// sheet: the first click answers, once; the second reaches nothing, neither
// the dialog going nor the records under it.
TEST_F(RecordListViewTest, ADoubleClickOnTheRecordsDialogsAnswersThemOnce)
{
    ASSERT_TRUE(open());
    driver->advanceClock(2);  // the loading message has gone
    auto* web = screen->urlView();
    const auto question = [&](NSInteger button) -> UIView* {
        driver->layout();
        auto cell = web->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
        EXPECT_TRUE(cell && driver->tap(driver->find<UITableViewCellAccessory>(
                                [&](UITableViewCellAccessory& detail) { return detail.isDescendantOfView(cell.get()); })));
        return driver->visibleAlert() ? driver->visibleAlert()->buttonAtIndex(button) : nullptr;
    };
    const auto daySheet = [&](const char* button) -> UIView* {
        EXPECT_TRUE(driver->tapBarButtonItem(screen->navigationItem()->leftBarButtonItem.get()));
        return driver->buttonWithTitle(L(button));
    };
    const struct {
        const char* name;
        std::function<UIView*()> button;
        const char* type;  // what the answer sends, and how often by then
        size_t sentBy;
    } cases[] = {
        {"black-list question, no", [&] { return question(1); }, "ADUrlRuleSelf", 0},
        {"black-list question, yes", [&] { return question(0); }, "ADUrlRuleSelf", 1},
        {"day sheet, cancel", [&] { return daySheet("reclistview_cancel"); }, "RQUrlAccess", 1},
        {"day sheet, OK", [&] { return daySheet("reclistview_ok"); }, "RQUrlAccess", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NXDoubleClickOn(*driver, c.button()).fault(), "");
        driver->pumpUntil([&] { return sent(c.type).size() >= c.sentBy && loaded(web); }, 10);
        ASSERT_TRUE(NSThread::joinDetachedThreads(10));
        driver->advanceClock(3);  // a message the answer flashed has gone
        EXPECT_EQ(sent(c.type).size(), c.sentBy);
        EXPECT_EQ(driver->visibleAlert(), nullptr);
    }
}

TEST_F(RecordListViewTest, ADayFromTheCalendarReloadsBothPagesFromTheirFirstPage)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(driver->tapBarButtonItem(screen->navigationItem()->leftBarButtonItem.get()));  // the calendar
    ASSERT_NE(driver->visibleAlert(), nullptr);
    auto* picker = driver->find<UIDatePicker>();
    ASSERT_NE(picker, nullptr);
    picker->pick(kMonday0900 - 86400);
    driver->pressAlertButton(0);
    // Both pages ask on workers of their own; either may answer first.
    ASSERT_TRUE(driver->pumpUntil([&] {
        return daysAsked("RQGameAccess").size() == 2 && loaded(screen->gameView()) &&
               daysAsked("RQUrlAccess").size() == 2 && loaded(screen->urlView());
    }, 10));
    EXPECT_EQ(screen->dateLabel->text(), "2026-12-06");
    EXPECT_EQ(daysAsked("RQUrlAccess"), (std::vector<std::string>{"2026-12-07", "2026-12-06"}));
    EXPECT_EQ(screen->urlView()->currentPage, 1);
}

// The day and the page shown and their records are the screen's own:
// another day's programs' page, left for a screen pushed over it while a
// memory warning releases the view, comes back on that day's programs' page
// with its records, never on today.
TEST_F(RecordListViewTest, AnotherDaysProgramsPageComesBackAsItWasAfterAMemoryWarning)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(driver->tapBarButtonItem(screen->navigationItem()->leftBarButtonItem.get()));
    auto* picker = driver->find<UIDatePicker>();
    ASSERT_NE(picker, nullptr);
    picker->pick(kMonday0900 - 86400);
    ASSERT_TRUE(driver->pressAlertButton(0));
    ASSERT_TRUE(driver->pumpUntil([&] {
        return daysAsked("RQGameAccess").size() == 2 && loaded(screen->gameView()) &&
               daysAsked("RQUrlAccess").size() == 2 && loaded(screen->urlView());
    }, 10));
    ASSERT_TRUE(driver->tap(screen->secondBtn.get()));
    driver->advanceClock(2);  // the scroll to the page, and the loading HUDs fade
    driver->layout();
    const snapshot::Image before = snapshot::renderView(nav->view().get());
    nav->pushViewController(UIViewController::init(), false);
    UIApplication::sharedApplication().receiveMemoryWarning();
    EXPECT_FALSE(screen->isViewLoaded());
    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(driver->pumpUntil([&] { return loaded(screen->urlView()) && loaded(screen->gameView()); }, 10));
    driver->advanceClock(2);  // the loading HUDs fade
    EXPECT_TRUE(screen->secondBtn->selected());
    EXPECT_EQ(screen->gameView()->view()->window(), driver->window());
    EXPECT_EQ(screen->dateLabel->text(), "2026-12-06");
    EXPECT_EQ(daysAsked("RQGameAccess").back(), "2026-12-06");
    EXPECT_TRUE(snapshot::matches(before, snapshot::renderView(nav->view().get())));
}

// The time tab driven as a parent uses it, against the service double that
// keeps the PC's time rules: the hour grid, the daily allowance, the periods.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "app/ScreenKit.h"
#include "app/ProtectSettingViewController.h"
#include "pc/TimeSetViewController.h"
#include "platform/foundation/NSClock.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDatePicker.h"
#include "tests/pc/PCTimeFixture.h"
#include "tests/pc/ScreenLint.h"
#include "tools/snapshot/Snapshot.h"
#include "tools/tour/SentRequests.h"

namespace {

// Each test seeds the double, then shows the tab (showTab), whose hour grid
// loads at once.
class TimeTab : public PCTimeFixture {
protected:

    TimeLimitViewController* grid() const
    {
        auto* host = dynamic_cast<TimeHourSetting*>(tab->view()->viewWithTag(TimeSetViewController::kHourTag));
        return host ? host->grid() : nullptr;
    }
    // The grid has its week and its protect mode.
    bool waitForGrid(size_t loads = 1) { return waitFor("RQTimeConfig", loads) && settle(); }
    UISegmentedControl* seg() const { return tab->seg.get(); }
    // The workers have ended and what they handed to the main thread is applied.
    void applyReplies()
    {
        EXPECT_TRUE(NSThread::joinDetachedThreads(10));
        driver->pumpUntil([] { return false; }, 0.05);
    }
    std::string body(const servicedouble::Exchange& e) const
    {
        const auto at = e.message.find("<BODY>");
        return at == std::string::npos ? std::string() : e.message.substr(at);
    }

    // The periods page shown, its list and switch read.
    bool showPeriodList()
    {
        showTab();
        if (!waitForGrid() || !tapSegment(seg(), 2) || !waitFor("RQTimeConfig", 2)) return false;
        applyReplies();
        settle();
        return periodList() != nullptr;
    }
    // The protect mode screen pushed over the tab (a read of the mode), its
    // network switch turned over and saved (the `saves`th time
    // configuration sent), and popped: the grid has read the mode again.
    void turnTheNetworkSwitchOnTheProtectScreen(size_t saves)
    {
        auto protect = UIViewController::init<ProtectSettingViewController>();
        nav->pushViewController(protect, true);
        ASSERT_TRUE(waitFor("RQTimeConfig", 2));
        applyReplies();
        settle();
        ASSERT_TRUE(driver->tap(protect->netStop.get()));
        ASSERT_TRUE(driver->tap(protect->btnSave.get()));
        ASSERT_TRUE(waitFor("UDTimeConfig", saves));
        settle();
        nav->popViewControllerAnimated(true);
        ASSERT_TRUE(waitFor("RQTimeConfig", 3));
        applyReplies();
        settle();
    }
    TimeHighSetting* periodList() const
    {
        return dynamic_cast<TimeHighSetting*>(tab->view()->viewWithTag(TimeSetViewController::kPeriodTag));
    }
    // A period added from the list's toolbar through the editor, as the
    // parent does; then the exchanges are let end, or until `until` holds.
    void addPeriod(double start, double end, std::vector<int> days, const std::function<bool()>& until = [] { return false; })
    {
        UIToolbar* bar = driver->find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(periodList()); });
        EXPECT_TRUE(tapItem(bar->items()[3]));
        auto editor = std::dynamic_pointer_cast<AddTimeViewCtrl>(nav->topViewController());
        EXPECT_NE(editor, nullptr);
        if (!editor) return;
        auto* picker = dynamic_cast<UIDatePicker*>(editor->view()->viewWithTag(AddTimeViewCtrl::kPickerTag));
        picker->pick(start);
        EXPECT_TRUE(driver->tap(editor->view()->viewWithTag(AddTimeViewCtrl::kEndRowTag)));
        picker->pick(end);
        EXPECT_TRUE(driver->tap(driver->find<UIButton>([&](UIButton& b) {
            return b.isDescendantOfView(editor->view().get()) && b.frame().origin.y == 20;
        })));
        auto chooser = std::dynamic_pointer_cast<addTimeHourSet>(nav->topViewController());
        EXPECT_NE(chooser, nullptr);
        if (!chooser) return;
        for (int day : days) EXPECT_TRUE(driver->tap(chooser->view()->viewWithTag(addTimeHourSet::kRowTag + day)));
        if (snapshotEditor) {
            driver->advanceClock(1);
            // Every day's name reads on its row.
            EXPECT_EQ(lintFindings(driver->window(), chooser->view().get()), std::vector<std::string>{});
        }
        EXPECT_TRUE(tapItem(chooser->navigationItem()->leftBarButtonItem));
        if (snapshotEditor) {
            driver->advanceClock(1);
            EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/period-editor"));
            snapshotEditor = false;
        }
        EXPECT_TRUE(tapItem(editor->navigationItem()->rightBarButtonItem));
        tour::letExchangesEnd(*driver, until);
    }

    bool snapshotEditor = true;
};

std::string weekWith(std::initializer_list<std::pair<int, const char*>> hours)
{
    std::vector<std::string> week(168, "1111");
    for (auto& [hour, text] : hours) week[hour] = text;
    std::string out;
    for (auto& h : week) out += (out.empty() ? "" : ",") + h;
    return out;
}

}  // namespace

TEST_F(TimeTab, OpensOnTheHourGridOfTodayWithTheStoredProtectMode)
{
    rules.setGamePeriod(kDevice, weekWith({{24 + 8, "0000"}, {24 + 9, "0011"}}));
    rules.setConfig(kDevice, {"1", "1", "0", "0", ""});
    showTab();
    ASSERT_TRUE(waitForGrid());
    auto* g = grid();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->daySelected->selectedSegmentIndex(), 1) << "Monday";
    EXPECT_EQ(g->hourCell(8)->stat(), 15u);
    EXPECT_EQ(g->hourCell(9)->stat(), 3u);
    EXPECT_EQ(g->hourCell(10)->stat(), 0u);
    EXPECT_TRUE(g->btnScr->selected());
    EXPECT_FALSE(g->btnNet->selected());
    EXPECT_EQ(sent("RQGamePeriod").size(), 1u);
    driver->advanceClock(5);
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/time-tab"));
}

// The grid's loading box stays up, pass after pass of the run loop, from the
// week's read until the protect mode's reply has come: a person who sees it
// start to go takes the grid for loaded, and a hold on an hour then lands on
// the box coming back.
TEST_F(TimeTab, TheLoadingBoxStaysFromTheWeeksReadUntilTheProtectModeIsRead)
{
    service.hold("RQTimeConfig");
    showTab();
    bool boxWent = false;
    ASSERT_TRUE(driver->pumpUntil([&] {
        boxWent = boxWent || !boxShown();
        return service.waitForHeld("RQTimeConfig", testserver::Millis{0});
    }, 10));
    EXPECT_FALSE(boxWent) << "the box went between the week's read and the protect mode's";
    EXPECT_EQ(sent("RQGamePeriod").size(), 1u);
    service.release("RQTimeConfig");
    EXPECT_TRUE(waitForGrid());
}

TEST_F(TimeTab, PaintedHoursAreSavedAndComeBackOnReload)
{
    showTab();
    ASSERT_TRUE(waitForGrid());
    auto* g = grid();
    // 08:00 by a tap (the whole hour), 09:00 quarter by quarter in the chooser.
    ASSERT_TRUE(driver->tap(g->hourCell(8)->btn()));
    EXPECT_EQ(g->hourCell(8)->stat(), 15u);
    longPress(g->hourCell(9)->btn());
    auto* chooser = dynamic_cast<CustomAlertView*>(driver->visibleAlert());
    ASSERT_NE(chooser, nullptr);
    for (int tag = 1; tag <= 4; ++tag) ASSERT_TRUE(driver->tap(chooser->quarterButton(tag)));
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/quarter-chooser"));
    ASSERT_TRUE(driver->tap(chooser->quarterButton(5)));
    EXPECT_EQ(g->hourCell(9)->stat(), 15u);
    driver->advanceClock(5);
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/hour-grid-painted"));

    // Both protect modes chosen (the double starts with both), then save.
    UIToolbar* bar = driver->find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(g->view().get()); });
    ASSERT_TRUE(tapItem(bar->items().back()));
    ASSERT_TRUE(waitFor("UDTimeConfig"));
    settle();
    const auto saved = sent("UDGamePeriod");
    ASSERT_EQ(saved.size(), 1u);
    const std::string week = rules.gamePeriod(kDevice);
    EXPECT_EQ(week, weekWith({{24 + 8, "0000"}, {24 + 9, "0000"}}));
    EXPECT_NE(body(sent("UDTimeConfig")[0]).find("<CmdType>2</CmdType>"), std::string::npos);

    // Another page and back: a fresh grid from the service shows the same cells.
    ASSERT_TRUE(tapSegment(seg(), 1));
    ASSERT_TRUE(tapSegment(seg(), 0));
    ASSERT_TRUE(waitFor("RQGamePeriod", 2) && waitForGrid(3));
    for (int h = 0; h < 24; ++h) EXPECT_EQ(grid()->hourCell(h)->stat(), (h == 8 || h == 9) ? 15u : 0u) << h;
}

TEST_F(TimeTab, AWeekTheServiceRefusedEndsWithTheFailureAndSendsNoProtectMode)
{
    showTab();
    ASSERT_TRUE(waitForGrid());
    rules.refuse("UDGamePeriod");
    // Without the sync and with it: the refusal is told either way.
    for (const bool synced : {false, true}) {
        SCOPED_TRACE(synced);
        if (grid()->syncWebAndSoft->on() != synced) {
            ASSERT_TRUE(driver->tap(grid()->syncWebAndSoft.get()));
        }
        const size_t saves = sent("UDGamePeriod").size();
        ASSERT_TRUE(driver->tap(grid()->hourCell(20)->btn()));
        ASSERT_TRUE(tapTinted(L("timelimitviewctrl_submit")));
        ASSERT_TRUE(waitFor("UDGamePeriod", saves + 1));
        ASSERT_TRUE(driver->pumpUntil([&] { return hudText(grid()->view().get()) == L("serviceBackMessage_failed"); }));
        settle();
        EXPECT_EQ(sent("UDGamePeriod").size(), saves + 1) << "no second save";
        EXPECT_TRUE(sent("UDUrlPeriod").empty());
        EXPECT_TRUE(sent("UDTimeConfig").empty());
        EXPECT_EQ(rules.gamePeriod(kDevice), servicedouble::TimeRules::openWeek());
    }
}

TEST_F(TimeTab, DailyAllowanceIsSavedAndShownAgainOnReturn)
{
    showTab();
    ASSERT_TRUE(waitForGrid());
    ASSERT_TRUE(tapSegment(seg(), 1));
    ASSERT_TRUE(waitFor("RQTimeConfig", 2));
    settle();
    auto* page = dynamic_cast<SwTimeLenSetting*>(tab->view()->viewWithTag(TimeSetViewController::kAllowanceTag));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->switchBtn()->on()) << "the double starts with no time rule";

    // The page keeps its switch hidden, so no finger turns it; what it sends
    // when turned on is the shared switch's turn of this page's rule (type
    // 0), sent through the page's own exchange: the service takes the rule,
    // and the request is the page's, as its screen's facts give it.
    tour::SentRequests marks;
    marks.listen();
    sendTimeTypeSwitch<SwTimeLenSetting>(std::static_pointer_cast<SwTimeLenSetting>(page->shared_from_this()),
                                         std::make_shared<ReplyGate>(), 0, true,
                                         [](SwTimeLenSetting&) { ADD_FAILURE() << "the service refused the rule"; });
    ASSERT_TRUE(waitFor("UDTimeConfig"));
    applyReplies();
    marks.endStep("the allowance's switch");
    EXPECT_EQ(marks.byStep(), std::vector<std::string>{"| the allowance's switch | SwTimeLenSetting: UDTimeConfig |"});
    EXPECT_TRUE(marks.outside().empty());
    EXPECT_TRUE(marks.offCatalogue().empty());
    settle();
    EXPECT_EQ(rules.config(kDevice).timeType, "0");

    // A row up from 0 h is 24 h on the row before the middle lap of the
    // hours; the wheel is put back into that lap.
    ASSERT_TRUE(turnWheelTo(page->picker(), 0, 24, 25));
    EXPECT_EQ(page->picker()->selectedRowInComponent(0), 8175 + 24) << "put back near the middle";
    ASSERT_TRUE(turnWheelTo(page->picker(), 0, 2, 25));
    EXPECT_EQ(page->picker()->selectedRowInComponent(0), 8175 + 2) << "put back near the middle";
    EXPECT_EQ(page->lblSelectTime()->text(),
              NSString::stringWithFormat("%@ 2 %@ 0 %@", L("timelenctrl_yourselecttime"), L("timelenctrl_hour"), L("timelenctrl_min")));
    // The switch's exchange ends on its worker after its outcome is shown:
    // only once it has ended does the activity indicator's hide start its
    // delay, which the clock then lets pass, so the picture has no indicator.
    applyReplies();
    settle();
    EXPECT_FALSE(UIApplication::sharedApplication().networkActivityIndicatorVisible());
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/allowance"));
    UIToolbar* bar = driver->find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(page); });
    ASSERT_TRUE(tapItem(bar->items().back()));
    ASSERT_TRUE(waitFor("UDTimeConfig", 2));
    ASSERT_TRUE(driver->pumpUntil([&] { return hudText(page) == L("serviceBackMessage_ok"); }));
    EXPECT_NE(body(sent("UDTimeConfig")[1]).find("<TimeLength>120</TimeLength>"), std::string::npos);

    ASSERT_TRUE(tapSegment(seg(), 0));
    ASSERT_TRUE(tapSegment(seg(), 1));
    page = dynamic_cast<SwTimeLenSetting*>(tab->view()->viewWithTag(TimeSetViewController::kAllowanceTag));
    ASSERT_TRUE(driver->pumpUntil([&] { return page->picker()->selectedRowInComponent(0) >= 0; }));
    settle();
    EXPECT_EQ(page->picker()->selectedRowInComponent(0) % 25, 2);
    EXPECT_EQ(page->picker()->selectedRowInComponent(1) % 60, 0);
    EXPECT_TRUE(page->switchBtn()->on());

    // 24 hours is the whole day, whatever the minutes show.
    ASSERT_TRUE(turnWheelTo(page->picker(), 1, 1, 60));
    ASSERT_TRUE(turnWheelTo(page->picker(), 0, 24, 25));
    EXPECT_EQ(page->selectedAllowance(), 1440);
    EXPECT_EQ(page->picker()->selectedRowInComponent(1) % 60, 0);
}

TEST_F(TimeTab, AllowanceSaveWithCodeZeroButNoSuccessTextIsAFailure)
{
    service.on("UDTimeConfig", [](const servicedouble::Exchange& e) {
        return servicedouble::Reply{servicedouble::ServiceDouble::innerReply(e, "<Code>0</Code><Desc>处理中</Desc>")};
    });
    showTab();
    ASSERT_TRUE(waitForGrid());
    ASSERT_TRUE(tapSegment(seg(), 1));
    ASSERT_TRUE(waitFor("RQTimeConfig", 2));
    settle();
    auto* page = dynamic_cast<SwTimeLenSetting*>(tab->view()->viewWithTag(TimeSetViewController::kAllowanceTag));
    ASSERT_TRUE(tapTinted(L("timelenctrl_submit")));
    ASSERT_TRUE(driver->pumpUntil([&] { return hudText(page) == L("serviceBackMessage_failed"); }));
    settle();
}

TEST_F(TimeTab, PeriodsAreAddedEditedAndDeletedAndARefusedAddLeavesTheList)
{
    rules.setPeriods(kDevice, {{"1,2,3,4,5", "08:00", "16:00", "1", "school", "0"}});
    showTab();
    ASSERT_TRUE(waitForGrid());
    ASSERT_TRUE(tapSegment(seg(), 2));
    answered();
    auto list = [&] { return dynamic_cast<TimeHighSetting*>(tab->view()->viewWithTag(TimeSetViewController::kPeriodTag)); };
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->getTableViewDataCount(), 1);
    EXPECT_TRUE(list()->isTableViewEdit());
    EXPECT_FALSE(driver->deleteRow(list()->table(), NSIndexPath::indexPathForRow(0, 0))) << "a school period is not swiped away";


    // Add: Monday and Wednesday 08:00 to 11:40 goes out with the rows already there.
    addPeriod(8 * 3600, 11 * 3600 + 40 * 60, {2, 0});
    settle();
    ASSERT_EQ(sent("ADPeriod").size(), 1u);
    const std::string added = body(sent("ADPeriod")[0]);
    EXPECT_NE(added.find("<List><STTM>08:00</STTM><EDTM>16:00</EDTM><Week>1,2,3,4,5</Week><Type>1</Type></List>"
                         "<List><STTM>08:00</STTM><EDTM>11:40</EDTM><Week>1,3</Week><Type>0</Type></List>"),
              std::string::npos)
        << added;
    ASSERT_EQ(list()->getTableViewDataCount(), 2);
    EXPECT_EQ(rules.periods(kDevice).size(), 2u);
    settle();
    EXPECT_EQ(lintFindings(driver->window(), list()), std::vector<std::string>{});  // the periods read on their rows
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/period-list"));

    // Edit: the period is replaced by one ending at 12:00 (delete, then add).
    ASSERT_TRUE(driver->deleteRow(list()->table(), NSIndexPath::indexPathForRow(1, 0)));
    answered();
    ASSERT_EQ(sent("DLPeriod").size(), 1u);
    EXPECT_NE(body(sent("DLPeriod")[0]).find("<EDTM>11:40</EDTM>"), std::string::npos);
    EXPECT_EQ(body(sent("DLPeriod")[0]).find("16:00"), std::string::npos) << "only the deleted row goes";
    addPeriod(8 * 3600, 12 * 3600, {0, 2});
    settle();
    ASSERT_EQ(list()->getTableViewDataCount(), 2);
    EXPECT_EQ(list()->rows()[1]->titleStr_1(), NSString("12:00"));

    // A refused add: the failure shows and the list stays as the service has it.
    rules.refuse("ADPeriod");
    addPeriod(19 * 3600, 20 * 3600, {6});
    EXPECT_EQ(sent("ADPeriod").size(), 3u);
    EXPECT_EQ(list()->getTableViewDataCount(), 2);
    EXPECT_EQ(hudText(list()), L("serviceBackMessage_failed"));
    EXPECT_EQ(rules.periods(kDevice).size(), 2u);
    settle();

    // A refused delete keeps the row too; an accepted one removes it.
    rules.refuse("DLPeriod");
    EXPECT_TRUE(driver->deleteRow(list()->table(), NSIndexPath::indexPathForRow(1, 0)));
    answered();
    EXPECT_EQ(list()->getTableViewDataCount(), 2);
    rules.refuse("DLPeriod", false);
    EXPECT_TRUE(driver->deleteRow(list()->table(), NSIndexPath::indexPathForRow(1, 0)));
    answered();
    EXPECT_EQ(list()->getTableViewDataCount(), 1);

    // The page chosen again is rebuilt from the service alone.
    ASSERT_TRUE(tapSegment(seg(), 0));
    ASSERT_TRUE(tapSegment(seg(), 2));
    answered();
    EXPECT_EQ(sent("RQPeriod").size(), 2u);
    EXPECT_EQ(list()->getTableViewDataCount(), 1);
    settle();
}

// Two PCs with different rules: the period switch of each shows that PC's rule,
// and turning it on for a PC without rules changes that PC alone.
// The period switch tapped while the page's own read of the rule is still on
// its way: the read, coming after the tap, never turns the switch back, and
// the next tap asks for what the switch then shows.
TEST_F(TimeTab, APeriodSwitchTappedWhileThePagesReadIsOnItsWayKeepsTheTap)
{
    showTab();
    ASSERT_TRUE(waitForGrid());
    service.hold("RQTimeConfig");
    ASSERT_TRUE(tapSegment(seg(), 2));
    ASSERT_TRUE(driver->pumpUntil([&] { return service.waitForHeld("RQTimeConfig", testserver::Millis{0}); }));
    auto* list = periodList();
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->switchBtn()->on());
    ASSERT_TRUE(driver->tap(list->switchBtn()));
    ASSERT_TRUE(driver->pumpUntil([&] { return hudText(list) == L("serviceBackMessage_ok"); }, 10));
    EXPECT_EQ(rules.config(kDevice).timeType, "2");
    service.release("RQTimeConfig");
    applyReplies();
    settle();
    EXPECT_TRUE(list->switchBtn()->on()) << "the read from before the tap turned the switch back";
    ASSERT_TRUE(driver->tap(list->switchBtn()));
    ASSERT_TRUE(waitFor("UDTimeConfig", 2));
    settle();
    EXPECT_FALSE(list->switchBtn()->on());
    EXPECT_EQ(rules.config(kDevice).timeType, "-1");
}

// A deletion from the periods' list that fails with an error reply, then one
// that never hears back: the service's time-out is let pass on the virtual
// clock once the deletion is on the wire. Either way the failure is told and the row stays; the next
// deletion is taken.
TEST_F(TimeTab, APeriodDeletionThatFailsOrNeverHearsBackKeepsItsRow)
{
    rules.setPeriods(kDevice, {{"1,3", "08:00", "11:40", "0", "", "0"}});
    ASSERT_TRUE(showPeriodList());
    auto* list = periodList();
    ASSERT_EQ(list->getTableViewDataCount(), 1);
    for (const auto fault : {servicedouble::Fault::Http500, servicedouble::Fault::Stall}) {
        SCOPED_TRACE(fault == servicedouble::Fault::Stall ? "no reply" : "an error reply");
        const size_t before = service.exchangeCount("DLPeriod");
        service.failNext("DLPeriod", fault, 1);
        std::thread timeOut;
        if (fault == servicedouble::Fault::Stall)
            timeOut = std::thread([&] {
                for (int i = 0; i < 1000 && service.exchangeCount("DLPeriod") == before; ++i)
                    service.waitForExchanges(service.exchangeCount() + 1, testserver::Millis{10});
                if (service.exchangeCount("DLPeriod") > before) NSClock::advance(30 * 1.5 + 1);
            });
        EXPECT_TRUE(driver->deleteRow(list->table(), NSIndexPath::indexPathForRow(0, 0)));
        if (timeOut.joinable()) timeOut.join();
        answered();
        EXPECT_EQ(service.exchangeCount("DLPeriod"), before + 1);
        EXPECT_EQ(hudText(list), L("serviceBackMessage_failed"));
        EXPECT_EQ(list->getTableViewDataCount(), 1);
        EXPECT_EQ(rules.periods(kDevice).size(), 1u);
        settle();
    }
    EXPECT_TRUE(driver->deleteRow(list->table(), NSIndexPath::indexPathForRow(0, 0)));
    answered();
    EXPECT_EQ(list->getTableViewDataCount(), 0);
    EXPECT_TRUE(rules.periods(kDevice).empty());
}

// A change to the periods' list goes on a worker: the swipe ends at once,
// the row stays until the service took the deletion, and the same row
// swiped again meanwhile sends nothing more.
TEST_F(TimeTab, APeriodDeletionSwipedAgainWhileItsReplyIsHeldSendsOnce)
{
    rules.setPeriods(kDevice, {{"1,3", "08:00", "11:40", "0", "", "0"}, {"6", "19:00", "20:00", "0", "", "0"}});
    ASSERT_TRUE(showPeriodList());
    auto* list = periodList();
    ASSERT_EQ(list->getTableViewDataCount(), 2);
    service.hold("DLPeriod");
    EXPECT_TRUE(driver->deleteRow(list->table(), NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(service.waitForHeld("DLPeriod"));
    EXPECT_EQ(list->getTableViewDataCount(), 2) << "the row went before the service took its deletion";
    EXPECT_TRUE(driver->deleteRow(list->table(), NSIndexPath::indexPathForRow(0, 0)));
    driver->advanceClock(0.5);
    service.release("DLPeriod");
    answered();
    EXPECT_EQ(service.exchangeCount("DLPeriod"), 1u);
    EXPECT_EQ(list->getTableViewDataCount(), 1);
    EXPECT_EQ(rules.periods(kDevice).size(), 1u);
    settle();
}

// A period added while a deletion is still on its way (a slow service):
// the addition sends the list whole, but never the periods being deleted,
// so the deletion the parent made first stands once both have answered. A
// deletion the service refused leaves its periods listed, and the next
// addition sends them again. A case per deletion (one period, all) and
// answer.
namespace {
struct DeletionAnswered {
    const char* name;
    bool all;      // delete all, else the first period alone
    bool refused;  // the service refuses the deletion
};

void PrintTo(const DeletionAnswered& c, std::ostream* out) { *out << c.name; }

class PeriodAddedWhileDeleting : public TimeTab, public ::testing::WithParamInterface<DeletionAnswered> {};
}  // namespace

TEST_P(PeriodAddedWhileDeleting, TheAdditionNeverBringsTheDeletedPeriodsBack)
{
    const DeletionAnswered& c = GetParam();
    const std::string mondays = "<List><STTM>08:00</STTM><EDTM>11:40</EDTM><Week>1,3</Week><Type>0</Type></List>";
    const std::string saturdays = "<List><STTM>19:00</STTM><EDTM>20:00</EDTM><Week>6</Week><Type>0</Type></List>";
    const std::string fridays = "<List><STTM>10:00</STTM><EDTM>11:00</EDTM><Week>5</Week><Type>0</Type></List>";
    rules.setPeriods(kDevice, {{"1,3", "08:00", "11:40", "0", "", "0"}, {"6", "19:00", "20:00", "0", "", "0"}});
    ASSERT_TRUE(showPeriodList());
    auto* list = periodList();
    ASSERT_EQ(list->getTableViewDataCount(), 2);
    snapshotEditor = false;
    auto starts = [](const auto& periods) {
        std::string out;
        for (const auto& p : periods) out += p.sttm + " ";
        return out;
    };
    auto listed = [&] {
        std::string out;
        for (const auto& row : list->rows()) out += row->titleStr().str() + " ";
        return out;
    };

    rules.refuse("DLPeriod", c.refused);
    service.hold("DLPeriod");
    if (c.all) {
        UIToolbar* bar = driver->find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(list); });
        ASSERT_TRUE(tapItem(bar->items()[4]));
    } else {
        ASSERT_TRUE(driver->deleteRow(list->table(), NSIndexPath::indexPathForRow(0, 0)));
    }
    ASSERT_TRUE(service.waitForHeld("DLPeriod"));
    addPeriod(10 * 3600, 11 * 3600, {4}, [&] { return !sent("ADPeriod").empty(); });
    ASSERT_EQ(sent("ADPeriod").size(), 1u);
    const std::string added = body(sent("ADPeriod")[0]);
    EXPECT_EQ(added.find(mondays), std::string::npos) << added;
    EXPECT_EQ(added.find(saturdays) == std::string::npos, c.all) << added;
    EXPECT_NE(added.find(fridays), std::string::npos) << added;

    service.release("DLPeriod");
    answered();
    const char* const kept = c.refused ? "08:00 19:00 10:00 " : c.all ? "10:00 " : "19:00 10:00 ";
    EXPECT_EQ(starts(rules.periods(kDevice)), kept);
    EXPECT_EQ(listed(), kept);
    settle();

    // The next addition sends what the list shows, a period whose deletion
    // was refused among them.
    addPeriod(15 * 3600, 16 * 3600, {6});
    ASSERT_EQ(sent("ADPeriod").size(), 2u);
    EXPECT_EQ(body(sent("ADPeriod")[1]).find(mondays) != std::string::npos, c.refused) << body(sent("ADPeriod")[1]);
    settle();
}

INSTANTIATE_TEST_SUITE_P(TimeTab, PeriodAddedWhileDeleting,
                         ::testing::Values(DeletionAnswered{"OneTaken", false, false}, DeletionAnswered{"OneRefused", false, true},
                                           DeletionAnswered{"AllTaken", true, false}, DeletionAnswered{"AllRefused", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeTab, ThePeriodSwitchShowsAndChangesTheChosenPCsOwnRule)
{
    const char* const kStudy = "PC-STUDY-02";
    rules.setConfig(kDevice, {"2", "4", "90", "0", ""});
    showTab();
    ASSERT_TRUE(waitForGrid());
    auto list = [&] { return dynamic_cast<TimeHighSetting*>(tab->view()->viewWithTag(TimeSetViewController::kPeriodTag)); };
    // The periods page reached from another page, each of which reads the
    // time configuration as well (the allowance page stores its rule).
    auto showPeriods = [&](NSInteger from) {
        for (NSInteger segment : {from, NSInteger(2)}) {
            const size_t loads = sent("RQTimeConfig").size();
            EXPECT_TRUE(tapSegment(seg(), segment));
            EXPECT_TRUE(waitFor("RQTimeConfig", loads + 1)) << "segment " << segment;
            applyReplies();
            settle();
        }
    };
    showPeriods(1);
    ASSERT_NE(list(), nullptr);
    EXPECT_TRUE(list()->switchBtn()->on()) << "allowance and periods";

    NSUserDefaults::standardUserDefaults()->setObject(PlistValue(NSString(kStudy)), "DeviceId");  // as the chooser does
    showPeriods(0);
    EXPECT_FALSE(list()->switchBtn()->on()) << "the second PC has no rule";
    ASSERT_TRUE(driver->tap(list()->switchBtn()));
    ASSERT_TRUE(waitFor("UDTimeConfig"));
    settle();
    EXPECT_NE(body(sent("UDTimeConfig")[0]).find("<BID>PC-STUDY-02</BID><TimeType>2</TimeType>"), std::string::npos);
    EXPECT_EQ(rules.config(kStudy).timeType, "2");
    EXPECT_EQ(rules.config(kDevice).timeType, "4");

    NSUserDefaults::standardUserDefaults()->setObject(PlistValue(NSString(kDevice)), "DeviceId");
    showPeriods(0);
    EXPECT_TRUE(list()->switchBtn()->on());
    ASSERT_TRUE(driver->tap(list()->switchBtn()));
    ASSERT_TRUE(waitFor("UDTimeConfig", 2));
    settle();
    EXPECT_EQ(rules.config(kDevice).timeType, "0") << "the allowance stays, the periods go";
    EXPECT_EQ(rules.config(kStudy).timeType, "2");
}

// Two PCs with different settings, chosen in turn: every page of the tab
// shows the chosen PC's own.
TEST_F(TimeTab, EveryPageShowsTheChosenPCsOwnSettingsWhenPCsAreSwitched)
{
    struct PC {
        const char* id;
        int forbiddenHour;        // on Monday
        const char* cmdType;      // protect mode
        const char* timeType;
        int allowance;            // minutes
        size_t periods;
    };
    const PC pcs[] = {{kDevice, 8, "1", "4", 90, 1}, {"PC-STUDY-02", 10, "0", "-1", 30, 0}};
    for (const PC& pc : pcs) {
        rules.setGamePeriod(pc.id, weekWith({{24 + pc.forbiddenHour, "0000"}}));
        rules.setConfig(pc.id, {pc.cmdType, pc.timeType, std::to_string(pc.allowance), "0", ""});
        if (pc.periods) rules.setPeriods(pc.id, {{"1,2,3,4,5", "08:00", "16:00", "0", "", "0"}});
    }
    showTab();
    ASSERT_TRUE(waitForGrid());
    auto show = [&](NSInteger segment) {
        const size_t loads = sent("RQTimeConfig").size();
        EXPECT_TRUE(tapSegment(seg(), segment));
        EXPECT_TRUE(waitFor("RQTimeConfig", loads + 1));
        applyReplies();
        settle();
    };
    for (const PC& pc : {pcs[1], pcs[0], pcs[1]}) {
        SCOPED_TRACE(pc.id);
        NSUserDefaults::standardUserDefaults()->setObject(PlistValue(NSString(pc.id)), "DeviceId");  // as the chooser does
        show(1);
        auto* allowance = dynamic_cast<SwTimeLenSetting*>(tab->view()->viewWithTag(TimeSetViewController::kAllowanceTag));
        ASSERT_NE(allowance, nullptr);
        EXPECT_EQ(allowance->selectedAllowance(), pc.allowance);
        show(0);
        for (int h : {8, 10}) EXPECT_EQ(grid()->hourCell(h)->stat(), h == pc.forbiddenHour ? 15u : 0u) << h;
        EXPECT_EQ(grid()->btnScr->selected(), NSString(pc.cmdType).intValue() > 0);
        EXPECT_EQ(grid()->btnNet->selected(), NSString(pc.cmdType).intValue() % 2 == 0);
        show(2);
        auto* list = dynamic_cast<TimeHighSetting*>(tab->view()->viewWithTag(TimeSetViewController::kPeriodTag));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(static_cast<size_t>(list->getTableViewDataCount()), pc.periods);
        EXPECT_EQ(list->switchBtn()->on(), NSString(pc.timeType) == "4");
    }
}

TEST_F(TimeTab, ARefusedPeriodSwitchGoesBackAndTheNextTapAsksForWhatItShows)
{
    showTab();
    ASSERT_TRUE(waitForGrid());
    ASSERT_TRUE(tapSegment(seg(), 2));
    answered();
    ASSERT_TRUE(waitFor("RQTimeConfig", 2));
    applyReplies();
    settle();
    auto* list = dynamic_cast<TimeHighSetting*>(tab->view()->viewWithTag(TimeSetViewController::kPeriodTag));
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->switchBtn()->on());

    rules.refuse("UDTimeConfig");
    ASSERT_TRUE(driver->tap(list->switchBtn()));
    ASSERT_TRUE(driver->pumpUntil([&] { return hudText(list) == L("serviceBackMessage_failed"); }));
    settle();
    EXPECT_FALSE(list->switchBtn()->on()) << "the rule stayed off at the service";

    rules.refuse("UDTimeConfig", false);
    ASSERT_TRUE(driver->tap(list->switchBtn()));
    ASSERT_TRUE(driver->pumpUntil([&] { return hudText(list) == L("serviceBackMessage_ok"); }));
    settle();
    EXPECT_TRUE(list->switchBtn()->on());
    EXPECT_EQ(rules.config(kDevice).timeType, "2");
}

// The protect mode changed on its own screen while the grid stays on the
// stack: a week saved on the grid afterwards keeps the new mode.
TEST_F(TimeTab, AWeekSavedAfterTheProtectModeChangedElsewhereKeepsTheNewMode)
{
    rules.setConfig(kDevice, {"1", "-1", "0", "0", ""});  // lock the screen
    showTab();
    ASSERT_TRUE(waitForGrid());
    EXPECT_FALSE(grid()->btnNet->selected());

    turnTheNetworkSwitchOnTheProtectScreen(1);
    ASSERT_EQ(rules.config(kDevice).cmdType, "2");
    EXPECT_TRUE(grid()->btnNet->selected());

    ASSERT_TRUE(driver->tap(grid()->hourCell(20)->btn()));
    UIToolbar* bar = driver->find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(grid()->view().get()); });
    ASSERT_TRUE(tapItem(bar->items().back()));
    ASSERT_TRUE(waitFor("UDTimeConfig", 2));
    settle();
    EXPECT_NE(body(sent("UDTimeConfig")[1]).find("<CmdType>2</CmdType>"), std::string::npos);
    EXPECT_EQ(rules.config(kDevice).cmdType, "2");
}

// The mode chosen and saved on the grid, then changed on the protect mode
// screen: the grid shown again shows the mode the service keeps now.
TEST_F(TimeTab, TheGridShownAgainShowsTheProtectModeSavedElsewhereAfterItsOwnSave)
{
    rules.setConfig(kDevice, {"1", "-1", "0", "0", ""});  // lock the screen
    showTab();
    ASSERT_TRUE(waitForGrid());
    ASSERT_FALSE(grid()->btnNet->selected());
    ASSERT_TRUE(driver->tap(grid()->btnNet.get()));
    UIToolbar* bar = driver->find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(grid()->view().get()); });
    ASSERT_TRUE(tapItem(bar->items().back()));
    ASSERT_TRUE(waitFor("UDTimeConfig"));
    applyReplies();
    settle();
    ASSERT_EQ(rules.config(kDevice).cmdType, "2");

    turnTheNetworkSwitchOnTheProtectScreen(2);
    ASSERT_EQ(rules.config(kDevice).cmdType, "1");
    EXPECT_FALSE(grid()->btnNet->selected()) << "the grid shows the network no longer cut";
    EXPECT_TRUE(grid()->btnScr->selected());
}

// A memory warning while the week chooser is up releases the period editor
// under it: Back shows the times and days chosen, the end row still chosen,
// and the period goes out with them.
TEST_F(TimeTab, ThePeriodEditorReleasedUnderTheWeekChooserComesBackAsItWas)
{
    showTab();
    ASSERT_TRUE(waitForGrid());
    ASSERT_TRUE(tapSegment(seg(), 2));
    answered();
    auto* list = dynamic_cast<TimeHighSetting*>(tab->view()->viewWithTag(TimeSetViewController::kPeriodTag));
    ASSERT_NE(list, nullptr);
    UIToolbar* bar = driver->find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(list); });
    ASSERT_TRUE(tapItem(bar->items()[3]));
    auto editor = std::dynamic_pointer_cast<AddTimeViewCtrl>(nav->topViewController());
    ASSERT_NE(editor, nullptr);
    auto* picker = dynamic_cast<UIDatePicker*>(editor->view()->viewWithTag(AddTimeViewCtrl::kPickerTag));
    picker->pick(8 * 3600);
    ASSERT_TRUE(driver->tap(editor->view()->viewWithTag(AddTimeViewCtrl::kEndRowTag)));
    picker->pick(11 * 3600 + 40 * 60);
    ASSERT_TRUE(driver->tap(driver->find<UIButton>([&](UIButton& b) {
        return b.isDescendantOfView(editor->view().get()) && b.frame().origin.y == 20;
    })));
    auto chooser = std::dynamic_pointer_cast<addTimeHourSet>(nav->topViewController());
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(driver->tap(chooser->view()->viewWithTag(addTimeHourSet::kRowTag + 2)));

    UIApplication::sharedApplication().receiveMemoryWarning();
    ASSERT_FALSE(editor->isViewLoaded());
    ASSERT_TRUE(tapItem(chooser->navigationItem()->leftBarButtonItem));
    auto text = [&](NSInteger tag) { return dynamic_cast<UILabel*>(editor->view()->viewWithTag(tag))->text(); };
    EXPECT_EQ(text(AddTimeViewCtrl::kStartTag), NSString("08:00"));
    EXPECT_EQ(text(AddTimeViewCtrl::kEndTag), NSString("11:40"));
    EXPECT_EQ(text(AddTimeViewCtrl::kWeekTag), AddTimeViewCtrl::getDateStrByIndex(3));
    EXPECT_TRUE(dynamic_cast<UIButton*>(editor->view()->viewWithTag(AddTimeViewCtrl::kEndRowTag))->selected());
    ASSERT_TRUE(tapItem(editor->navigationItem()->rightBarButtonItem));
    answered();
    settle();
    ASSERT_EQ(sent("ADPeriod").size(), 1u);
    EXPECT_NE(body(sent("ADPeriod")[0]).find("<STTM>08:00</STTM><EDTM>11:40</EDTM><Week>3</Week>"), std::string::npos)
        << body(sent("ADPeriod")[0]);
}

TEST_F(TimeTab, EditorRefusesPeriodsWithoutDaysOrWithoutLength)
{
    showTab();
    ASSERT_TRUE(waitForGrid());
    auto editor = AddTimeViewCtrl::init();
    nav->pushViewController(editor, false);
    auto done = [&] { return tapItem(editor->navigationItem()->rightBarButtonItem); };
    auto alertText = [&] {
        auto* alert = dynamic_cast<UIAlertView*>(driver->visibleAlert());
        NSString text = alert ? alert->message : NSString();
        driver->pressAlertButton(0);
        return text;
    };
    ASSERT_TRUE(done());
    EXPECT_EQ(alertText(), L("addtimeviewctrl_selectyourtime"));

    // Days chosen, then a second choice with none: refused as well.
    ASSERT_TRUE(driver->tapAt(editor->view()->convertPoint(CGPointMake(160, 35), nullptr)));  // the weekday row
    auto chooser = std::dynamic_pointer_cast<addTimeHourSet>(nav->topViewController());
    ASSERT_TRUE(driver->tap(chooser->view()->viewWithTag(addTimeHourSet::kRowTag + 2)));
    ASSERT_TRUE(driver->tap(chooser->view()->viewWithTag(addTimeHourSet::kRowTag + 0)));
    ASSERT_TRUE(driver->tap(chooser->view()->viewWithTag(addTimeHourSet::kRowTag + 6)));
    ASSERT_TRUE(tapItem(chooser->navigationItem()->leftBarButtonItem));
    EXPECT_EQ(editor->getCurDataStruct()->detailStr(), NSString("1,3,7"));
    ASSERT_TRUE(done());
    EXPECT_EQ(alertText(), L("addtimeviewctrl_selecterr")) << "the picker never moved: 00:00 to 00:00";
    ASSERT_TRUE(driver->tapAt(editor->view()->convertPoint(CGPointMake(160, 35), nullptr)));  // the weekday row
    chooser = std::dynamic_pointer_cast<addTimeHourSet>(nav->topViewController());
    EXPECT_TRUE(chooser->view()->viewWithTag(addTimeHourSet::kTickTag)->hidden()) << "the chooser opens with no day ticked";
    ASSERT_TRUE(tapItem(chooser->navigationItem()->leftBarButtonItem));
    ASSERT_TRUE(done());
    EXPECT_EQ(alertText(), L("addtimeviewctrl_selectyourtime"));
    EXPECT_TRUE(sent("ADPeriod").empty());
}

namespace {

class SchoolGrid : public PCTimeFixture {};

}  // namespace

TEST_F(SchoolGrid, SchoolPeriodsLockTheirQuartersOnTheirDays)
{
    rules.setPeriods(kDevice, {{"1,9", "08:20", "11:40", "1", "school", "0"},
                               {"2", "08:20", "08:40", "1", "short", "0"},
                               {"3", "08:00", "12:00", "1", "school", "0"},
                               {"6", "08:00", "12:00", "1", "holiday", "1"},
                               {"1", "13:00", "14:00", "0", "homework", "0"}});
    auto grid = UIViewController::init<TimeLimitViewController>();
    grid->view();  // as the phone's screen does: loaded, then school mode
    grid->setShouldLoadSchool(true);
    auto gridNav = UINavigationController::initWithRootViewController(grid);
    driver->show(gridNav);
    ASSERT_TRUE(waitFor("RQTimeConfig") && settle());
    EXPECT_EQ(grid->getSchoolDataCount(), 4);

    auto locks = [&] {
        std::vector<unsigned> out;
        for (int h = 0; h < 24; ++h) out.push_back(grid->hourCell(h)->editableStat());
        return out;
    };
    auto expected = [](std::initializer_list<std::pair<int, unsigned>> hours) {
        std::vector<unsigned> out(24, 0);
        for (auto& [h, lock] : hours) out[h] = lock;
        return out;
    };
    EXPECT_EQ(locks(), expected({{8, 14}, {9, 15}, {10, 15}, {11, 7}})) << "Monday, today";
    struct Day { NSInteger segment; std::vector<unsigned> locks; } days[] = {
        {2, expected({{8, 6}})},                                     // a span inside one hour
        {3, expected({{8, 15}, {9, 15}, {10, 15}, {11, 15}})},      // ending at 12:00 leaves noon free
        {6, expected({})},                                           // a holiday
        {0, expected({})},                                           // no school on Sunday
    };
    for (const auto& d : days) {
        ASSERT_TRUE(tapSegment(grid->daySelected.get(), d.segment));
        EXPECT_EQ(locks(), d.locks) << d.segment;
    }
    // A locked hour takes no tap; a partly locked one keeps its locked quarters.
    ASSERT_TRUE(tapSegment(grid->daySelected.get(), 1));
    driver->tap(grid->hourCell(9)->btn());
    EXPECT_EQ(grid->hourCell(9)->stat(), 0u);
    ASSERT_TRUE(driver->tap(grid->hourCell(11)->btn()));
    EXPECT_EQ(grid->hourCell(11)->stat(), 8u) << "only the free last quarter changes";
    gridNav.reset();
}

// On the hour page the navigation bar carries the sync switch and the
// choice of the second grid: turned on with the web sites' grid chosen, a
// save sends the week there as well; the switch stays on for the next visit.
TEST_F(TimeTab, TheSyncControlsInTheBarSendASavedWeekToTheWebGridToo)
{
    showTab();
    ASSERT_TRUE(waitForGrid());
    auto* g = grid();
    ASSERT_TRUE(g->syncControls->isDescendantOfView(nav->navigationBar()));
    EXPECT_EQ(g->sync->titleForSegmentAtIndex(0), L("LimitViewctrl_softforbidden"));
    EXPECT_EQ(g->sync->titleForSegmentAtIndex(1), L("LimitViewctrl_webforbidden"));
    EXPECT_FALSE(g->syncWebAndSoft->on());
    ASSERT_TRUE(driver->tap(g->syncWebAndSoft.get()));
    EXPECT_TRUE(Constant::isSyncTimeAndSoftTimeSetting());
    ASSERT_TRUE(tapSegment(g->sync.get(), 1));  // the week is read again
    ASSERT_TRUE(waitFor("RQGamePeriod", 2) && waitForGrid(2));
    driver->advanceClock(5);
    EXPECT_EQ(lintFindings(driver->window()), std::vector<std::string>{});
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/time-tab-sync"));

    ASSERT_TRUE(driver->tap(g->hourCell(22)->btn()));
    UIToolbar* bar = driver->find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(g->view().get()); });
    ASSERT_TRUE(tapItem(bar->items().back()));
    ASSERT_TRUE(waitFor("UDUrlPeriod") && waitFor("UDTimeConfig"));
    settle();
    const std::string week = weekWith({{24 + 22, "0000"}});
    EXPECT_NE(sent("UDUrlPeriod")[0].message.find("<UrlPeriod>" + week + "</UrlPeriod>"), std::string::npos);
    EXPECT_EQ(rules.urlPeriod(sent("UDUrlPeriod")[0].sender), week);
    EXPECT_EQ(rules.gamePeriod(kDevice), week);

    // Another page and back: a new grid, the switch still on, the week as saved.
    ASSERT_TRUE(tapSegment(seg(), 1));
    EXPECT_EQ(tab->navigationItem()->titleView, nullptr);
    ASSERT_TRUE(tapSegment(seg(), 0));
    ASSERT_TRUE(waitForGrid(4));
    EXPECT_TRUE(grid()->syncWebAndSoft->on());
    EXPECT_TRUE(grid()->syncControls->isDescendantOfView(nav->navigationBar()));
    EXPECT_EQ(grid()->hourCell(22)->stat(), 15u);
}

// Delete all sends every row the list shows, the school's periods too, in one
// deletion, as the list's delete-all always did: the service decides which
// periods it lets go, and the list shows what it kept. Only a swipe spares a
// school period. A refused delete-all keeps every row.
TEST_F(TimeTab, DeleteAllSendsTheSchoolsPeriodsTooAndARefusalKeepsEveryRow)
{
    rules.setPeriods(kDevice, {{"1,2,3,4,5", "08:00", "16:00", "1", "school", "0"}, {"6", "09:00", "10:00", "0", "", "0"}});
    showTab();
    ASSERT_TRUE(waitForGrid());
    ASSERT_TRUE(tapSegment(seg(), 2));
    answered();
    auto* list = periodList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getTableViewDataCount(), 2);
    UIToolbar* bar = driver->find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(list); });
    ASSERT_NE(bar, nullptr);

    rules.refuse("DLPeriod");
    ASSERT_TRUE(tapItem(bar->items()[4]));  // delete all
    answered();
    ASSERT_EQ(sent("DLPeriod").size(), 1u);
    EXPECT_EQ(list->getTableViewDataCount(), 2);
    EXPECT_EQ(hudText(list), L("serviceBackMessage_failed"));
    EXPECT_EQ(rules.periods(kDevice).size(), 2u);
    settle();

    rules.refuse("DLPeriod", false);
    ASSERT_TRUE(tapItem(bar->items()[4]));
    answered();
    ASSERT_EQ(sent("DLPeriod").size(), 2u);
    const std::string deleted = body(sent("DLPeriod")[1]);
    EXPECT_NE(deleted.find("<List><STTM>08:00</STTM><EDTM>16:00</EDTM><Week>1,2,3,4,5</Week><Type>1</Type></List>"
                           "<List><STTM>09:00</STTM><EDTM>10:00</EDTM><Week>6</Week><Type>0</Type></List>"),
              std::string::npos)
        << deleted;
    EXPECT_TRUE(rules.periods(kDevice).empty());
    EXPECT_EQ(list->getTableViewDataCount(), 0);
    EXPECT_FALSE(list->isTableViewEdit());
    settle();
}

TEST_F(TimeTab, ValuesFromTheServiceGoBackEscapedAndUnchanged)
{
    rules.setPeriods(kDevice, {{"1&2", "08:00", "<9>", "0", "", "0"}});
    showTab();
    ASSERT_TRUE(waitForGrid());
    ASSERT_TRUE(tapSegment(seg(), 2));
    answered();
    auto* list = dynamic_cast<TimeHighSetting*>(tab->view()->viewWithTag(TimeSetViewController::kPeriodTag));
    ASSERT_EQ(list->getTableViewDataCount(), 1);
    EXPECT_EQ(list->rows()[0]->detailStr(), NSString("1&2"));
    UIToolbar* bar = driver->find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(list); });
    ASSERT_TRUE(tapItem(bar->items()[4]));  // delete all
    answered();
    ASSERT_EQ(sent("DLPeriod").size(), 1u);
    EXPECT_NE(body(sent("DLPeriod")[0]).find("<EDTM>&lt;9&gt;</EDTM><Week>1&amp;2</Week>"), std::string::npos);
    EXPECT_TRUE(rules.periods(kDevice).empty()) << "the service recognised the period it sent";
    EXPECT_EQ(list->getTableViewDataCount(), 0);
    EXPECT_FALSE(list->isTableViewEdit());
    settle();
}

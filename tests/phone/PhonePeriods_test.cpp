// The phone's time tab: the school side lists the school periods in seven
// weekday sections and tells the school protect mode.

#include <condition_variable>
#include <mutex>

#include "app/TimeLimitViewController.h"
#include "phone/SwTimeHighSettingController.h"
#include "ui/ProgressHUD.h"
#include "tests/phone/PhoneFixture.h"
#include "tools/service-double/TimeRules.h"

using namespace phonetest;

namespace {

class PhonePeriodsTest : public PhoneTest {
protected:
    explicit PhonePeriodsTest(bool realTexts = false) : PhoneTest(realTexts) {}

    // The school side of a school-managed phone's time tab.
    SwTimeHighSettingController* openSchoolSide()
    {
        // The device list tells the phone's manager type when it is chosen.
        std::string devices = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser");
        const std::string home = "<BID>13900139000</BID><Nick>Tom's phone</Nick><IsOnline>1</IsOnline><TaoCan>A</TaoCan>"
                                 "<EquipType>Phone</EquipType><ManageType>Home";
        const size_t at = devices.find(home);
        if (at == std::string::npos) return nullptr;
        devices.replace(at + home.size() - 4, 4, "School");
        service.reply("RQManageUser", servicedouble::fillDates(devices));
        if (!openPhone()) return nullptr;
        auto* tab = openTab<SwTimeHighSettingController>();
        if (!tab) return nullptr;
        EXPECT_FALSE(tab->seg->hidden());
        EXPECT_TRUE(driver.tapSegment(tab->seg.get(), 1));
        settle();
        settle();  // the protect mode is asked a moment after the periods
        return tab;
    }
    // A period added from the shown toolbar as the parent does, then the
    // screen settled.
    void addPeriod(SwTimeHighSettingController* tab, double start, double end, std::vector<int> days)
    {
        ASSERT_FALSE(tab->toolBar->hidden());
        addPeriodAndReturn(tab, start, end, std::move(days));
        settle();
    }
    // A loading HUD still shows on the screen.
    bool hudShown(SwTimeHighSettingController* tab) const
    {
        return driver.find<ProgressHUD>([&](ProgressHUD& h) { return h.isDescendantOfView(tab->view().get()) && h.alpha() > 0.05; }) != nullptr;
    }
    // The last reply of a TYPE: what the double held when it was asked.
    std::string lastReply(const std::string& type) const
    {
        std::string out;
        for (const auto& e : service.exchanges())
            if (e.type == type) out = e.reply;
        return out;
    }
    std::vector<NSInteger> rowsPerDay(SwTimeHighSettingController* tab) const
    {
        std::vector<NSInteger> out;
        for (const auto& s : tab->sections()) out.push_back(s->contentNumberOfRow());
        return out;
    }
};

TEST_F(PhonePeriodsTest, TheSchoolSideShowsSevenDaysOfSchoolPeriodsAndTheProtectMode)
{
    SwTimeHighSettingController* tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->navigationItem()->title, NSString("timehightctrl_highsetting"));
    // The demo's one school period, Monday to Friday; its home periods stay out.
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(tab->sections()[0]->title(), NSString("timehightctrl_monday"));
    EXPECT_EQ(tab->sections()[6]->title(), NSString("timehightctrl_sunday"));
    EXPECT_EQ(tab->tableView()->numberOfSections(), 7);
    EXPECT_EQ(tab->lblSchoolTitle->text(),
              NSString("timehightctrl_nowschoolprotectmodetimehightctrl_closenet+timehightctrl_lockscreen"));

    // Two refreshes on top of each other still give seven days.
    ASSERT_TRUE(driver.tapBarButtonItem(tab->navigationItem()->rightBarButtonItem.get()));
    ASSERT_TRUE(driver.tapBarButtonItem(tab->navigationItem()->rightBarButtonItem.get()));
    settle();
    EXPECT_EQ(tab->sections().size(), 7u);
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{1, 1, 1, 1, 1, 0, 0}));
}

// The side chosen and the days opened are the screen's own: left for a
// screen pushed over it while a memory warning releases its view, it comes
// back on the school side with Monday and Tuesday open and scrolled down as
// left, its periods and protect mode read again, as it was.
TEST_F(PhonePeriodsTest, TheSchoolSideComesBackAsItWasAfterAMemoryWarning)
{
    SwTimeHighSettingController* tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    for (NSInteger day : {0, 1}) {
        driver.layout();
        ASSERT_TRUE(driver.tap(tab->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, day)).get()));
        driver.advanceClock(1);
        ASSERT_TRUE(tab->sections()[day]->isOpen());
    }
    driver.drag(tab->tableView(), CGPointMake(0, -60));
    driver.advanceClock(1);
    const CGPoint scrolled = tab->tableView()->contentOffset();
    ASSERT_GT(scrolled.y, 0);
    driver.layout();
    const snapshot::Image before = snapshot::renderView(app()->tabBarController->view().get());
    UINavigationController* nav = tab->navigationController();
    nav->pushViewController(UIViewController::init(), false);
    settle();
    UIApplication::sharedApplication().receiveMemoryWarning();
    EXPECT_FALSE(tab->isViewLoaded());
    nav->popViewControllerAnimated(false);
    settle();
    settle();
    EXPECT_EQ(tab->seg->selectedSegmentIndex(), 1);
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{1, 1, 1, 1, 1, 0, 0}));
    EXPECT_TRUE(tab->sections()[0]->isOpen());
    EXPECT_TRUE(tab->sections()[1]->isOpen());
    EXPECT_EQ(tab->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(tab->tableView()->contentOffset(), scrolled);
    driver.layout();
    EXPECT_TRUE(snapshot::matches(before, snapshot::renderView(app()->tabBarController->view().get())));
}

TEST_F(PhonePeriodsTest, PeriodsGoUnderTheirDaysAndTheFirstPeriodMarksTheHoliday)
{
    service.reply("RQPeriod",
                  "<List><Week>1,3,5</Week><STTM>08:00</STTM><EDTM>12:00</EDTM><Type>1</Type><Remark>a</Remark><Holiday>(null)</Holiday></List>"
                  "<List><Week>1,3,5</Week><STTM>08:00</STTM><EDTM>12:00</EDTM><Type>1</Type><Remark>b</Remark><Holiday>1</Holiday></List>"
                  "<List><Week>1,2</Week><STTM>13:00</STTM><EDTM>15:00</EDTM><Type>1</Type><Remark></Remark><Holiday>1</Holiday></List>"
                  "<List><Week>9</Week><STTM>16:00</STTM><EDTM>17:00</EDTM><Type>1</Type><Remark></Remark><Holiday>0</Holiday></List>"
                  "<List><Week></Week><STTM>18:00</STTM><EDTM>19:00</EDTM><Type>1</Type><Remark></Remark><Holiday>0</Holiday></List>");
    service.reply("RQTimeConfig", "<CmdType1>3</CmdType1>");
    SwTimeHighSettingController* tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    // The second period differs only in its remark: one period.
    EXPECT_EQ(tab->getTableViewDataCount(), 4);
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{2, 1, 1, 0, 1, 0, 0}));
    EXPECT_EQ(tab->sections()[0]->holiday(), NSString(""));  // its first period says "(null)"
    EXPECT_EQ(tab->sections()[1]->holiday(), NSString("timehightctrl_holiday"));
    EXPECT_EQ(tab->lblSchoolTitle->text(), NSString("timehightctrl_allowoutsidetimeset"));
    EXPECT_TRUE(tab->getSubmissionStrByIndex(4).isNil());
    EXPECT_NE(tab->getSubmissionStrByIndex(0).str().find(std::string("<BID>") + kPhone + "</BID><List><STTM>08:00</STTM>"),
              std::string::npos);
}

TEST_F(PhonePeriodsTest, DeletingAllClearsTheDaysAndAnEmptyListHasNothingToDelete)
{
    SwTimeHighSettingController* tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    ASSERT_FALSE(tab->toolBar->hidden());
    ASSERT_TRUE(tapToolbarButton(tab, "timehightctrl_deleteall"));
    NSThread::joinDetachedThreads(10);
    driver.pumpUntil([&] { return hudSaying("serviceBackMessage_ok") != nullptr; }, 5);
    EXPECT_NE(lastMessage("DLPeriod").find("<Week>1,2,3,4,5</Week><Type>1</Type>"), std::string::npos);
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{0, 0, 0, 0, 0, 0, 0}));
    settle();
    ASSERT_TRUE(tapToolbarButton(tab, "timehightctrl_deleteall"));
    EXPECT_TRUE(hudSaying("timehightctrl_nodata"));
    EXPECT_EQ(exchangesOf("DLPeriod"), 1u);

    // Another tab and back: the service holds no school period either.
    ASSERT_NE(openTab<PhoneHomeViewCtrl>(), nullptr);
    ASSERT_EQ(openTab<SwTimeHighSettingController>(), tab);
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(lastReply("RQPeriod").find("<Type>1</Type>"), std::string::npos) << lastReply("RQPeriod");
}

// A period deleted from its row under a day: DLPeriod carries that period
// alone, and its rows go only once the service has deleted it.
TEST_F(PhonePeriodsTest, DeletingOnePeriodSendsItAloneAndItsRowsGoOnSuccess)
{
    service.reply("RQPeriod",
                  "<List><Week>1,2,3,4,5</Week><STTM>08:00</STTM><EDTM>12:00</EDTM><Type>1</Type><Remark></Remark><Holiday>0</Holiday></List>"
                  "<List><Week>1,2</Week><STTM>13:00</STTM><EDTM>15:00</EDTM><Type>1</Type><Remark></Remark><Holiday>0</Holiday></List>");
    SwTimeHighSettingController* tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{2, 2, 1, 1, 1, 0, 0}));
    UITableView* table = tab->tableView();
    EXPECT_TRUE(driver.tapRow(table, NSIndexPath::indexPathForRow(0, 1)));  // Tuesday opens
    ASSERT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_FALSE(driver.deleteRow(table, NSIndexPath::indexPathForRow(0, 1))) << "a day's title is no period";

    const std::string afternoon = "<List><STTM>13:00</STTM><EDTM>15:00</EDTM><Week>1,2</Week><Type>1</Type></List>";
    service.reply("DLPeriod", "<Code>1</Code><Desc>失败</Desc>");
    ASSERT_TRUE(driver.deleteRow(table, NSIndexPath::indexPathForRow(2, 1)));
    settle();
    const std::string sent = lastMessage("DLPeriod");
    EXPECT_NE(sent.find(std::string("<BID>") + kPhone + "</BID>" + afternoon + "</BODY>"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("08:00"), std::string::npos);
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{2, 2, 1, 1, 1, 0, 0}));

    service.reply("DLPeriod", "<Code>0</Code><Desc>成功</Desc>");
    ASSERT_TRUE(driver.deleteRow(table, NSIndexPath::indexPathForRow(2, 1)));
    NSThread::joinDetachedThreads(10);
    EXPECT_TRUE(driver.pumpUntil([&] { return hudSaying("serviceBackMessage_ok") != nullptr; }, 5));
    EXPECT_EQ(exchangesOf("DLPeriod"), 2u);
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{1, 1, 1, 1, 1, 0, 0}));
    ASSERT_EQ(tab->getTableViewDataCount(), 1);
    EXPECT_EQ(tab->periods()[0]->titleStr(), NSString("08:00"));

    // A period no longer there has nothing to delete.
    tab->deleteOneKey(1);
    EXPECT_TRUE(hudSaying("timehightctrl_nodata"));
    EXPECT_EQ(exchangesOf("DLPeriod"), 2u);
}

// A period added on the school side is a school period: it is sent as one,
// listed there when the screen comes back from the editor, and again when
// the parent comes back to the tab; the home periods stay as they were.
TEST_F(PhonePeriodsTest, APeriodAddedOnTheSchoolSideIsSentAndListedAsASchoolPeriod)
{
    SwTimeHighSettingController* tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{1, 1, 1, 1, 1, 0, 0}));
    const size_t reads = exchangesOf("RQPeriod");
    addPeriod(tab, 14 * 3600, 16 * 3600 + 30 * 60, {5});  // Saturday 14:00 to 16:30
    const std::string saturday = "<List><STTM>14:00</STTM><EDTM>16:30</EDTM><Week>6</Week><Type>1</Type></List>";
    EXPECT_NE(lastMessage("ADPeriod").find(saturday), std::string::npos) << lastMessage("ADPeriod");
    ASSERT_GT(exchangesOf("RQPeriod"), reads) << "the school side is read again when the editor has gone";
    EXPECT_EQ(screen<SwTimeHighSettingController>(), tab);
    // (That read races the addition on the service; the next one comes after it.)

    // Another tab and back: the school side reads what the service holds.
    ASSERT_NE(openTab<PhoneHomeViewCtrl>(), nullptr);
    ASSERT_EQ(openTab<SwTimeHighSettingController>(), tab);
    ASSERT_EQ(tab->seg->selectedSegmentIndex(), 1);
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{1, 1, 1, 1, 1, 1, 0}));
    const std::string held = lastReply("RQPeriod");
    EXPECT_NE(held.find("<Week>6</Week><STTM>14:00</STTM><EDTM>16:30</EDTM><Type>1</Type>"), std::string::npos) << held;
    EXPECT_EQ(held.find("<Week>6</Week><STTM>14:00</STTM><EDTM>16:30</EDTM><Type>0</Type>"), std::string::npos) << held;

    // Deleted from its row under Saturday, it is gone from the service and
    // stays gone when the parent comes back.
    EXPECT_TRUE(driver.tapRow(tab->tableView(), NSIndexPath::indexPathForRow(0, 5)));
    ASSERT_TRUE(driver.deleteRow(tab->tableView(), NSIndexPath::indexPathForRow(1, 5)));
    settle();
    EXPECT_NE(lastMessage("DLPeriod").find(saturday), std::string::npos) << lastMessage("DLPeriod");
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{1, 1, 1, 1, 1, 0, 0}));
    ASSERT_NE(openTab<PhoneHomeViewCtrl>(), nullptr);
    ASSERT_EQ(openTab<SwTimeHighSettingController>(), tab);
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(lastReply("RQPeriod").find("<STTM>14:00</STTM>"), std::string::npos);
}

// Refresh tapped twice, the first list still on its way when the second has
// come and the parent deletes a period from it: the first list, read before
// the deletion, must not bring the period back when it comes.
TEST_F(PhonePeriodsTest, APeriodDeletedWhileAnEarlierRefreshIsOnItsWayStaysDeleted)
{
    service.reply("RQPeriod",
                  "<List><Week>1,2,3,4,5</Week><STTM>08:00</STTM><EDTM>12:00</EDTM><Type>1</Type><Remark></Remark><Holiday>0</Holiday></List>"
                  "<List><Week>1,2</Week><STTM>13:00</STTM><EDTM>15:00</EDTM><Type>1</Type><Remark></Remark><Holiday>0</Holiday></List>");
    SwTimeHighSettingController* tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    auto refresh = [&] { return driver.tap(tab->navigationItem()->rightBarButtonItem->barView().get()); };
    service.hold("RQPeriod");
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(service.waitForHeld("RQPeriod"));
    ASSERT_TRUE(refresh());
    // (No settling while the first list is held: its worker is still out.)
    ASSERT_TRUE(driver.pumpUntil([&] { return tab->getTableViewDataCount() == 2; }, 10));
    driver.advanceClock(3.5);
    EXPECT_TRUE(driver.tapRow(tab->tableView(), NSIndexPath::indexPathForRow(0, 1)));  // Tuesday opens
    ASSERT_TRUE(driver.deleteRow(tab->tableView(), NSIndexPath::indexPathForRow(2, 1)));  // 13:00 to 15:00
    ASSERT_TRUE(driver.pumpUntil([&] { return tab->getTableViewDataCount() == 1; }, 10));
    driver.advanceClock(3.5);

    const size_t reads = exchangesOf("RQPeriod");
    service.release("RQPeriod");
    settle();
    EXPECT_EQ(exchangesOf("RQPeriod"), reads);
    ASSERT_EQ(tab->getTableViewDataCount(), 1);
    EXPECT_EQ(tab->periods()[0]->titleStr(), NSString("08:00"));
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{1, 1, 1, 1, 1, 0, 0}));
}

// The list is read again when the editor goes while the addition is still
// on its way to the service: the period is listed once the service has it.
TEST_F(PhonePeriodsTest, APeriodAddedIsListedWhenTheReadOnReturnOvertookTheAddition)
{
    SwTimeHighSettingController* tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    std::mutex m;
    std::condition_variable cv;
    bool letAdd = false;
    auto add = service.script("ADPeriod");
    ASSERT_TRUE(add);
    service.on("ADPeriod", [&, add](const servicedouble::Exchange& e) {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return letAdd; });
        return add(e);
    });
    const size_t reads = exchangesOf("RQPeriod");
    // The editor's Done: the addition waits at the service, the read on
    // return is answered without the new period.
    addPeriodAndReturn(tab, 14 * 3600, 16 * 3600 + 30 * 60, {5});
    // The read on return has been applied: the local row of the addition is gone.
    ASSERT_TRUE(driver.pumpUntil([&] {
        return exchangesOf("RQPeriod") > reads && tab->getTableViewDataCount() == 1 && tab->sections().size() == 7;
    }, 10));
    EXPECT_EQ(rowsPerDay(tab)[5], 0);
    {
        std::lock_guard lock(m);
        letAdd = true;
    }
    cv.notify_all();
    settle();
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{1, 1, 1, 1, 1, 1, 0}));
    EXPECT_FALSE(hudShown(tab));
}

// A school period added while a deletion is still on its way (a slow
// service): the addition sends the list whole, but never the periods being
// deleted, so the deletion the parent made first stands once both have
// answered, also in the list read when the editor went. A deletion the
// service refused leaves its periods listed, and the next addition sends
// them again. A case per deletion (one period, all) and answer.
namespace {
struct DeletionAnswered {
    const char* name;
    bool all;      // delete all, else the afternoon period alone
    bool refused;  // the service refuses the deletion
};

void PrintTo(const DeletionAnswered& c, std::ostream* out) { *out << c.name; }

class SchoolPeriodAddedWhileDeleting : public PhonePeriodsTest, public ::testing::WithParamInterface<DeletionAnswered> {
protected:
    servicedouble::TimeRules rules;
};
}  // namespace

TEST_P(SchoolPeriodAddedWhileDeleting, TheAdditionNeverBringsTheDeletedPeriodsBack)
{
    const DeletionAnswered& c = GetParam();
    const std::string mornings = "<List><STTM>08:00</STTM><EDTM>12:00</EDTM><Week>1,2,3,4,5</Week><Type>1</Type></List>";
    const std::string afternoons = "<List><STTM>13:00</STTM><EDTM>15:00</EDTM><Week>1,2</Week><Type>1</Type></List>";
    const std::string saturdays = "<List><STTM>14:00</STTM><EDTM>16:30</EDTM><Week>6</Week><Type>1</Type></List>";
    rules.serve(service);
    records.serve(service);  // the phone's own records over the time rules' commands
    rules.setPeriods(kPhone, {{"1,2,3,4,5", "08:00", "12:00", "1", "", "0"}, {"1,2", "13:00", "15:00", "1", "", "0"}});
    SwTimeHighSettingController* tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{2, 2, 1, 1, 1, 0, 0}));
    auto starts = [&] {
        std::string out;
        for (const auto& p : rules.periods(kPhone)) out += p.sttm + " ";
        return out;
    };

    rules.refuse("DLPeriod", c.refused);
    service.hold("DLPeriod");
    if (c.all) {
        ASSERT_TRUE(driver.tap(tab->toolBar->items()[2]->barView().get()));
    } else {
        EXPECT_TRUE(driver.tapRow(tab->tableView(), NSIndexPath::indexPathForRow(0, 1)));  // Tuesday opens
        ASSERT_TRUE(driver.deleteRow(tab->tableView(), NSIndexPath::indexPathForRow(2, 1)));  // 13:00 to 15:00
    }
    ASSERT_TRUE(service.waitForHeld("DLPeriod"));
    // (No settling while the deletion is held: its worker is still out.)
    addPeriodAndReturn(tab, 14 * 3600, 16 * 3600 + 30 * 60, {5});
    ASSERT_TRUE(driver.pumpUntil([&] { return exchangesOf("ADPeriod") == 1; }, 10));
    const std::string added = lastMessage("ADPeriod");
    EXPECT_EQ(added.find(afternoons), std::string::npos) << added;
    EXPECT_EQ(added.find(mornings) == std::string::npos, c.all) << added;
    EXPECT_NE(added.find(saturdays), std::string::npos) << added;

    service.release("DLPeriod");
    settle();
    EXPECT_EQ(starts(), c.refused ? "08:00 13:00 14:00 " : c.all ? "14:00 " : "08:00 14:00 ");
    EXPECT_EQ(rowsPerDay(tab), c.refused ? (std::vector<NSInteger>{2, 2, 1, 1, 1, 1, 0})
                               : c.all   ? (std::vector<NSInteger>{0, 0, 0, 0, 0, 1, 0})
                                         : (std::vector<NSInteger>{1, 1, 1, 1, 1, 1, 0}));

    // The next addition sends what the list shows, a period whose deletion
    // was refused among them.
    addPeriod(tab, 9 * 3600, 10 * 3600, {6});
    ASSERT_EQ(exchangesOf("ADPeriod"), 2u);
    EXPECT_EQ(lastMessage("ADPeriod").find(afternoons) != std::string::npos, c.refused) << lastMessage("ADPeriod");
}

INSTANTIATE_TEST_SUITE_P(PhonePeriods, SchoolPeriodAddedWhileDeleting,
                         ::testing::Values(DeletionAnswered{"OneTaken", false, false}, DeletionAnswered{"OneRefused", false, true},
                                           DeletionAnswered{"AllTaken", true, false}, DeletionAnswered{"AllRefused", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Periods put the table into editing mode; a finger on a day's title row
// still opens its section and closes it again.
TEST_F(PhonePeriodsTest, ADaysTitleRowOpensAndClosesItInEditingMode)
{
    SwTimeHighSettingController* tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->isTableViewEdit());
    UITableView* table = tab->tableView();
    ASSERT_FALSE(tab->sections()[0]->isOpen());
    auto tapTitle = [&] {
        driver.layout();
        auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(driver.tap(cell.get()));
        driver.advanceClock(1);
    };
    tapTitle();
    EXPECT_TRUE(tab->sections()[0]->isOpen());
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    tapTitle();
    EXPECT_FALSE(tab->sections()[0]->isOpen());
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
}

TEST_F(PhonePeriodsTest, AHomeManagedPhoneShowsTheHourGridWithoutTheChoice)
{
    ASSERT_NE(openPhone(), nullptr);
    auto* tab = openTab<SwTimeHighSettingController>();
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->seg->hidden());
    EXPECT_FALSE(tab->lblHomeTitle->hidden());
    EXPECT_EQ(tab->navigationItem()->title, NSString("timehightctrl_timesetting"));
    UIView* grid = tab->setHomeView->viewWithTag(SwTimeHighSettingController::kTimeLimitTag);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(tab->setSchoolView->superview(), nullptr);

    // The grid loads the phone's week and puts its loading message away...
    EXPECT_EQ(exchangesOf("RQGamePeriod"), 1u);
    EXPECT_EQ(driver.findView([&](UIView& v) { return dynamic_cast<ProgressHUD*>(&v) && v.isDescendantOfView(grid); }), nullptr);
    // ...and a tap on an hour changes it.
    auto* hour = dynamic_cast<CustomButton*>(grid->viewWithTag(TimeLimitViewController::kFirstHourTag + 10));
    ASSERT_NE(hour, nullptr);
    const unsigned before = hour->stat();
    ASSERT_TRUE(driver.tap(hour));
    EXPECT_NE(hour->stat(), before);
}

// The home side's hour grid saves the phone's week: an hour forbidden and
// saved is forbidden on the service and when the parent comes back to the tab.
TEST_F(PhonePeriodsTest, AnHourForbiddenOnTheHomeSideIsSavedAndShownOnReturn)
{
    ASSERT_NE(openPhone(), nullptr);
    auto* tab = openTab<SwTimeHighSettingController>();
    ASSERT_NE(tab, nullptr);
    auto grid = [&] { return tab->setHomeView->viewWithTag(SwTimeHighSettingController::kTimeLimitTag); };
    auto hour = [&](int h) { return dynamic_cast<CustomButton*>(grid()->viewWithTag(TimeLimitViewController::kFirstHourTag + h)); };
    ASSERT_NE(hour(10), nullptr);
    const unsigned before = hour(10)->stat();
    ASSERT_TRUE(driver.tap(hour(10)->btn()));
    const unsigned after = hour(10)->stat();
    ASSERT_NE(after, before);
    auto* controller = dynamic_cast<TimeLimitViewController*>(grid()->viewController());
    ASSERT_NE(controller, nullptr);
    const NSInteger today = controller->daySelected->selectedSegmentIndex();
    UIToolbar* bar = driver.find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(grid()); });
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(driver.tap(bar->items().back()->barView().get()));
    ASSERT_TRUE(driver.pumpUntil([&] { return exchangesOf("UDGamePeriod") > 0; }, 10));
    settle();
    const std::string saved = lastMessage("UDGamePeriod");
    const size_t at = saved.find("<GamePeriod>");
    ASSERT_NE(at, std::string::npos);
    const std::string week = saved.substr(at + 12, 839);
    EXPECT_EQ(NSString(week.substr(static_cast<size_t>(today * 24 + 10) * 5, 4)),
              TimeLimitViewController::formatTimeSetFromInt(after, 1));

    ASSERT_NE(openTab<PhoneHomeViewCtrl>(), nullptr);
    ASSERT_EQ(openTab<SwTimeHighSettingController>(), tab);
    ASSERT_NE(hour(10), nullptr);
    EXPECT_EQ(hour(10)->stat(), after);
    EXPECT_NE(lastReply("RQGamePeriod").find(week), std::string::npos) << "the service holds the week saved";
}

// A week whose reply is slow, then a newer week saved meanwhile whose reply
// comes first, then the slow one: the newer week is what the service keeps
// and the grid shows on return, its protect mode is sent once, and nothing is
// left covering the grid.
TEST_F(PhonePeriodsTest, ASlowWeekOvertakenByANewerOneLeavesTheNewer)
{
    ASSERT_NE(openPhone(), nullptr);
    auto* tab = openTab<SwTimeHighSettingController>();
    ASSERT_NE(tab, nullptr);
    auto grid = [&] { return tab->setHomeView->viewWithTag(SwTimeHighSettingController::kTimeLimitTag); };
    auto hour = [&](int h) { return dynamic_cast<CustomButton*>(grid()->viewWithTag(TimeLimitViewController::kFirstHourTag + h)); };
    ASSERT_NE(hour(10), nullptr);
    const auto save = [&] {
        UIToolbar* bar = driver.find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(grid()); });
        return bar && driver.tap(bar->items().back()->barView().get());
    };
    const size_t before = service.exchangeCount("UDGamePeriod"), modes = service.exchangeCount("UDTimeConfig");
    service.hold("UDGamePeriod");
    ASSERT_TRUE(driver.tap(hour(10)->btn()));
    ASSERT_TRUE(save());
    ASSERT_TRUE(service.waitForHeld("UDGamePeriod"));
    driver.advanceClock(2);  // the sending HUD fades
    ASSERT_TRUE(driver.tap(hour(11)->btn()));
    const unsigned changed[] = {hour(10)->stat(), hour(11)->stat()};
    ASSERT_TRUE(save());
    ASSERT_TRUE(driver.pumpUntil([&] { return hudSaying("serviceBackMessage_ok") != nullptr; }, 10));
    const std::string newest = lastMessage("UDGamePeriod");
    service.release("UDGamePeriod");
    settle();
    EXPECT_EQ(service.exchangeCount("UDGamePeriod"), before + 2);
    EXPECT_EQ(service.exchangeCount("UDTimeConfig"), modes + 1) << "the protect mode follows the newest week alone";
    EXPECT_EQ(driver.find<ProgressHUD>([](ProgressHUD& h) { return h.alpha() > 0.05; }), nullptr);
    EXPECT_EQ(driver.visibleAlert(), nullptr);
    ASSERT_NE(openTab<PhoneHomeViewCtrl>(), nullptr);
    ASSERT_EQ(openTab<SwTimeHighSettingController>(), tab);
    const size_t at = newest.find("<GamePeriod>");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(lastReply("RQGamePeriod").find(newest.substr(at + 12, 839)), std::string::npos) << "the service holds the newest week";
    for (int h = 10; h <= 11; ++h) EXPECT_EQ(hour(h)->stat(), changed[h - 10]) << h;
}

TEST_F(PhonePeriodsTest, AWeekSavedWhileTheServiceFailsIsToldEachTimeAndKeptOnceItIsBack)
{
    ASSERT_NE(openPhone(), nullptr);
    auto* tab = openTab<SwTimeHighSettingController>();
    ASSERT_NE(tab, nullptr);
    auto grid = [&] { return tab->setHomeView->viewWithTag(SwTimeHighSettingController::kTimeLimitTag); };
    auto hour = [&](int h) { return dynamic_cast<CustomButton*>(grid()->viewWithTag(TimeLimitViewController::kFirstHourTag + h)); };
    ASSERT_NE(hour(10), nullptr);
    const std::string held = lastReply("RQGamePeriod");
    const auto save = [&] {
        UIToolbar* bar = driver.find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(grid()); });
        return bar && driver.tap(bar->items().back()->barView().get());
    };
    const auto told = [&](const char* text) { return [this, text] { return hudSaying(text) != nullptr; }; };

    // Down: two error replies, then one that never comes. Each tap is one
    // request and ends as a failure; nothing reaches the service.
    service.failNext("UDGamePeriod", servicedouble::Fault::Http500, 2);
    const size_t before = service.exchangeCount("UDGamePeriod");
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        if (i == 2) service.failNext("UDGamePeriod", servicedouble::Fault::Stall, 1);
        ASSERT_TRUE(driver.tap(hour(10 + static_cast<int>(i))->btn()));
        ASSERT_TRUE(save());
        ASSERT_TRUE(driver.pumpUntil([&] { return service.exchangeCount("UDGamePeriod") > before + i; }));
        if (i == 2) {
            ASSERT_TRUE(passTimeOutUntil(told("serviceBackMessage_failed")));
        }
        ASSERT_TRUE(driver.pumpUntil(told("serviceBackMessage_failed"), 10));
        settle();
        EXPECT_EQ(service.exchangeCount("UDGamePeriod"), before + i + 1) << "one request per tap";
    }
    EXPECT_EQ(exchangesOf("UDTimeConfig"), 0u) << "no protect mode after a failed week";

    // Back: the next save is kept, with every hour changed while it was down.
    const unsigned changed[] = {hour(10)->stat(), hour(11)->stat(), hour(12)->stat()};
    ASSERT_TRUE(save());
    ASSERT_TRUE(driver.pumpUntil(told("serviceBackMessage_ok"), 10));
    settle();
    EXPECT_EQ(service.exchangeCount("UDGamePeriod"), before + 4);
    ASSERT_NE(openTab<PhoneHomeViewCtrl>(), nullptr);
    ASSERT_EQ(openTab<SwTimeHighSettingController>(), tab);
    EXPECT_NE(lastReply("RQGamePeriod"), held);
    for (int h = 10; h <= 12; ++h) EXPECT_EQ(hour(h)->stat(), changed[h - 10]) << h;
}

class PhonePeriodsSnapshot : public PhonePeriodsTest {
protected:
    PhonePeriodsSnapshot() : PhonePeriodsTest(true) {}
};

TEST_F(PhonePeriodsSnapshot, SchoolPeriods)
{
    SwTimeHighSettingController* tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(snapshot::viewMatchesExpected(app()->window.get(), "tests/phone/snapshots/periods"));
}

}  // namespace

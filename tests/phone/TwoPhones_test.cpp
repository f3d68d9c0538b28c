// Two supervised phones with different settings, switched in turn through
// the device chooser (Tom's, Amy's, Tom's again): every phone screen shows
// only the chosen phone's data, asks for it with that phone's IDs, and a
// change saved on one phone leaves the other's alone, on the service and on
// screen.

#include <tuple>

#include "app/ProtectSettingViewController.h"
#include "app/TimeLimitViewController.h"
#include "phone/FamilyViewController.h"
#include "phone/PhoneMoreViewController.h"
#include "phone/SwTimeHighSettingController.h"
#include "phone/UserSettingController.h"
#include "tests/phone/PhoneFixture.h"
#include "tools/service-double/TimeRules.h"

using namespace phonetest;

namespace {

class TwoPhonesTest : public PhoneTest {
protected:
    TwoPhonesTest()
    {
        // The time rules of this test's own, the phones' records served over
        // them as the demo serves them over its own.
        const auto demo = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder());
        rules.startWith(demo.replies.at("RQPeriod"), demo.replies.at("RQGamePeriod"), demo.replies.at("RQTimeConfig"));
        rules.serve(service);
        records.serve(service);
    }

    // Every hour of the week allowed but this one, on every day.
    static std::string weekForbidding(int hour)
    {
        std::string week = servicedouble::TimeRules::openWeek();
        for (int day = 0; day < 7; ++day) week.replace(static_cast<size_t>(day * 24 + hour) * 5, 4, "0000");
        return week;
    }
    std::string titleShown(PhoneHomeViewCtrl* home) const
    {
        auto* title = dynamic_cast<UILabel*>(home->navigationItem()->titleView.get());
        return title ? title->text().str() : std::string();
    }
    NSString buttonTitle(UIButton* b) const { return b->titleForState(UIControlStateNormal); }
    // Taps a button of the page and lets the outcome show, then fade.
    void tapAndSettle(UIView* b)
    {
        ASSERT_TRUE(driver.tap(b));
        settle();
    }

    // The time tab's school side.
    SwTimeHighSettingController* openSchoolSide()
    {
        auto* tab = openTab<SwTimeHighSettingController>();
        if (!tab) return nullptr;
        EXPECT_FALSE(tab->seg->hidden());
        EXPECT_TRUE(driver.tapSegment(tab->seg.get(), 1));
        settle();
        settle();  // the protect mode is asked a moment after the periods
        return tab;
    }
    std::vector<NSInteger> rowsPerDay(SwTimeHighSettingController* tab) const
    {
        std::vector<NSInteger> out;
        for (const auto& s : tab->sections()) out.push_back(s->contentNumberOfRow());
        return out;
    }
    // The hour grid the time tab's home side embeds.
    TimeLimitViewController* grid(SwTimeHighSettingController* tab) const
    {
        UIView* view = tab->setHomeView->viewWithTag(SwTimeHighSettingController::kTimeLimitTag);
        return view ? dynamic_cast<TimeLimitViewController*>(view->viewController()) : nullptr;
    }
    // The hours of the grid that are forbidden whole.
    std::vector<int> forbiddenHours(TimeLimitViewController* g) const
    {
        std::vector<int> out;
        for (int h = 0; h < 24; ++h)
            if (g->hourCell(h)->stat() == 15u) out.push_back(h);
        return out;
    }
    bool saveWeek(TimeLimitViewController* g)
    {
        UIToolbar* bar = driver.find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(g->view().get()); });
        return bar && driver.tap(bar->items().back()->barView().get());
    }

    // A row of the more menu and the screen it pushes.
    template <class T>
    T* openRow(std::shared_ptr<UILabel> PhoneMoreViewController::*row)
    {
        auto* menu = openTab<PhoneMoreViewController>();
        if (!menu) return nullptr;
        EXPECT_TRUE(tapRow(((*menu).*row).get()));
        settle();
        return dynamic_cast<T*>(topScreen());
    }
    // Back from a screen the more menu pushed.
    void back(UIViewController* shown)
    {
        ASSERT_TRUE(driver.tap(shown->navigationItem()->leftBarButtonItem->customView.get()));
        settle();
    }
    std::vector<NSString> numbersShown(FamilyViewController* family) const
    {
        std::vector<NSString> out;
        for (const auto& row : family->tableData) out.push_back(row->phoneNo());
        return out;
    }
    std::vector<std::string> numbersHeld(const char* user) const
    {
        std::vector<std::string> out;
        for (const auto& f : records.family(user))
            if (f.isDel == "0") out.push_back(f.phoneNo + " " + f.phoneName);
        return out;
    }

    servicedouble::TimeRules rules;
};

// The home page: each phone's state, alerts and title; the restrict mode and
// a screen lock saved on Amy's phone leave Tom's as it was.
TEST_F(TwoPhonesTest, TheHomePageShowsAndChangesOnlyTheChosenPhone)
{
    listTwoPhones();
    const servicedouble::PhoneStatus tom{"1", "3", "2", "0", "2", "0", "1"};  // free, restricted, 3 alerts
    const servicedouble::PhoneStatus amy{"1", "0", "2", "1"};                 // network cut, unrestricted, none
    records.setStatus(kPhone, tom);
    records.setStatus(kPhoneB, amy);
    auto showsTom = [&](PhoneHomeViewCtrl* home) {
        EXPECT_EQ(titleShown(home), "Tom's phone");
        EXPECT_EQ(home->alertLine()->text(), NSString("homeviewctrl_todayalert  3 homeviewctrl_times"));
        EXPECT_NE(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kAlertButtonTag), nullptr);
        EXPECT_EQ(buttonTitle(home->netButton()), NSString("homeviewctrl_cutnet"));
        EXPECT_EQ(buttonTitle(home->lockButton()), NSString("homeviewctrl_lockscreen"));
        EXPECT_EQ(buttonTitle(home->restrictButton()), NSString("phomeviewctrl_closeforbidden"));
    };

    PhoneHomeViewCtrl* home = openPhone();
    ASSERT_NE(home, nullptr);
    showsTom(home);
    EXPECT_TRUE(sentFor(0, "RQHomePage", "UserID", kPhone, kPhoneUser));

    home = choosePhone(kPhoneB);
    ASSERT_NE(home, nullptr);
    size_t mark = service.exchanges().size();
    EXPECT_EQ(titleShown(home), "Amy's phone");
    EXPECT_EQ(home->alertLine()->text(), NSString("phomeviewctrl_nowstate: homeviewctrl_online homeviewctrl_netoff homeviewctrl_norestict"));
    EXPECT_EQ(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kAlertButtonTag), nullptr) << "no alerts of Tom's phone";
    EXPECT_EQ(buttonTitle(home->netButton()), NSString("homeviewctrl_recovernet"));
    EXPECT_EQ(buttonTitle(home->restrictButton()), NSString("phomeviewctrl_openforbidden"));
    // Restricted again, then locked: both go to Amy's phone alone.
    tapAndSettle(home->restrictButton());
    tapAndSettle(home->lockButton());
    EXPECT_EQ(buttonTitle(home->restrictButton()), NSString("phomeviewctrl_closeforbidden"));
    EXPECT_EQ(buttonTitle(home->lockButton()), NSString("homeviewctrl_unlockscreen"));
    EXPECT_TRUE(sentFor(mark, "UDTimeConfig", "BID", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(sentFor(mark, "ADCmd", "BID", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(sentFor(mark, "RQHomePage", "UserID", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(nothingSentFor(mark, kPhone, kPhoneUser));
    EXPECT_EQ(records.status(kPhoneB).unlimited, "0");
    EXPECT_EQ(records.status(kPhoneB).screenStatus, "1");
    const servicedouble::PhoneStatus held = records.status(kPhone);
    EXPECT_EQ(std::tie(held.isOnline, held.networkStatus, held.screenStatus, held.unlimited, held.badUrls, held.limitGames),
              std::tie(tom.isOnline, tom.networkStatus, tom.screenStatus, tom.unlimited, tom.badUrls, tom.limitGames));

    home = choosePhone(kPhone);
    ASSERT_NE(home, nullptr);
    mark = service.exchanges().size();
    showsTom(home);
    tapAndSettle(home->navigationItem()->rightBarButtonItem->customView.get());  // Refresh
    showsTom(home);
    EXPECT_TRUE(sentFor(mark, "RQHomePage", "UserID", kPhone, kPhoneUser));
    EXPECT_TRUE(nothingSentFor(mark, kPhoneB, kPhoneBUser));
}

// The school side of the time tab: each phone's school periods under their
// days and its school protect mode; Amy's periods deleted all leave Tom's.
TEST_F(TwoPhonesTest, TheSchoolPeriodsShownAndDeletedAreTheChosenPhones)
{
    listTwoPhones("School");
    rules.setPeriods(kPhone, {{"1,2,3,4,5", "08:00", "12:00", "1", "", "0"}, {"6", "09:00", "10:00", "0", "", "0"}});
    rules.setConfig(kPhone, {"2", "-1", "0", "0", "2"});
    rules.setPeriods(kPhoneB, {{"6,7", "14:00", "16:00", "1", "", "0"}, {"3", "13:00", "14:00", "1", "", "0"}});
    rules.setConfig(kPhoneB, {"2", "-1", "0", "0", "0"});
    const auto tomsPeriods = rules.periods(kPhone);
    const std::vector<NSInteger> tomsDays{1, 1, 1, 1, 1, 0, 0};
    const NSString tomsMode("timehightctrl_nowschoolprotectmodetimehightctrl_closenet+timehightctrl_lockscreen");

    ASSERT_NE(openPhone(), nullptr);
    SwTimeHighSettingController* tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(rowsPerDay(tab), tomsDays);
    EXPECT_EQ(tab->lblSchoolTitle->text(), tomsMode);
    EXPECT_TRUE(sentFor(0, "RQPeriod", "BID", kPhone, kPhoneUser));

    ASSERT_NE(choosePhone(kPhoneB), nullptr);
    size_t mark = service.exchanges().size();
    tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{0, 0, 1, 0, 0, 1, 1}));
    EXPECT_EQ(tab->lblSchoolTitle->text(), NSString("timehightctrl_nowschoolprotectmodetimehightctrl_closenet"));
    ASSERT_TRUE(tapToolbarButton(tab, "timehightctrl_deleteall"));
    ASSERT_TRUE(driver.pumpUntil([&] { return hudSaying("serviceBackMessage_ok") != nullptr; }, 10));
    settle();
    EXPECT_EQ(rowsPerDay(tab), (std::vector<NSInteger>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(rules.periods(kPhoneB).empty());
    EXPECT_EQ(rules.periods(kPhone), tomsPeriods);
    EXPECT_TRUE(sentFor(mark, "RQPeriod", "BID", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(sentFor(mark, "RQTimeConfig", "BID", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(sentFor(mark, "DLPeriod", "BID", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(nothingSentFor(mark, kPhone, kPhoneUser));

    ASSERT_NE(choosePhone(kPhone), nullptr);
    mark = service.exchanges().size();
    tab = openSchoolSide();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(rowsPerDay(tab), tomsDays);
    EXPECT_EQ(tab->lblSchoolTitle->text(), tomsMode);
    EXPECT_TRUE(sentFor(mark, "RQPeriod", "BID", kPhone, kPhoneUser));
    EXPECT_TRUE(nothingSentFor(mark, kPhoneB, kPhoneBUser));
}

// The home side's hour grid: each phone's forbidden hours and protect mode;
// a week and mode saved on Amy's phone leave Tom's.
TEST_F(TwoPhonesTest, TheWeekShownAndSavedIsTheChosenPhones)
{
    listTwoPhones();
    rules.setGamePeriod(kPhone, weekForbidding(8));
    rules.setConfig(kPhone, {"1", "-1", "0", "0", ""});  // lock the screen
    rules.setGamePeriod(kPhoneB, weekForbidding(10));
    rules.setConfig(kPhoneB, {"0", "-1", "0", "0", ""});  // cut the network
    auto showsTom = [&](TimeLimitViewController* g) {
        EXPECT_EQ(forbiddenHours(g), std::vector<int>{8});
        EXPECT_TRUE(g->btnScr->selected());
        EXPECT_FALSE(g->btnNet->selected());
    };

    ASSERT_NE(openPhone(), nullptr);
    auto* tab = openTab<SwTimeHighSettingController>();
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(grid(tab), nullptr);
    showsTom(grid(tab));
    EXPECT_TRUE(sentFor(0, "RQGamePeriod", "UserID", kPhone, kPhoneUser));

    ASSERT_NE(choosePhone(kPhoneB), nullptr);
    size_t mark = service.exchanges().size();
    tab = openTab<SwTimeHighSettingController>();
    ASSERT_NE(tab, nullptr);
    TimeLimitViewController* g = grid(tab);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(forbiddenHours(g), std::vector<int>{10});
    EXPECT_FALSE(g->btnScr->selected());
    EXPECT_TRUE(g->btnNet->selected());
    // Hour 14 of the day shown forbidden and the screen locked too, saved.
    const size_t day = static_cast<size_t>(g->daySelected->selectedSegmentIndex());
    ASSERT_TRUE(driver.tap(g->hourCell(14)->btn()));
    ASSERT_TRUE(driver.tap(g->btnScr.get()));
    ASSERT_TRUE(saveWeek(g));
    ASSERT_TRUE(driver.pumpUntil([&] { return exchangesOf("UDTimeConfig") > 0; }, 10));
    settle();
    EXPECT_EQ(rules.gamePeriod(kPhoneB).substr((day * 24 + 14) * 5, 4), "0000");
    EXPECT_EQ(rules.config(kPhoneB).cmdType, "2");
    EXPECT_EQ(rules.gamePeriod(kPhone), weekForbidding(8));
    EXPECT_EQ(rules.config(kPhone).cmdType, "1");
    EXPECT_TRUE(sentFor(mark, "RQGamePeriod", "UserID", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(sentFor(mark, "UDGamePeriod", "BID", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(sentFor(mark, "UDTimeConfig", "BID", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(nothingSentFor(mark, kPhone, kPhoneUser));

    ASSERT_NE(choosePhone(kPhone), nullptr);
    mark = service.exchanges().size();
    tab = openTab<SwTimeHighSettingController>();
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(grid(tab), nullptr);
    showsTom(grid(tab));
    EXPECT_TRUE(sentFor(mark, "RQGamePeriod", "UserID", kPhone, kPhoneUser));
    EXPECT_TRUE(sentFor(mark, "RQTimeConfig", "BID", kPhone, kPhoneUser));
    EXPECT_TRUE(nothingSentFor(mark, kPhoneB, kPhoneBUser));
}

// The protect mode changed on the more menu's protect screen while the time
// tab's grid stays on its tab: a week saved on the grid afterwards keeps the
// new mode.
TEST_F(TwoPhonesTest, AWeekSavedAfterTheProtectModeChangedElsewhereKeepsTheNewMode)
{
    rules.setGamePeriod(kPhone, servicedouble::TimeRules::openWeek());
    rules.setConfig(kPhone, {"1", "-1", "0", "0", ""});  // lock the screen
    ASSERT_NE(openPhone(), nullptr);
    auto* tab = openTab<SwTimeHighSettingController>();
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(grid(tab), nullptr);
    EXPECT_FALSE(grid(tab)->btnNet->selected());

    auto* protect = openRow<ProtectSettingViewController>(&PhoneMoreViewController::lblProtectSetting);
    ASSERT_NE(protect, nullptr);
    ASSERT_FALSE(protect->netStop->on());
    ASSERT_TRUE(driver.tap(protect->netStop.get()));
    ASSERT_TRUE(driver.tap(protect->btnSave.get()));
    ASSERT_TRUE(driver.pumpUntil([&] { return exchangesOf("UDTimeConfig") == 1; }, 10));
    settle();
    ASSERT_EQ(rules.config(kPhone).cmdType, "2");
    back(protect);

    ASSERT_EQ(openTab<SwTimeHighSettingController>(), tab);
    TimeLimitViewController* g = grid(tab);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->btnNet->selected());
    EXPECT_TRUE(g->btnScr->selected());
    const size_t day = static_cast<size_t>(g->daySelected->selectedSegmentIndex());
    ASSERT_TRUE(driver.tap(g->hourCell(20)->btn()));
    ASSERT_TRUE(saveWeek(g));
    ASSERT_TRUE(driver.pumpUntil([&] { return exchangesOf("UDTimeConfig") == 2; }, 10));
    settle();
    EXPECT_NE(lastMessage("UDTimeConfig").find("<CmdType>2</CmdType>"), std::string::npos) << lastMessage("UDTimeConfig");
    EXPECT_EQ(rules.config(kPhone).cmdType, "2");
    EXPECT_EQ(rules.gamePeriod(kPhone).substr((day * 24 + 20) * 5, 4), "0000");
}

// The family numbers: each phone's own list; a number added on Amy's phone
// is hers alone.
TEST_F(TwoPhonesTest, TheFamilyNumbersListedAndAddedAreTheChosenPhones)
{
    listTwoPhones();
    records.setFamily(kPhoneBUser, {{"13700137001", "Grandma", "亲情", "0", "2026-11-20 10:00:00", "0"}});
    const std::vector<NSString> toms{"13800138001", "01062751234"};
    const auto tomsHeld = numbersHeld(kPhoneUser);

    ASSERT_NE(openPhone(), nullptr);
    auto* family = openRow<FamilyViewController>(&PhoneMoreViewController::lblRelatives);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(numbersShown(family), toms);
    EXPECT_TRUE(sentFor(0, "RQFamilyPhone", "UserID", kPhoneUser, kPhoneUser));
    back(family);

    ASSERT_NE(choosePhone(kPhoneB), nullptr);
    size_t mark = service.exchanges().size();
    family = openRow<FamilyViewController>(&PhoneMoreViewController::lblRelatives);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(numbersShown(family), std::vector<NSString>{"13700137001"});
    ASSERT_TRUE(driver.tap(family->btnAdd.get()));
    ASSERT_TRUE(family->phoneNo_ && family->phoneName_);
    driver.type(family->phoneNo_.get(), "13600136000");
    driver.type(family->phoneName_.get(), "Uncle");
    driver.pressAlertButton(0);
    settle();
    EXPECT_EQ(numbersShown(family), (std::vector<NSString>{"13700137001", "13600136000"}));
    EXPECT_EQ(numbersHeld(kPhoneBUser), (std::vector<std::string>{"13700137001 Grandma", "13600136000 Uncle"}));
    EXPECT_EQ(numbersHeld(kPhoneUser), tomsHeld);
    EXPECT_TRUE(sentFor(mark, "RQFamilyPhone", "UserID", kPhoneBUser, kPhoneBUser));
    // (An addition names the account, and comes from the phone's user ID.)
    EXPECT_TRUE(sentFor(mark, "ADFamilyPhone", "BID", apptest::kDemoUser, kPhoneBUser));
    EXPECT_TRUE(nothingSentFor(mark, kPhone, kPhoneUser));
    back(family);

    ASSERT_NE(choosePhone(kPhone), nullptr);
    mark = service.exchanges().size();
    family = openRow<FamilyViewController>(&PhoneMoreViewController::lblRelatives);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(numbersShown(family), toms);
    EXPECT_TRUE(sentFor(mark, "RQFamilyPhone", "UserID", kPhoneUser, kPhoneUser));
    EXPECT_TRUE(nothingSentFor(mark, kPhoneB, kPhoneBUser));
}

// The sync interval: each phone's own; an interval saved on Amy's phone is
// hers alone.
TEST_F(TwoPhonesTest, TheSyncIntervalShownAndSavedIsTheChosenPhones)
{
    listTwoPhones();
    records.setSyncTime(kPhone, "45");
    records.setSyncTime(kPhoneB, "20");

    ASSERT_NE(openPhone(), nullptr);
    auto* sync = openRow<UserSettingController>(&PhoneMoreViewController::lblSysTimeSetting);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->textTime->text(), NSString("45"));
    EXPECT_TRUE(sentFor(0, "RQUserSetting", "Equipid", kPhone, kPhoneUser));
    back(sync);

    ASSERT_NE(choosePhone(kPhoneB), nullptr);
    size_t mark = service.exchanges().size();
    sync = openRow<UserSettingController>(&PhoneMoreViewController::lblSysTimeSetting);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->textTime->text(), NSString("20"));
    sync->textTime->setText("");
    driver.type(sync->textTime.get(), "15");
    ASSERT_TRUE(driver.tap(sync->btnSave.get()));
    settle();
    EXPECT_EQ(records.syncTime(kPhoneB), "15");
    EXPECT_EQ(records.syncTime(kPhone), "45");
    EXPECT_TRUE(sentFor(mark, "RQUserSetting", "Equipid", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(sentFor(mark, "UDUserSetting", "Equipid", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(nothingSentFor(mark, kPhone, kPhoneUser));
    back(sync);

    ASSERT_NE(choosePhone(kPhone), nullptr);
    mark = service.exchanges().size();
    sync = openRow<UserSettingController>(&PhoneMoreViewController::lblSysTimeSetting);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->textTime->text(), NSString("45"));
    EXPECT_TRUE(sentFor(mark, "RQUserSetting", "Equipid", kPhone, kPhoneUser));
    EXPECT_TRUE(nothingSentFor(mark, kPhoneB, kPhoneBUser));
}

}  // namespace

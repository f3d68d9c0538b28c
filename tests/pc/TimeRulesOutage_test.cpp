// The time-rule settings screens while the service is down for a while or
// never answers: each save the parent taps is one request and ends as a
// failure the parent sees, the service keeps what it had, and the first save
// once the service is back is the one it keeps. And a slow save overtaken by
// a newer one: the newer is what the screen and the service end with.
#include <gtest/gtest.h>

#include <functional>

#include "app/ScreenKit.h"
#include "app/ProtectSettingViewController.h"
#include "pc/SwTimeLenSetting.h"
#include "pc/TimeHighSetting.h"
#include "pc/TimeSetViewController.h"
#include "tests/pc/PCTimeFixture.h"

namespace {

using servicedouble::Fault;

class TimeRulesOutage : public PCTimeFixture, public testing::WithParamInterface<size_t> {
protected:
    // A settings screen as the parent reaches it: opened, a value changed to
    // the i-th of its choices, saved; where the result is flashed; what the
    // service holds.
    struct Screen {
        const char* name;
        const char* saveType;
        std::function<void(TimeRulesOutage&)> open;
        std::function<void(TimeRulesOutage&, int)> change;
        std::function<void(TimeRulesOutage&)> save;
        std::function<UIView*(TimeRulesOutage&)> resultView;
        std::function<std::string(TimeRulesOutage&)> held;
        // What the service holds once the i-th save (counted from 0) is taken
        // after every earlier one was.
        std::function<std::string(int)> expected;
        // The screen shows the value of the i-th save.
        std::function<bool(TimeRulesOutage&, int)> shows;
        // Saving is a tap on a switch, which a refusal puts back: after
        // refusals the next tap asks for what the first did.
        bool toggles = false;
        // Whether a save the service took is flashed; where it is not, its
        // outcome shows in the setting itself.
        bool toldOnSuccess = true;
    };

    // The service's time-out when none is configured, half as long again for
    // a message whose body the transport cannot tell has all gone out.
    static constexpr NSTimeInterval kTimeOut = 30 * 1.5;

    void TearDown() override
    {
        protect.reset();
        PCTimeFixture::TearDown();
    }

    void openTab(NSInteger page)
    {
        showTab();
        ASSERT_TRUE(waitFor("RQTimeConfig"));
        settle();
        if (page != 0) {
            ASSERT_TRUE(tapSegment(tab->seg.get(), page));
            ASSERT_TRUE(waitFor("RQTimeConfig", 2));
            settle();
        }
    }
    TimeLimitViewController* grid() const
    {
        auto* host = dynamic_cast<TimeHourSetting*>(tab->view()->viewWithTag(TimeSetViewController::kHourTag));
        return host ? host->grid() : nullptr;
    }
    TimeHighSetting* periods() const
    {
        return dynamic_cast<TimeHighSetting*>(tab->view()->viewWithTag(TimeSetViewController::kPeriodTag));
    }
    SwTimeLenSetting* allowance() const
    {
        return dynamic_cast<SwTimeLenSetting*>(tab->view()->viewWithTag(TimeSetViewController::kAllowanceTag));
    }
    bool tapLastToolbarItem(UIView* in)
    {
        UIToolbar* bar = driver->find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(in); });
        return bar && tapItem(bar->items().back());
    }

    static std::vector<Screen> screens()
    {
        return {
            {"protect mode", "UDTimeConfig",
             [](TimeRulesOutage& t) {
                 t.rules.setConfig(kDevice, {"1", "-1", "0", "0", ""});  // lock only
                 t.protect = UIViewController::init<ProtectSettingViewController>();
                 t.nav = UINavigationController::initWithRootViewController(t.protect);
                 t.driver->show(t.nav);
                 ASSERT_TRUE(t.waitFor("RQTimeConfig"));
                 ASSERT_TRUE(t.driver->pumpUntil([&] { return t.protect->screenHold->on(); }));
             },
             // Cut the network as well on even turns, lock only on odd ones.
             [](TimeRulesOutage& t, int i) {
                 if (t.protect->netStop->on() != (i % 2 == 0)) {
                     ASSERT_TRUE(t.driver->tap(t.protect->netStop.get()));
                 }
             },
             [](TimeRulesOutage& t) { ASSERT_TRUE(t.driver->tap(t.protect->btnSave.get())); },
             [](TimeRulesOutage& t) { return t.protect->view().get(); },
             [](TimeRulesOutage& t) { return t.rules.config(kDevice).cmdType; },
             [](int i) { return std::string(i % 2 == 0 ? "2" : "1"); },
             [](TimeRulesOutage& t, int i) { return t.protect->screenHold->on() && t.protect->netStop->on() == (i % 2 == 0); }},
            {"daily allowance", "UDTimeConfig", [](TimeRulesOutage& t) { t.openTab(1); },
             [](TimeRulesOutage& t, int i) { ASSERT_TRUE(t.turnWheelTo(t.allowance()->picker(), 0, 1 + i, 25)); },
             [](TimeRulesOutage& t) { ASSERT_TRUE(t.tapLastToolbarItem(t.allowance())); },
             [](TimeRulesOutage& t) -> UIView* { return t.allowance(); },
             [](TimeRulesOutage& t) { return t.rules.config(kDevice).timeLength; },
             [](int i) { return std::to_string((1 + i) * 60); },
             [](TimeRulesOutage& t, int i) { return t.allowance()->selectedAllowance() == (1 + i) * 60; }},
            {"weekly grid", "UDGamePeriod", [](TimeRulesOutage& t) { t.openTab(0); },
             // One more hour of Monday forbidden each turn.
             [](TimeRulesOutage& t, int i) { ASSERT_TRUE(t.driver->tap(t.grid()->hourCell(8 + i)->btn())); },
             [](TimeRulesOutage& t) { ASSERT_TRUE(t.tapLastToolbarItem(t.grid()->view().get())); },
             [](TimeRulesOutage& t) { return t.grid()->view().get(); },
             [](TimeRulesOutage& t) { return t.rules.gamePeriod(kDevice); }, forbiddenFromEight, showsForbiddenFromEight},
            // The same with the web sites' grid kept in step: each week taken
            // is sent there too.
            {"weekly grid, synced", "UDGamePeriod",
             [](TimeRulesOutage& t) {
                 t.openTab(0);
                 ASSERT_TRUE(t.driver->tap(t.grid()->syncWebAndSoft.get()));
                 ASSERT_TRUE(t.tapSegment(t.grid()->sync.get(), 1));  // the week is read again
                 ASSERT_TRUE(t.waitFor("RQGamePeriod", 2) && t.waitFor("RQTimeConfig", 2));
                 t.settle();
             },
             [](TimeRulesOutage& t, int i) { ASSERT_TRUE(t.driver->tap(t.grid()->hourCell(8 + i)->btn())); },
             [](TimeRulesOutage& t) { ASSERT_TRUE(t.tapLastToolbarItem(t.grid()->view().get())); },
             [](TimeRulesOutage& t) { return t.grid()->view().get(); },
             [](TimeRulesOutage& t) {
                 return t.rules.gamePeriod(kDevice) + " / " + t.rules.urlPeriod(t.sent("RQGamePeriod").back().sender);
             },
             [](int i) { return forbiddenFromEight(i) + " / " + forbiddenFromEight(i); }, showsForbiddenFromEight},
            // The periods' switch: each tap sends the rule it turns to.
            {"period switch", "UDTimeConfig",
             [](TimeRulesOutage& t) {
                 t.openTab(2);
                 // The page's own read of the rule has set the switch.
                 ASSERT_TRUE(NSThread::joinDetachedThreads(10));
                 t.driver->pumpUntil([] { return false; }, 0.05);
             },
             [](TimeRulesOutage&, int) {},
             [](TimeRulesOutage& t) { ASSERT_TRUE(t.driver->tap(t.periods()->switchBtn())); },
             [](TimeRulesOutage& t) -> UIView* { return t.periods(); },
             [](TimeRulesOutage& t) { return t.rules.config(kDevice).timeType; },
             [](int i) { return std::string(i % 2 == 0 ? "2" : "-1"); },
             [](TimeRulesOutage& t, int i) { return t.periods()->switchBtn()->on() == (i % 2 == 0); }, true},
        };
    }

    // A period swiped away from the period page. The deletion waits for its
    // reply inside the swipe, so it meets error replies only (no test can
    // move the clock meanwhile); a deletion taken shows as its row gone.
    static Screen periodDeletion()
    {
        const auto rows = [](const auto& periods, auto text) {
            std::string out;
            for (const auto& p : periods) out += text(p) + " ";
            return out;
        };
        Screen s{"period deleted", "DLPeriod",
                 [](TimeRulesOutage& t) {
                     t.rules.setPeriods(kDevice, {{"1,2,3,4,5", "08:00", "12:00", "0", "", "0"}, {"6", "14:00", "16:00", "0", "", "0"}});
                     t.openTab(2);
                 },
                 [](TimeRulesOutage& t, int) { ASSERT_TRUE(t.driver->deleteRow(t.periods()->table(), NSIndexPath::indexPathForRow(1, 0))); },
                 // The swipe sends; its answer is let come.
                 [](TimeRulesOutage& t) { t.answered(); }, [](TimeRulesOutage& t) -> UIView* { return t.periods(); },
                 [rows](TimeRulesOutage& t) {
                     return rows(t.rules.periods(kDevice), [](const auto& p) { return p.sttm + "-" + p.edtm; });
                 },
                 [](int) { return std::string("08:00-12:00 "); },
                 [rows](TimeRulesOutage& t, int) {
                     return rows(t.periods()->rows(), [](const auto& p) { return p->titleStr().str() + "-" + p->titleStr_1().str(); }) ==
                            "08:00-12:00 ";
                 }};
        s.toldOnSuccess = false;
        return s;
    }

    // Monday's hours from 8 to 8 + i forbidden, the rest of the week open.
    static std::string forbiddenFromEight(int i)
    {
        std::string week;
        for (int h = 0; h < 168; ++h)
            week += std::string(week.empty() ? "" : ",") + (h >= 24 + 8 && h <= 24 + 8 + i ? "0000" : "1111");
        return week;
    }
    static bool showsForbiddenFromEight(TimeRulesOutage& t, int i)
    {
        for (int h = 7; h <= 9 + i; ++h)
            if ((t.grid()->hourCell(h)->stat() == 15u) != (h >= 8 && h <= 8 + i)) return false;
        return true;
    }

    // Down for `failures` saves with the fault, then healthy: every tap is
    // one request, each failure is told, and the service changes only once.
    void outageThenHealthy(const Screen& s, Fault fault, int failures)
    {
        SCOPED_TRACE(s.name);
        s.open(*this);
        if (HasFatalFailure()) return;
        const std::string before = s.held(*this);
        service.failNext(s.saveType, fault, static_cast<size_t>(failures));
        const size_t start = service.exchangeCount(s.saveType);
        for (int i = 0; i < failures; ++i) {
            SCOPED_TRACE(i);
            s.change(*this, i);
            s.save(*this);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(driver->pumpUntil([&] { return service.exchangeCount(s.saveType) > start + static_cast<size_t>(i); }, 10));
            // A request that is in and never answered: the service's time-out passes.
            if (fault == Fault::Stall) driver->advanceClock(kTimeOut + 1);
            ASSERT_TRUE(driver->pumpUntil([&] { return hudText(s.resultView(*this)) == L("serviceBackMessage_failed"); }, 10));
            EXPECT_TRUE(settle());
            EXPECT_EQ(service.exchangeCount(s.saveType), start + static_cast<size_t>(i) + 1) << "one request per tap";
            EXPECT_EQ(s.held(*this), before) << "the service keeps what it had";
        }
        s.change(*this, failures);
        s.save(*this);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(driver->pumpUntil([&] {
            return s.toldOnSuccess ? hudText(s.resultView(*this)) == L("serviceBackMessage_ok")
                                   : s.held(*this) == s.expected(failures);
        }, 10));
        EXPECT_TRUE(settle());
        EXPECT_EQ(service.exchangeCount(s.saveType), start + static_cast<size_t>(failures) + 1);
        EXPECT_EQ(s.held(*this), s.expected(s.toggles ? 0 : failures));
        EXPECT_TRUE(s.shows(*this, s.toggles ? 0 : failures));
    }

    // A save whose reply is slow, a newer save whose reply comes first, then
    // the slow one: the newer is what the screen shows and the service keeps,
    // and nothing is left covering the screen.
    void overtaken(const Screen& s)
    {
        SCOPED_TRACE(s.name);
        s.open(*this);
        if (HasFatalFailure()) return;
        const size_t start = service.exchangeCount(s.saveType);
        service.hold(s.saveType);
        s.change(*this, 0);
        s.save(*this);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(service.waitForHeld(s.saveType));
        EXPECT_TRUE(settle());
        s.change(*this, 1);
        s.save(*this);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(driver->pumpUntil([&] { return hudText(s.resultView(*this)) == L("serviceBackMessage_ok"); }, 10));
        EXPECT_TRUE(settle());
        service.release(s.saveType);
        ASSERT_TRUE(NSThread::joinDetachedThreads(10));
        driver->pumpUntil([] { return false; }, 0.2);
        EXPECT_TRUE(settle()) << "a HUD is left over";
        EXPECT_EQ(driver->visibleAlert(), nullptr);
        EXPECT_EQ(service.exchangeCount(s.saveType), start + 2);
        EXPECT_EQ(s.held(*this), s.expected(1));
        EXPECT_TRUE(s.shows(*this, 1));
    }

    std::shared_ptr<ProtectSettingViewController> protect;
};

}  // namespace

TEST_P(TimeRulesOutage, SavesWhileTheServiceFailsAreToldAndTheFirstAfterItIsKept)
{
    outageThenHealthy(screens().at(GetParam()), Fault::Http500, 3);
}

TEST_P(TimeRulesOutage, ASaveThatNeverHearsBackEndsAsAFailureAndTheNextIsKept)
{
    outageThenHealthy(screens().at(GetParam()), Fault::Stall, 1);
}

TEST_P(TimeRulesOutage, ASlowSaveOvertakenByANewerOneLeavesTheNewer)
{
    overtaken(screens().at(GetParam()));
}

namespace {

std::string screenName(const testing::TestParamInfo<size_t>& info)
{
    static const char* const names[] = {"ProtectMode", "DailyAllowance", "WeeklyGrid", "WeeklyGridSynced", "PeriodSwitch"};
    return names[info.param];
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Screens, TimeRulesOutage, testing::Range(size_t{0}, size_t{5}), screenName);

namespace {

class PeriodDeletionOutage : public TimeRulesOutage {};

}  // namespace

// Deletions swiped while the service fails: each is one request, told as a
// failure, its row stays; the first once the service is back is kept.
TEST_F(PeriodDeletionOutage, DeletionsWhileTheServiceFailsAreToldAndTheFirstAfterItIsKept)
{
    outageThenHealthy(periodDeletion(), Fault::Http500, 3);
}

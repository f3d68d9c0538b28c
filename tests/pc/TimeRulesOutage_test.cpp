// The time-rule settings screens while the service is down for a while or
// never answers: each save the parent taps is one request and ends as a
// failure the parent sees, the service keeps what it had, and the first save
// once the service is back is the one it keeps.
#include <gtest/gtest.h>

#include <functional>

#include "app/PCTimeCommon.h"
#include "app/ProtectSettingViewController.h"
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
        std::function<std::string(int)> expected;
        // What the screen shows of the setting; nil where the save shows nothing of it.
        std::function<std::string(TimeRulesOutage&)> shown = nullptr;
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
    TimeHighSetting* periodList() const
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
             [](int i) { return std::string(i % 2 == 0 ? "2" : "1"); }},
            {"daily allowance", "UDTimeConfig", [](TimeRulesOutage& t) { t.openTab(1); },
             [](TimeRulesOutage& t, int i) { t.allowance()->picker()->pickRow(8175 + 1 + i, 0); },
             [](TimeRulesOutage& t) { ASSERT_TRUE(t.tapLastToolbarItem(t.allowance())); },
             [](TimeRulesOutage& t) -> UIView* { return t.allowance(); },
             [](TimeRulesOutage& t) { return t.rules.config(kDevice).timeLength; },
             [](int i) { return std::to_string((1 + i) * 60); }},
            {"weekly grid", "UDGamePeriod", [](TimeRulesOutage& t) { t.openTab(0); },
             // One more hour of Monday forbidden each turn.
             [](TimeRulesOutage& t, int i) { ASSERT_TRUE(t.driver->tap(t.grid()->hourCell(8 + i)->btn())); },
             [](TimeRulesOutage& t) { ASSERT_TRUE(t.tapLastToolbarItem(t.grid()->view().get())); },
             [](TimeRulesOutage& t) { return t.grid()->view().get(); },
             [](TimeRulesOutage& t) { return t.rules.gamePeriod(kDevice); },
             [](int i) {
                 std::string week;
                 for (int h = 0; h < 168; ++h)
                     week += std::string(week.empty() ? "" : ",") + (h >= 24 + 8 && h <= 24 + 8 + i ? "0000" : "1111");
                 return week;
             }},
        };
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
            if (s.shown) {
                EXPECT_EQ(s.shown(*this), before) << "the screen shows what the service kept";
            }
        }
        s.change(*this, failures);
        s.save(*this);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(driver->pumpUntil([&] {
            return s.toldOnSuccess ? hudText(s.resultView(*this)) == L("serviceBackMessage_ok") : s.held(*this) == s.expected(failures);
        }, 10));
        EXPECT_TRUE(settle());
        EXPECT_EQ(service.exchangeCount(s.saveType), start + static_cast<size_t>(failures) + 1);
        EXPECT_EQ(s.held(*this), s.expected(failures));
        if (s.shown) {
            EXPECT_EQ(s.shown(*this), s.expected(failures));
        }
    }

    // The period page's own changes: the switch of its rule and a period
    // swiped away. The deletion waits for its reply inside the swipe, so it
    // meets error replies only (no test can move the clock meanwhile).
    static std::vector<Screen> periodScreens()
    {
        return {
            {"period switch", "UDTimeConfig", [](TimeRulesOutage& t) { t.openTab(2); },
             [](TimeRulesOutage& t, int) { ASSERT_TRUE(t.driver->tap(t.periodList()->switchBtn())); },
             [](TimeRulesOutage&) {}, [](TimeRulesOutage& t) -> UIView* { return t.periodList(); },
             [](TimeRulesOutage& t) { return std::string(t.rules.config(kDevice).timeType == "2" ? "on" : "off"); },
             [](int) { return std::string("on"); },
             [](TimeRulesOutage& t) { return std::string(t.periodList()->switchBtn()->on() ? "on" : "off"); }},
            {"period deleted", "DLPeriod",
             [](TimeRulesOutage& t) {
                 t.rules.setPeriods(kDevice, {{"1,2,3,4,5", "08:00", "12:00", "0", "", "0"}, {"6", "14:00", "16:00", "0", "", "0"}});
                 t.openTab(2);
             },
             [](TimeRulesOutage& t, int) { ASSERT_TRUE(t.periodList()->table()->commitDelete(NSIndexPath::indexPathForRow(1, 0))); },
             [](TimeRulesOutage&) {}, [](TimeRulesOutage& t) -> UIView* { return t.periodList(); },
             [](TimeRulesOutage& t) {
                 std::string out;
                 for (const auto& p : t.rules.periods(kDevice)) out += p.sttm + "-" + p.edtm + " ";
                 return out;
             },
             [](int) { return std::string("08:00-12:00 "); },
             [](TimeRulesOutage& t) {
                 std::string out;
                 for (const auto& p : t.periodList()->rows()) out += p->titleStr().str() + "-" + p->titleStr_1().str() + " ";
                 return out;
             },
             false},
        };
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

namespace {

std::string screenName(const testing::TestParamInfo<size_t>& info)
{
    static const char* const names[] = {"ProtectMode", "DailyAllowance", "WeeklyGrid"};
    return names[info.param];
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Screens, TimeRulesOutage, testing::Values(size_t{0}, size_t{1}, size_t{2}), screenName);

namespace {

class PeriodPageOutage : public TimeRulesOutage {};

std::string periodScreenName(const testing::TestParamInfo<size_t>& info)
{
    static const char* const names[] = {"PeriodSwitch", "PeriodDeleted"};
    return names[info.param];
}

}  // namespace

// The period page while the service fails for a while: every tap is one
// request and ends as a failure the parent sees, the page shows what the
// service kept, and the first tap once it is back is the one kept.
TEST_P(PeriodPageOutage, ChangesWhileTheServiceFailsAreToldAndTheFirstAfterItIsKept)
{
    outageThenHealthy(periodScreens().at(GetParam()), Fault::Http500, 3);
}

INSTANTIATE_TEST_SUITE_P(Screens, PeriodPageOutage, testing::Values(size_t{0}, size_t{1}), periodScreenName);

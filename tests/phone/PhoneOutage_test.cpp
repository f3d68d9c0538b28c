// The phone's screens while the service is down for a while, then healthy
// again: each tap is one request and nothing asks again unbidden, no HUD or
// loading box is left up, what the screen shows stays true, a save that fails
// is told, and once the service is back the next tap works and the screen
// shows the service's state once.

#include <algorithm>
#include <functional>
#include <set>

#include "phone/FamilyViewController.h"
#include "phone/PhoneMoreViewController.h"
#include "phone/SwTimeHighSettingController.h"
#include "tests/phone/PhoneFixture.h"
#include "ui/LoadingBoxView.h"
#include "ui/ProgressHUD.h"

using namespace phonetest;
using servicedouble::Fault;

namespace {

// Two school periods, and the one the service holds once the other is gone.
const char* const kTwoPeriods =
    "<List><Week>1,2,3,4,5</Week><STTM>08:00</STTM><EDTM>12:00</EDTM><Type>1</Type><Remark></Remark><Holiday>0</Holiday></List>"
    "<List><Week>1,2</Week><STTM>13:00</STTM><EDTM>15:00</EDTM><Type>1</Type><Remark></Remark><Holiday>0</Holiday></List>";
const char* const kOnePeriod =
    "<List><Week>1,2,3,4,5</Week><STTM>08:00</STTM><EDTM>12:00</EDTM><Type>1</Type><Remark></Remark><Holiday>0</Holiday></List>";

class PhoneOutage : public PhoneTest, public testing::WithParamInterface<size_t> {
public:
    using Shown = std::vector<std::string>;
    struct Reading;
    struct Change;
    static std::vector<Reading> readings();
    static std::vector<Change> changes();

protected:
    // A HUD or loading box still up anywhere in the window.
    bool anyHudUp() const
    {
        return driver.find<ProgressHUD>([](ProgressHUD& h) { return h.window() && !h.hidden() && h.alpha() > 0.05; }) ||
               driver.find<LoadingBoxView>([](LoadingBoxView& b) { return b.window() && !b.boxHidden(); });
    }
    // A save's outcome flashed on the screen.
    bool told(const char* text) const
    {
        return driver.find<ProgressHUD>([&](ProgressHUD& h) { return h.window() && h.labelText() == NSString(text); }) != nullptr;
    }
    bool tapBarItem(UIBarButtonItem* item)
    {
        if (!item) return false;
        return driver.tap(item->customView ? item->customView.get() : item->barView().get());
    }

    PhoneHomeViewCtrl* home() const { return screen<PhoneHomeViewCtrl>(); }
    static NSString title(UIButton* b) { return b->titleForState(UIControlStateNormal); }
    Shown homeShown() const
    {
        PhoneHomeViewCtrl* h = home();
        if (!h) return {};
        return {title(h->lockButton()).str(), title(h->netButton()).str(), title(h->restrictButton()).str(),
                h->alertLine()->text().str()};
    }

    FamilyViewController* family() const { return dynamic_cast<FamilyViewController*>(topScreen()); }
    void openFamily()
    {
        ASSERT_NE(openPhone(), nullptr);
        auto* menu = openTab<PhoneMoreViewController>();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(tapRow(menu->lblRelatives.get()));
        settle();
        ASSERT_NE(family(), nullptr);
    }
    Shown numbersShown() const
    {
        Shown out;
        if (auto* f = family())
            for (const auto& row : f->tableData) out.push_back(row->phoneNo().str());
        return out;
    }
    Shown numbersHeld() const
    {
        Shown out;
        for (const auto& f : records.family(kPhoneUser))
            if (f.isDel == "0") out.push_back(f.phoneNo);
        return out;
    }

    // The school side of a school-managed phone's time tab.
    SwTimeHighSettingController* periods() const { return screen<SwTimeHighSettingController>(); }
    void openSchoolSide()
    {
        std::string devices = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser");
        const std::string managed = "<BID>13900139000</BID><Nick>Tom's phone</Nick><IsOnline>1</IsOnline><TaoCan>A</TaoCan>"
                                    "<EquipType>Phone</EquipType><ManageType>Home";
        const size_t at = devices.find(managed);
        ASSERT_NE(at, std::string::npos);
        devices.replace(at + managed.size() - 4, 4, "School");
        service.reply("RQManageUser", servicedouble::fillDates(devices));
        ASSERT_NE(openPhone(), nullptr);
        auto* tab = openTab<SwTimeHighSettingController>();
        ASSERT_NE(tab, nullptr);
        EXPECT_TRUE(driver.tapSegment(tab->seg.get(), 1));
        settle();
        settle();  // the protect mode is asked a moment after the periods
    }
    void addSchoolPeriod(double start, double end, std::vector<int> days)
    {
        SwTimeHighSettingController* tab = periods();
        ASSERT_NE(tab, nullptr);
        addPeriodAndReturn(tab, start, end, std::move(days));
    }
    // The exchanges of a TYPE the service answered.
    Shown answered(const char* type) const
    {
        size_t n = 0;
        for (const auto& e : service.exchanges()) n += e.type == type && e.fault == Fault::None;
        return {std::to_string(n)};
    }
    Shown periodsShown() const
    {
        Shown out;
        if (auto* tab = periods())
            for (const auto& p : tab->periods())
                out.push_back(p->titleStr().str() + "-" + p->titleStr_1().str() + " " + p->detailStr().str());
        return out;
    }

    // Rows shown while the service is down: each one the screen showed before,
    // none twice.
    static void expectNothingFalse(const Shown& shown, const Shown& before)
    {
        EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size()) << "a row shown twice";
        for (const auto& row : shown)
            EXPECT_NE(std::find(before.begin(), before.end(), row), before.end()) << row << " was never the service's";
    }
};

// A screen that reads from the service, as the parent reaches it and asks it
// to read again; what it shows; the service's state changed while it is down,
// and what the screen must show once it is back.
struct PhoneOutage::Reading {
    const char* name;
    const char* type;
    std::function<void(PhoneOutage&)> open;
    std::function<bool(PhoneOutage&)> readAgain;
    std::function<PhoneOutage::Shown(PhoneOutage&)> shown;
    std::function<void(PhoneOutage&)> changeHeld;
    std::function<PhoneOutage::Shown(PhoneOutage&)> afterwards;
};

std::vector<PhoneOutage::Reading> PhoneOutage::readings()
{
    return {
        {"home page", "RQHomePage", [](PhoneOutage& t) { ASSERT_NE(t.openPhone(), nullptr); },
         [](PhoneOutage& t) { return t.tapBarItem(t.home()->navigationItem()->rightBarButtonItem.get()); },
         [](PhoneOutage& t) { return t.homeShown(); },
         [](PhoneOutage& t) { t.records.setStatus(kPhone, {"1", "3", "1", "0"}); },  // the screen locked meanwhile
         [](PhoneOutage&) {
             return PhoneOutage::Shown{"homeviewctrl_unlockscreen", "homeviewctrl_cutnet", "phomeviewctrl_closeforbidden",
                                       "phomeviewctrl_nowstate: homeviewctrl_online homeviewctrl_lockscr"};
         }},
        {"family numbers", "RQFamilyPhone", [](PhoneOutage& t) { t.openFamily(); },
         [](PhoneOutage& t) { return t.tapBarItem(t.family()->navigationItem()->rightBarButtonItem.get()); },
         [](PhoneOutage& t) { return t.numbersShown(); },
         [](PhoneOutage& t) {
             auto held = t.records.family(kPhoneUser);
             held.push_back({"13712345678", "Gran", "亲情", "0", "2026-12-10 09:00:00", "0"});
             t.records.setFamily(kPhoneUser, held);
         },
         [](PhoneOutage&) { return PhoneOutage::Shown{"13800138001", "01062751234", "13712345678"}; }},
        {"school periods", "RQPeriod",
         [](PhoneOutage& t) {
             t.service.reply("RQPeriod", kTwoPeriods);
             t.openSchoolSide();
         },
         [](PhoneOutage& t) { return t.tapBarItem(t.periods()->navigationItem()->rightBarButtonItem.get()); },
         [](PhoneOutage& t) { return t.periodsShown(); },
         [](PhoneOutage& t) { t.service.reply("RQPeriod", kOnePeriod); },
         [](PhoneOutage&) { return PhoneOutage::Shown{"08:00-12:00 1,2,3,4,5"}; }},
    };
}

class PhoneReadingOutage : public PhoneOutage {};

// Down for three reads, then healthy: each read asked is one request, none is
// asked unbidden, no box stays, nothing shown is false; the read once the
// service is back shows its state, each row once.
TEST_P(PhoneReadingOutage, ReadsWhileTheServiceFailsLeaveNoBoxAndTheFirstAfterShowsTheServiceOnce)
{
    const Reading r = readings().at(GetParam());
    r.open(*this);
    if (HasFatalFailure()) return;
    settle();
    const Shown before = r.shown(*this);
    ASSERT_FALSE(before.empty());
    const size_t failures = 3;
    service.failNext(r.type, Fault::Http500, failures);
    const size_t start = service.exchangeCount(r.type);
    for (size_t i = 0; i < failures; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(r.readAgain(*this));
        ASSERT_TRUE(driver.pumpUntil([&] { return service.exchangeCount(r.type) > start + i; }, 10));
        settle();
        EXPECT_EQ(service.exchangeCount(r.type), start + i + 1) << "one request per tap";
        EXPECT_FALSE(anyHudUp()) << "no box is left up";
        expectNothingFalse(r.shown(*this), before);
    }
    // Left alone, the screen asks nothing more.
    driver.advanceClock(120);
    settle();
    EXPECT_EQ(service.exchangeCount(r.type), start + failures) << "nothing is asked unbidden";

    r.changeHeld(*this);
    ASSERT_TRUE(r.readAgain(*this));
    ASSERT_TRUE(driver.pumpUntil([&] { return r.shown(*this) == r.afterwards(*this); }, 10));
    settle();
    EXPECT_EQ(r.shown(*this), r.afterwards(*this));
    EXPECT_EQ(service.exchangeCount(r.type), start + failures + 1);
    EXPECT_FALSE(anyHudUp());
}

std::string readingName(const testing::TestParamInfo<size_t>& info)
{
    static const char* const names[] = {"HomePage", "FamilyNumbers", "SchoolPeriods"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Screens, PhoneReadingOutage, testing::Range(size_t{0}, PhoneReadingOutage::readings().size()), readingName);

// A change the parent makes, as it is tapped; the failure it tells; what the
// screen shows of it and what the service holds; both once a change has gone
// through after the outage. The reads the screen makes after a save are down
// with the service.
struct PhoneOutage::Change {
    const char* name;
    const char* type;
    std::vector<const char*> readsDown;
    std::function<void(PhoneOutage&)> open;
    std::function<void(PhoneOutage&)> change;
    const char* failed;
    const char* succeeded;
    std::function<PhoneOutage::Shown(PhoneOutage&)> shown;
    std::function<PhoneOutage::Shown(PhoneOutage&)> held;
    PhoneOutage::Shown shownAfter, heldAfter;
};

std::vector<PhoneOutage::Change> PhoneOutage::changes()
{
    return {
        {"restrict mode", "UDTimeConfig", {"RQHomePage"}, [](PhoneOutage& t) { ASSERT_NE(t.openPhone(), nullptr); },
         [](PhoneOutage& t) { ASSERT_TRUE(t.driver.tap(t.home()->restrictButton())); }, "serviceBackMessage_failed",
         "serviceBackMessage_ok", [](PhoneOutage& t) { return PhoneOutage::Shown{title(t.home()->restrictButton()).str()}; },
         [](PhoneOutage& t) { return PhoneOutage::Shown{t.records.status(kPhone).unlimited}; },
         {"phomeviewctrl_openforbidden"}, {"1"}},
        {"one-key lock", "ADCmd", {"RQHomePage"}, [](PhoneOutage& t) { ASSERT_NE(t.openPhone(), nullptr); },
         [](PhoneOutage& t) { ASSERT_TRUE(t.driver.tap(t.home()->lockButton())); }, "serviceBackMessage_failed",
         "phomeviewctrl_setsuccesstolock", [](PhoneOutage& t) { return PhoneOutage::Shown{title(t.home()->lockButton()).str()}; },
         [](PhoneOutage& t) { return PhoneOutage::Shown{t.records.status(kPhone).screenStatus}; },
         {"homeviewctrl_unlockscreen"}, {"1"}},
        {"family number added", "ADFamilyPhone", {"RQFamilyPhone"}, [](PhoneOutage& t) { t.openFamily(); },
         [](PhoneOutage& t) {
             ASSERT_TRUE(t.driver.tap(t.family()->btnAdd.get()));
             ASSERT_TRUE(t.family()->phoneNo_ && t.family()->phoneName_);
             t.driver.type(t.family()->phoneNo_.get(), "13712345678");
             t.driver.type(t.family()->phoneName_.get(), "Gran");
             t.driver.pressAlertButton(0);
         },
         "serviceBackMessage_failed", nullptr, [](PhoneOutage& t) { return t.numbersShown(); },
         [](PhoneOutage& t) { return t.numbersHeld(); }, {"13800138001", "01062751234", "13712345678"},
         {"13800138001", "01062751234", "13712345678"}},
        {"school period deleted", "DLPeriod", {"RQPeriod"},
         [](PhoneOutage& t) {
             t.service.reply("RQPeriod", kTwoPeriods);
             t.openSchoolSide();
             if (t.HasFatalFailure()) return;
             t.service.reply("DLPeriod", "<Code>0</Code><Desc>成功</Desc>");
             EXPECT_TRUE(t.driver.tapRow(t.periods()->tableView(), NSIndexPath::indexPathForRow(0, 1)));  // Tuesday opens
         },
         // The 13:00 to 15:00 period under Tuesday.
         [](PhoneOutage& t) { ASSERT_TRUE(t.driver.deleteRow(t.periods()->tableView(), NSIndexPath::indexPathForRow(2, 1))); },
         "serviceBackMessage_failed", "serviceBackMessage_ok", [](PhoneOutage& t) { return t.periodsShown(); },
         [](PhoneOutage& t) { return t.answered("DLPeriod"); },
         {"08:00-12:00 1,2,3,4,5"}, {"1"}},
        // Additions fail while the list is still read: the school side as
        // the service keeps it (one school period), Saturday 14:00 to 16:30 added.
        {"school period added", "ADPeriod", {}, [](PhoneOutage& t) { t.openSchoolSide(); },
         [](PhoneOutage& t) { t.addSchoolPeriod(14 * 3600, 16 * 3600 + 30 * 60, {5}); }, "serviceBackMessage_failed",
         nullptr, [](PhoneOutage& t) { return t.periodsShown(); }, [](PhoneOutage& t) { return t.answered("ADPeriod"); },
         {"08:00-16:00 1,2,3,4,5", "14:00-16:30 6"}, {"1"}},
    };
}

class PhoneChangeOutage : public PhoneOutage {};

}  // namespace

// Down for three taps, then healthy: each tap is one request and its failure
// is told, the screen shows what the service still holds and no HUD stays;
// the first tap once it is back is taken, and shown once.
TEST_P(PhoneChangeOutage, ChangesWhileTheServiceFailsAreToldEachTimeAndTheFirstAfterIsTaken)
{
    const Change c = changes().at(GetParam());
    c.open(*this);
    if (HasFatalFailure()) return;
    settle();
    const Shown shownBefore = c.shown(*this), heldBefore = c.held(*this);
    const size_t failures = 3;
    service.failNext(c.type, Fault::Http500, failures);
    for (const char* read : c.readsDown) service.fault(read, Fault::Http500);
    const size_t start = service.exchangeCount(c.type);
    for (size_t i = 0; i < failures; ++i) {
        SCOPED_TRACE(i);
        c.change(*this);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(driver.pumpUntil([&] { return told(c.failed); }, 10)) << "the failure is told";
        settle();
        EXPECT_EQ(service.exchangeCount(c.type), start + i + 1) << "one request per tap";
        EXPECT_FALSE(anyHudUp()) << "no HUD is left up";
        EXPECT_EQ(c.shown(*this), shownBefore) << "the screen shows what the service still holds";
        EXPECT_EQ(c.held(*this), heldBefore);
    }
    for (const char* read : c.readsDown) service.fault(read, Fault::None);

    c.change(*this);
    if (HasFatalFailure()) return;
    if (c.succeeded) {
        ASSERT_TRUE(driver.pumpUntil([&] { return told(c.succeeded); }, 10));
    }
    ASSERT_TRUE(driver.pumpUntil([&] { return c.shown(*this) == c.shownAfter; }, 10));
    settle();
    EXPECT_EQ(service.exchangeCount(c.type), start + failures + 1);
    EXPECT_EQ(c.shown(*this), c.shownAfter);
    EXPECT_EQ(c.held(*this), c.heldAfter);
    EXPECT_FALSE(anyHudUp());
}

namespace {

std::string changeName(const testing::TestParamInfo<size_t>& info)
{
    static const char* const names[] = {"RestrictMode", "OneKeyLock", "FamilyNumberAdded", "SchoolPeriodDeleted", "SchoolPeriodAdded"};
    return names[info.param];
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Screens, PhoneChangeOutage, testing::Range(size_t{0}, PhoneChangeOutage::changes().size()), changeName);

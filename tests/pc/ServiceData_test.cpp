// What the service sends over months of a family's use, through the PC
// screens against the double: names in every script, fields left out or
// sent empty, numbers at, inside and past their range, pages that shift
// between two loads, refused reads and refreshes, and a phone clock that is
// not the service's. What a screen shows is what the service means, no
// screen shows "(null)", and nothing the parent saved is changed by a value
// they never saw.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <type_traits>

#include "app/ScreenKit.h"
#include "app/TimeLimitViewController.h"
#include "pc/HomeViewCtrl.h"
#include "pc/ImageViewListController.h"
#include "pc/LimitViewController.h"
#include "pc/ListViewController.h"
#include "pc/PercentView.h"
#include "pc/GameRankingViewController.h"
#include "pc/UrlRankingViewController.h"
#include "pc/RecordDetailInfoView.h"
#include "pc/RecordHomeViewController.h"
#include "pc/RecordListView.h"
#include "pc/SwRecordHomeViewController.h"
#include "pc/SwTimeLenSetting.h"
#include "pc/TimeHourSetting.h"
#include "pc/TypeStatisticsPage.h"
#include "platform/testing/NXScreenLint.h"
#include "protocol/Constant.h"
#include "protocol/GetCapture.h"
#include "protocol/Internet.h"
#include "tests/app/ServiceTexts.h"
#include "tests/pc/PCRecordFixture.h"
#include "ui/PixImageView.h"
#include "ui/PixPhotoViewController.h"
#include "ui/PixPhotoViews.h"

namespace {

using servicedouble::Exchange;
using servicedouble::Reply;
using servicedouble::ServiceDouble;

using servicetexts::bytes;
using servicetexts::caseName;
using servicetexts::everyScreenAndValue;
using servicetexts::element;
using servicetexts::fields;
using servicetexts::kRefusal;
using servicetexts::NamedRow;
using servicetexts::ScreenAndValue;
using servicetexts::scripts;
using servicetexts::Sent;
using servicetexts::sentValues;

class ServiceData : public PCRecordFixture {
protected:
    void SetUp() override
    {
        PCRecordFixture::SetUp();
        Constant::setServerTime("2026-12-07 08:55:00");
    }

    // Every later exchange of the TYPE is answered with the BODY content.
    void answer(const std::string& type, const std::string& body)
    {
        service.on(type, [body](const Exchange& e) { return Reply{ServiceDouble::innerReply(e, body)}; });
    }
    // The texts on screen that show "(null)".
    std::vector<std::string> nullTexts() const
    {
        std::vector<std::string> out;
        for (const auto& f : NXLintViewTree(driver->window()))
            if (f.rule == "null text") out.push_back(NXLintDescription(f));
        return out;
    }

    // The shares the percentage rows inside the view show, top to bottom.
    static std::vector<std::string> sharesIn(UIView* inside)
    {
        std::vector<std::pair<CGFloat, std::string>> rows;
        std::function<void(UIView*)> collect = [&](UIView* v) {
            if (auto* row = dynamic_cast<PercentView*>(v->viewController()))
                rows.emplace_back(v->convertRect(v->bounds(), nullptr).origin.y, row->percentLabel->text().str());
            for (const auto& sub : v->subviews()) collect(sub.get());
        };
        collect(inside);
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.second);
        return out;
    }

    // The table scrolled as the parent scrolls it until the row is in view: its cell.
    std::shared_ptr<UITableViewCell> scrolledTo(UITableView* table, size_t row)
    {
        const NSIndexPath at = NSIndexPath::indexPathForRow(static_cast<NSInteger>(row), 0);
        const CGFloat bottom = CGRectGetMaxY(table->rectForRowAtIndexPath(at)) - table->bounds().size.height;
        driver->scrollTo(table, CGPointMake(0, std::max<CGFloat>(0, bottom)));
        table->layoutSubviews();
        return table->cellForRowAtIndexPath(at);
    }

    // The record list the records tab's Search opens, tapped as the parent does.
    ListViewController* openRecordSearch()
    {
        if (!showTabNamed<SwRecordHomeViewController>() ||
            !tapSearch())
            return nullptr;
        driver->advanceClock(1);
        return top<ListViewController>();
    }

    // ---- The home page -----------------------------------------------------
    bool showHome()
    {
        home = showTabNamed<HomeViewCtrl>();
        return home && waitFor("RQHomePage") && homeSettled();
    }
    // The page's loads have ended and their outcome is applied.
    bool homeSettled()
    {
        const bool ended = NSThread::joinDetachedThreads(10);
        driver->pumpUntil([] { return false; }, 0.05);
        return ended;
    }
    bool refreshHome()
    {
        const size_t before = sent("RQHomePage").size();
        return tapItem(home->navigationItem()->rightBarButtonItem) && waitFor("RQHomePage", before + 1) && homeSettled();
    }
    // The four last-use labels: site, its time, program, its time.
    std::vector<NSString> lastUse() const
    {
        return {home->mCurrentOpenRecordFirst->text(), home->mCurrentOpenRecordFirstTime->text(),
                home->mCurrentOpenRecordSecond->text(), home->mCurrentOpenRecordSecondTime->text()};
    }

    // ---- The time tab ------------------------------------------------------
    TimeLimitViewController* grid() const
    {
        auto* host = dynamic_cast<TimeHourSetting*>(tab->view()->viewWithTag(TimeSetViewController::kHourTag));
        return host ? host->grid() : nullptr;
    }
    SwTimeLenSetting* allowance() const
    {
        return dynamic_cast<SwTimeLenSetting*>(tab->view()->viewWithTag(TimeSetViewController::kAllowanceTag));
    }
    // The tab's page of the segment, made afresh: each page reads the time
    // configuration as it is made.
    bool showTimePage(NSInteger segment)
    {
        auto choose = [&](NSInteger s) {
            const size_t reads = sent("RQTimeConfig").size();
            const bool read = tapSegment(tab->seg.get(), s) && waitFor("RQTimeConfig", reads + 1);
            settle();
            return read;
        };
        if (tab->seg->selectedSegmentIndex() == segment && !choose(segment == 0 ? 1 : 0)) return false;
        return choose(segment);
    }
    UIToolbar* toolbarIn(UIView* page) const
    {
        return driver->find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(page); });
    }

    std::shared_ptr<HomeViewCtrl> home;
};

}  // namespace

// ---- The PC home page ----------------------------------------------------------

// A site and a program named in each script are shown as the service sent
// them, their times too, and nothing on the page reads "(null)".
TEST_F(ServiceData, TheHomePageShowsEveryNameAsTheServiceSentIt)
{
    ASSERT_TRUE(showHome());
    for (const auto& s : scripts()) {
        answer("RQHomePage", element("IsOnline", "1") + element("UsedTime", "95") + element("UsingUrl", s.text) +
                                 element("UrlTime", "2026-12-07 08:01:02") + element("UsingGame", s.text + " 2") +
                                 element("GameTime", s.text) + element("BadUrls", "0") + element("LimitUrls", "0") +
                                 element("LimitGames", "0") + element("NetworkStatus", "3") + element("ScreenStatus", "2"));
        ASSERT_TRUE(refreshHome()) << s.name;
        EXPECT_EQ(lastUse(), (std::vector<NSString>{s.text, "2026-12-07 08:01:02", s.text + " 2", s.text})) << s.name;
        EXPECT_EQ(nullTexts(), std::vector<std::string>{}) << s.name;
    }
}

// A day without browsing leaves the last-use fields out, or sends them
// empty: either way the labels are empty. Counts that are missing, no number
// or below zero count nothing; the rows show each count as a number.
TEST_F(ServiceData, TheHomePageShowsMissingTextsAsEmptyAndCountsAsNumbers)
{
    ASSERT_TRUE(showHome());
    const std::string status = element("IsOnline", "1") + element("UsedTime", "0") + element("NetworkStatus", "3") +
                               element("ScreenStatus", "2");
    const struct {
        const char* what;
        std::string lastUse;
    } days[] = {
        {"left out", ""},
        {"present and empty", element("UsingUrl", "") + element("UrlTime", "") + element("UsingGame", "") + element("GameTime", "")},
    };
    for (const auto& day : days) {
        answer("RQHomePage", status + day.lastUse + element("BadUrls", "0"));
        ASSERT_TRUE(refreshHome()) << day.what;
        EXPECT_EQ(lastUse(), (std::vector<NSString>{"", "", "", ""})) << day.what;
        EXPECT_EQ(nullTexts(), std::vector<std::string>{}) << day.what;
    }

    const NSString times = L("homeviewctrl_times");
    const struct {
        std::string counts;  // BadUrls, LimitUrls, LimitGames as sent
        long long sum;
        std::vector<long long> rows;
    } cases[] = {
        {element("LimitUrls", "2"), 2, {0, 2, 0}},                                                    // two left out
        {element("BadUrls", "") + element("LimitUrls", "abc") + element("LimitGames", "3"), 3, {0, 0, 3}},
        {element("BadUrls", "-4") + element("LimitUrls", "1") + element("LimitGames", "1"), 2, {0, 1, 1}},
        {element("BadUrls", "2147483647") + element("LimitUrls", "2147483647") + element("LimitGames", "1"), 4294967295LL,
         {2147483647, 2147483647, 1}},
    };
    for (const auto& c : cases) {
        answer("RQHomePage", status + c.counts);
        ASSERT_TRUE(refreshHome()) << c.counts;
        EXPECT_EQ(home->mTopAlertClewLabel->text(),
                  NSString::stringWithFormat("%@  %lld %@", L("homeviewctrl_todayalert"), c.sum, localizedForCount("homeviewctrl_times", c.sum)))
            << c.counts;
        const UILabel* rows[] = {home->mTopAlertDetailClewFirst.get(), home->mTopAlertDetailClewSecond.get(),
                                 home->mTopAlertDetailClewThird.get()};
        for (size_t i = 0; i < 3; ++i) {
            ASSERT_NE(rows[i], nullptr);
            EXPECT_EQ(rows[i]->text(), NSString::stringWithFormat("%lld %@", c.rows[i], localizedForCount("homeviewctrl_times", c.rows[i])))
                << c.counts << " row " << i;
        }
    }
}

// "Online, 1 h 35 min, www.example.edu": a refresh the service refuses, or
// that never comes, keeps all of it and says the page could not be refreshed.
TEST_F(ServiceData, ARefusedHomeRefreshKeepsWhatIsShownAndSaysSo)
{
    servicedouble::PCStatus status;
    status.usedTime = "95";
    model.setStatus(kDevice, status);
    ASSERT_TRUE(showHome());
    const NSString used = home->mTodayUserComputerTotalTime->text();
    const auto shown = lastUse();
    ASSERT_EQ(home->mTodayUserOnline->text(), L("homeviewctrl_online"));
    ASSERT_EQ(used, HomeViewCtrl::getHourStrByMinStr("95"));
    ASSERT_EQ(shown[0], "www.example.edu");
    settle();

    answer("RQHomePage", kRefusal);
    ASSERT_TRUE(refreshHome());
    EXPECT_TRUE(driver->pumpUntil([&] { return hudText(home->view().get()) == L("homeviewctrl_loadfail"); }, 5));
    EXPECT_EQ(home->mTodayUserOnline->text(), L("homeviewctrl_online"));
    EXPECT_EQ(home->mTodayUserComputerTotalTime->text(), used);
    EXPECT_EQ(lastUse(), shown);
    EXPECT_EQ(home->oneKeyCloseNet->titleForState(UIControlStateNormal), L("homeviewctrl_cutnet")) << "the network is not cut";
    EXPECT_EQ(nullTexts(), std::vector<std::string>{});
    settle();

    service.fault("RQHomePage", servicedouble::Fault::Http500);
    ASSERT_TRUE(refreshHome());
    EXPECT_TRUE(driver->pumpUntil([&] { return hudText(home->view().get()) == L("homeviewctrl_loadfail"); }, 5));
    EXPECT_EQ(lastUse(), shown);
    settle();
}

// ---- The daily allowance ------------------------------------------------------

// The allowance the service holds is one value within the day: the line and
// the wheels show it alike, and Submit without a touch sends it back as shown.
TEST_F(ServiceData, AnAllowanceOutsideTheDayIsShownAndSentBackAsOneValueWithinIt)
{
    showTab();
    ASSERT_TRUE(waitFor("RQTimeConfig"));  // the hour grid has loaded
    settle();
    const struct {
        const char* loaded;  // TimeLength as sent; nullptr: left out
        int hours, minutes, sent;
    } cases[] = {
        {"150", 2, 30, 150},   {"0", 0, 0, 0},           {"1439", 23, 59, 1439}, {"1440", 24, 0, 1440},
        {"-30", 0, 0, 0},      {"1500", 24, 0, 1440},    {"100000", 24, 0, 1440}, {"abc", 0, 0, 0},
        {nullptr, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string what = c.loaded ? c.loaded : "left out";
        answer("RQTimeConfig", element("CmdType", "1") + element("TimeType", "0") +
                                   (c.loaded ? element("TimeLength", c.loaded) : std::string()) + element("Unlimited", "0"));
        ASSERT_TRUE(showTimePage(1)) << what;
        SwTimeLenSetting* page = allowance();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->lblSelectTime()->text(),
                  NSString::stringWithFormat("%@ %d %@ %d %@", L("timelenctrl_yourselecttime"), c.hours, L("timelenctrl_hour"),
                                             c.minutes, L("timelenctrl_min")))
            << what;
        EXPECT_EQ(page->picker()->selectedRowInComponent(0) % 25, c.hours) << what;
        EXPECT_EQ(page->picker()->selectedRowInComponent(1) % 60, c.minutes) << what;

        const size_t saves = sent("UDTimeConfig").size();
        ASSERT_TRUE(tapItem(toolbarIn(page)->items().back())) << what;
        ASSERT_TRUE(waitFor("UDTimeConfig", saves + 1)) << what;
        EXPECT_NE(sent("UDTimeConfig").back().message.find("<TimeLength>" + std::to_string(c.sent) + "</TimeLength>"),
                  std::string::npos)
            << what;
        settle();
    }
}

// ---- The protect mode on the hour grid -----------------------------------------

namespace {

// A protect-mode read that names no mode the grid knows: what, the reply.
struct UnknownMode {
    const char* what;
    std::string reply;
};

void PrintTo(const UnknownMode& read, std::ostream* out) { *out << read.what; }

const std::vector<UnknownMode>& unknownModes()
{
    static const std::vector<UnknownMode> all = {
        {"refused", kRefusal},
        {"CmdType left out", element("TimeType", "-1") + element("TimeLength", "0")},
        {"CmdType empty", element("CmdType", "") + element("TimeType", "-1")},
        {"CmdType past the modes", element("CmdType", "3")},
        {"CmdType below the modes", element("CmdType", "-2")},
        {"CmdType no number", element("CmdType", "lock")},
    };
    return all;
}

// A mode the service names: what, its CmdType, the boxes chosen for it.
struct KnownMode {
    const char* what;
    const char* cmdType;
    bool net, screen;
};

void PrintTo(const KnownMode& mode, std::ostream* out) { *out << mode.what; }

constexpr KnownMode kKnownModes[] = {
    {"neither", "-1", false, false},
    {"cut the network only", "0", true, false},
    {"lock the screen only", "1", false, true},
    {"both", "2", true, true},
};

template <typename Mode>
std::string modeCaseName(const testing::TestParamInfo<Mode>& info)
{
    return caseName({info.param.what});
}

// Each case opens the time tab afresh in a program of its own, so that the
// cases run side by side.
class ServiceDataUnknownProtectMode : public ServiceData, public testing::WithParamInterface<UnknownMode> {};
class ServiceDataKnownProtectMode : public ServiceData, public testing::WithParamInterface<KnownMode> {};

}  // namespace

// A protect-mode read that is refused, or names no mode the grid knows,
// shows the mode as unknown (neither box chosen, both dimmed); the next
// week's save leaves the mode out, so the PC's "lock the screen only" stays.
// Once the parent chooses, the choice goes with the save.
TEST_P(ServiceDataUnknownProtectMode, AProtectModeTheGridNeverReceivedIsNeverSentBack)
{
    const UnknownMode& read = GetParam();
    rules.setConfig(kDevice, {"1", "-1", "0", "0", ""});  // lock the screen only
    showTab();
    ASSERT_TRUE(waitFor("RQTimeConfig"));  // the hour grid has loaded
    settle();
    answer("RQTimeConfig", read.reply);
    ASSERT_TRUE(showTimePage(0)) << read.what;
    TimeLimitViewController* g = grid();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->protectModeKnown()) << read.what;
    EXPECT_FALSE(g->btnNet->selected()) << read.what;
    EXPECT_FALSE(g->btnScr->selected()) << read.what;
    EXPECT_LT(g->btnNet->alpha(), 1) << read.what << ": shown as unknown";

    ASSERT_TRUE(driver->tap(g->hourCell(20)->btn())) << read.what;
    const size_t weeks = sent("UDGamePeriod").size(), modes = sent("UDTimeConfig").size();
    ASSERT_TRUE(tapItem(toolbarIn(g->view().get())->items().back())) << read.what;
    ASSERT_TRUE(waitFor("UDGamePeriod", weeks + 1)) << read.what;
    EXPECT_TRUE(NSThread::joinDetachedThreads(10));
    driver->pumpUntil([] { return false; }, 0.05);
    settle();
    EXPECT_EQ(sent("UDTimeConfig").size(), modes) << read.what << ": no mode sent";
    EXPECT_EQ(rules.config(kDevice).cmdType, "1") << read.what;

    // The parent chooses from the unknown state: what the boxes show goes.
    ASSERT_TRUE(driver->tap(g->btnNet.get())) << read.what;
    EXPECT_TRUE(g->protectModeKnown()) << read.what;
    EXPECT_EQ(g->btnNet->alpha(), 1) << read.what;
    const size_t chosen = sent("UDTimeConfig").size();
    ASSERT_TRUE(tapItem(toolbarIn(g->view().get())->items().back())) << read.what;
    ASSERT_TRUE(waitFor("UDTimeConfig", chosen + 1)) << read.what;
    settle();
    EXPECT_EQ(rules.config(kDevice).cmdType, "0") << read.what << ": cut the network only, as chosen";
}

INSTANTIATE_TEST_SUITE_P(EachRead, ServiceDataUnknownProtectMode, testing::ValuesIn(unknownModes()), modeCaseName<UnknownMode>);

// Each mode the service names shows as it is.
TEST_P(ServiceDataKnownProtectMode, EachModeTheServiceNamesShowsAsItIs)
{
    const KnownMode& mode = GetParam();
    rules.setConfig(kDevice, {mode.cmdType, "-1", "0", "0", ""});
    showTab();
    ASSERT_TRUE(waitFor("RQTimeConfig"));  // the hour grid has loaded
    settle();
    ASSERT_TRUE(showTimePage(0)) << mode.what;
    ASSERT_NE(grid(), nullptr);
    EXPECT_TRUE(grid()->protectModeKnown()) << mode.what;
    EXPECT_EQ(grid()->btnNet->selected(), mode.net) << mode.what;
    EXPECT_EQ(grid()->btnScr->selected(), mode.screen) << mode.what;
}

INSTANTIATE_TEST_SUITE_P(EachMode, ServiceDataKnownProtectMode, testing::ValuesIn(kKnownModes), modeCaseName<KnownMode>);

// ---- Names in the black lists and the statistics --------------------------------

// A site of the black list, its kind and name in each script, is listed as
// the service sent it; a kind or name left out or sent empty shows empty.
TEST_F(ServiceData, TheBlackListShowsEveryNameAsTheServiceSentIt)
{
    std::vector<std::pair<std::string, NSString>> rules;  // the List's content as sent, the name shown
    for (const auto& s : scripts())
        rules.emplace_back(element("UrlBlack", "site" + std::to_string(rules.size()) + ".example") + element("UrlType", s.text) +
                               element("UrlName", s.text),
                           s.text);
    rules.emplace_back(element("UrlBlack", "left-out.example"), "");
    rules.emplace_back(element("UrlBlack", "empty.example") + element("UrlType", "") + element("UrlName", ""), "");
    std::string reply = element("TotalRecord", std::to_string(rules.size()));
    for (const auto& rule : rules) reply += "<List>" + rule.first + "</List>";
    answer("RQUrlRuleSelf", reply);

    LimitViewController* limits = openBlackLists();
    ASSERT_NE(limits, nullptr);
    ASSERT_EQ(limits->webList().rules.size(), rules.size());
    for (size_t r = 0; r < rules.size(); ++r) {
        auto cell = scrolledTo(limits->myTableview.get(), r);
        ASSERT_NE(cell, nullptr) << rules[r].first;
        for (NSInteger tag : {20001, 20002}) {
            auto* label = dynamic_cast<UILabel*>(cell->viewWithTag(tag));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text().str(), rules[r].second.str()) << rules[r].first << " tag " << tag;
        }
    }
    EXPECT_EQ(nullTexts(), std::vector<std::string>{});
}

// The day's most visited sites, named in each script, are named so beside
// their bars; a name left out or sent empty shows empty.
TEST_F(ServiceData, TheRankingShowsEveryNameAsTheServiceSentIt)
{
    std::vector<std::string> names;
    for (const auto& s : scripts()) names.push_back(s.text);
    names.push_back("");
    names.push_back("");
    std::string reply = element("TotalRecord", std::to_string(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        // Counts fall row by row, so the rows keep this order.
        const std::string count = element("Num", std::to_string(100 - i));
        reply += "<List>" + (i + 1 == names.size() ? std::string() : element("Url", names[i])) + count + "</List>";
    }
    answer("RQUrlBrowse", reply);

    auto ranking = UIViewController::init<UrlRankingViewController>();
    nav = UINavigationController::initWithRootViewController(ranking);
    driver->show(nav);
    ASSERT_TRUE(waitFor("RQUrlBrowse"));
    ASSERT_TRUE(driver->pumpUntil([&] { return ranking->topTenList.size() == names.size() + 1; }, 10));
    settle();
    for (size_t i = 0; i < names.size(); ++i) {
        auto cell = scrolledTo(ranking->tableview.get(), i + 1);
        ASSERT_NE(cell, nullptr) << i;
        UIView* shown = driver->findView(
            [&](UIView& v) { return dynamic_cast<PercentView*>(v.viewController()) && v.isDescendantOfView(cell.get()); });
        ASSERT_NE(shown, nullptr) << i;
        auto* row = static_cast<PercentView*>(shown->viewController());
        EXPECT_EQ(row->buttonTitle->text().str(), names[i]) << i;
    }
    EXPECT_EQ(nullTexts(), std::vector<std::string>{});
}

namespace {

std::string valueCaseName(const testing::TestParamInfo<std::size_t>& info) { return caseName({sentValues()[info.param].first}); }

// Each case lists the day's visits in a program of its own and checks the
// row of one value (an index into sentValues()), so that the cases run side
// by side.
class ServiceDataVisits : public ServiceData, public testing::WithParamInterface<std::size_t> {};

}  // namespace

// The day's visits, their sites named in each script, are listed as the
// service sent them, and the detail button asks about the site by that name.
// A site left out or sent empty shows empty and has nothing to put on the
// black list: no detail button, no question.
TEST_P(ServiceDataVisits, TheDaysVisitsShowEverySiteAsTheServiceSentIt)
{
    const auto values = sentValues();  // a visit's row for each, in this order
    std::string reply = element("TotalRecord", std::to_string(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        reply += "<List>" + fields({"Url"}, values[i].second) + element("Num", std::to_string(100 - i)) + element("Allowed", "2") +
                 "</List>";
    answer("RQUrlAccess", reply);

    auto screen = UIViewController::init<RecordListView>();
    nav = UINavigationController::initWithRootViewController(screen);
    driver->show(nav);
    auto* web = screen->urlView();
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(driver->pumpUntil([&] { return !web->fetching() && web->list.size() == values.size(); }, 10));
    EXPECT_TRUE(NSThread::joinDetachedThreads(10));
    settle();

    const size_t r = GetParam();
    const auto& [what, value] = values[r];
    const std::string site = value.value_or("");
    auto cell = std::dynamic_pointer_cast<ListViewCell>(scrolledTo(web->tableView(), r));
    ASSERT_NE(cell, nullptr) << what;
    EXPECT_EQ(cell->titleLabel->text().str(), site) << what;
    const bool named = !site.empty();
    EXPECT_EQ(cell->accessoryType, named ? UITableViewCellAccessoryDetailDisclosureButton : UITableViewCellAccessoryNone) << what;
    EXPECT_EQ(nullTexts(), std::vector<std::string>{}) << what;

    if (!named) {
        EXPECT_EQ(cell->accessoryPart(), nullptr) << what;
        return;
    }
    ASSERT_TRUE(driver->tap(cell->accessoryPart())) << what;
    auto* alert = dynamic_cast<UIAlertView*>(driver->visibleAlert());
    ASSERT_NE(alert, nullptr) << what;
    EXPECT_EQ(alert->message,
              NSString::stringWithFormat("%@\"%@\"%@", L("urlviewctrl_willset"), NSString(site), L("urlviewctrl_toforbiddenlist")))
        << what;
    driver->pressAlertButton(1);
    driver->advanceClock(1);
}

INSTANTIATE_TEST_SUITE_P(EachSite, ServiceDataVisits, testing::Range<std::size_t>(0, sentValues().size()), valueCaseName);

// ---- The service's day ----------------------------------------------------------

namespace {

// The phone's clock against the service's: the driver's clock is the phone's.
struct Clock {
    const char* what;
    const char* serverTime;  // told at the login, five minutes before the phone's 09:00
    const char* serviceDay;
};

const Clock kClocks[] = {
    {"the phone a day ahead", "2026-12-06 08:55:00", "2026-12-06"},
    {"the phone a year behind", "2027-12-07 08:55:00", "2027-12-07"},
    {"the phone in step", "2026-12-07 08:55:00", "2026-12-07"},
};

}  // namespace

// The records tab opens on the service's day, and its first Search finds
// that day's records without the alert.
TEST_F(ServiceData, TheRecordsTabOpensOnTheServicesDay)
{
    for (const Clock& c : kClocks) {
        Constant::setServerTime(c.serverTime);
        auto tab = showTabNamed<SwRecordHomeViewController>();
        ASSERT_NE(tab, nullptr);
        auto* picker = dynamic_cast<UIDatePicker*>(tab->view()->viewWithTag(SwRecordHomeViewController::kDatePickerTag));
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(Constant::dateToString(NSDate::dateWithTimeIntervalSince1970(picker->date())).substringToIndex(10),
                  NSString(c.serviceDay))
            << c.what;
        const size_t before = sent("RQUrlAccess").size();
        ASSERT_TRUE(tapSearch());
        EXPECT_EQ(driver->visibleAlert(), nullptr) << c.what;
        if (driver->visibleAlert()) driver->pressAlertButton(0);
        ASSERT_TRUE(waitFor("RQUrlAccess", before + 1)) << c.what;
        EXPECT_NE(sent("RQUrlAccess").back().message.find(std::string("<DataDate>") + c.serviceDay + "</DataDate>"),
                  std::string::npos)
            << c.what;
        settle();
    }
}

// The statistics show and ask for the service's day, whatever the phone's clock.
TEST_F(ServiceData, TheStatisticsShowAndAskForTheServicesDay)
{
    model.serveStatistics(service);
    for (const Clock& c : kClocks) {
        Constant::setServerTime(c.serverTime);

        auto records = UIViewController::init<RecordHomeViewController>();
        nav = UINavigationController::initWithRootViewController(records);
        driver->show(nav);
        EXPECT_EQ(records->dateLabel->text(), NSString(c.serviceDay)) << c.what << ": the records home";

        const size_t ranked = sent("RQUrlBrowse").size();
        auto ranking = UIViewController::init<UrlRankingViewController>();
        nav = UINavigationController::initWithRootViewController(ranking);
        driver->show(nav);
        ASSERT_TRUE(waitFor("RQUrlBrowse", ranked + 1)) << c.what;
        EXPECT_NE(sent("RQUrlBrowse").back().message.find(std::string("<DataDate>") + c.serviceDay + "</DataDate>"),
                  std::string::npos)
            << c.what << ": the ranking";
        EXPECT_EQ(Constant::dateToString(NSDate::dateWithTimeIntervalSince1970(ranking->datePicker->date())).substringToIndex(10),
                  NSString(c.serviceDay))
            << c.what << ": the ranking's day picker";

        const size_t visits = sent("RQUrlAccess").size();
        auto days = UIViewController::init<RecordListView>();
        nav = UINavigationController::initWithRootViewController(days);
        driver->show(nav);
        ASSERT_TRUE(waitFor("RQUrlAccess", visits + 1)) << c.what;
        EXPECT_NE(sent("RQUrlAccess").back().message.find(std::string("<DataDate>") + c.serviceDay + "</DataDate>"),
                  std::string::npos)
            << c.what << ": the day's records";
        EXPECT_TRUE(NSThread::joinDetachedThreads(10));
        settle();
    }
}

// ---- Pages that shift between two loads ----------------------------------------

namespace {

// A paged list as the parent pages it: its rows, whether a page is on its
// way, its table.
struct Paged {
    std::function<std::vector<std::string>()> rows;
    std::function<bool()> busy;
    std::function<void()> more;  // the parent asks for the next page
};

}  // namespace

class ShiftingPages : public ServiceData {
protected:
    // A new record listed first once the first page has been read, so every
    // later page of the service starts one record on.
    void shiftAfterTheFirstPage()
    {
        servicedouble::PCRecords records;
        records.newFirst = 1;
        model.setRecords(kDevice, records);
    }
    void toEnd(UITableView* table)
    {
        table->layoutSubviews();
        driver->scrollTo(table, CGPointMake(0, std::max<CGFloat>(0, table->contentSize().height - table->bounds().size.height)));
        table->layoutSubviews();
    }
    // Asks page after page until the list stops growing.
    void pageToTheEnd(const Paged& list)
    {
        for (size_t before = SIZE_MAX; before != list.rows().size();) {
            before = list.rows().size();
            list.more();
            ASSERT_TRUE(driver->pumpUntil([&] { return !list.busy(); }, 10));
            driver->advanceClock(1);
        }
    }
    static void expectEachOnce(const std::vector<std::string>& rows, size_t records, const char* what)
    {
        EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size()) << what << ": a record listed twice";
        EXPECT_EQ(rows.size(), records) << what;
    }
};

// The record list, opened on the first page of a day of 110 visits; a new
// visit comes before page 2 is read. Every visit the list had is listed once
// and none is left out; the refresh lists the new one too.
TEST_F(ShiftingPages, TheRecordListListsEachVisitOnce)
{
    auto* list = openRecordSearch();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(driver->pumpUntil([&] { return list->list().size() == 20u; }, 10));
    shiftAfterTheFirstPage();
    const Paged paged{[list] {
                          std::vector<std::string> urls;
                          for (const auto& item : list->list())
                              urls.push_back(std::dynamic_pointer_cast<InternetMessage>(item)->url().str());
                          return urls;
                      },
                      [list] { return list->fetching(); }, [&, list] { toEnd(list->tableview.get()); }};
    pageToTheEnd(paged);
    expectEachOnce(paged.rows(), servicedouble::PCModel::kWebRecords, "after the shift");

    ASSERT_TRUE(tapItem(list->navigationItem()->rightBarButtonItem));
    ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching(); }, 10));
    pageToTheEnd(paged);
    expectEachOnce(paged.rows(), servicedouble::PCModel::kWebRecords + 1, "after the refresh");
    settle();
}

// The day's access records, the same.
TEST_F(ShiftingPages, TheDaysRecordsListEachVisitOnce)
{
    auto screen = UIViewController::init<RecordListView>();
    nav = UINavigationController::initWithRootViewController(screen);
    driver->show(nav);
    auto* web = screen->urlView();
    ASSERT_TRUE(driver->pumpUntil([&] { return web && !web->fetching() && web->list.size() == 20u; }, 10));
    shiftAfterTheFirstPage();
    const Paged paged{[web] {
                          std::vector<std::string> urls;
                          for (const auto& item : web->list) urls.push_back(std::dynamic_pointer_cast<InternetMessage>(item)->url().str());
                          return urls;
                      },
                      [web] { return web->fetching(); }, [&, web] { toEnd(web->tableView()); }};
    pageToTheEnd(paged);
    expectEachOnce(paged.rows(), servicedouble::PCModel::kWebRecords, "after the shift");
    settle();
}

// The day's captures, paged with the load-more button: a capture taken
// before the next page is read lists no capture twice.
TEST_F(ShiftingPages, TheCapturesListEachCaptureOnce)
{
    servicedouble::PCRecords records;
    records.captures = 45;
    model.setRecords(kDevice, records);
    auto screen = ImageViewListController::init();
    screen->setSelectDate("2026-12-07");
    nav = UINavigationController::initWithRootViewController(screen);
    driver->show(nav);
    ASSERT_TRUE(driver->pumpUntil([&] { return !screen->fetching() && screen->picUrlArray().size() == 20u; }, 10));
    records.newFirst = 1;
    model.setRecords(kDevice, records);
    const Paged paged{[screen] {
                          std::vector<std::string> captures;
                          for (const auto& c : screen->picUrlArray()) captures.push_back(c->picName().str() + " " + c->captureTime().str());
                          return captures;
                      },
                      [screen] { return screen->fetching(); },
                      [&, screen] {
                          UIScrollView* strip = screen->scrollview.get();
                          driver->scrollTo(strip, CGPointMake(std::max<CGFloat>(0, strip->contentSize().width - strip->bounds().size.width), 0));
                          if (UIView* more = strip->viewWithTag(ImageViewListController::kLoadMoreTag)) {
                              EXPECT_TRUE(driver->tap(more));
                          }
                      }};
    pageToTheEnd(paged);
    expectEachOnce(paged.rows(), 45, "after the shift");
    settle();
}

// Two visits to one site at different times, counted alike, are two records:
// each list of visits shows both, the record search with their times, also
// when the list brings its rows again itself (a refresh).
TEST_F(ServiceData, TwoVisitsToOneSiteAreBothListed)
{
    std::string reply = element("TotalRecord", "2");
    for (const char* at : {"2026-12-07 09:15:00", "2026-12-07 17:40:00"})
        reply += "<List>" + element("Url", "news.example.com") + element("Num", "3") + element("Allowed", "2") +
                 element("VisitedTime", at) + "</List>";
    answer("RQUrlAccess", reply);
    // The rows a table shows, as "site | what the row tells of the visit".
    const auto rowsOf = [](UITableView* table) {
        std::vector<std::string> rows;
        for (NSInteger r = 0; r < table->numberOfRowsInSection(0); ++r)
            if (auto cell = std::dynamic_pointer_cast<ListViewCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0))))
                rows.push_back(cell->titleLabel->text().str() + " |" + cell->percentLabel->text().str());
        return rows;
    };

    auto* search = openRecordSearch();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(driver->pumpUntil([&] { return !search->fetching() && !search->list().empty(); }, 10));
    settle();
    const std::vector<std::string> bothVisits{"news.example.com | 09:15:00", "news.example.com | 17:40:00"};
    EXPECT_EQ(rowsOf(search->tableview.get()), bothVisits) << "the record search";
    const size_t asked = sent("RQUrlAccess").size();
    ASSERT_TRUE(tapItem(search->navigationItem()->rightBarButtonItem));
    ASSERT_TRUE(waitFor("RQUrlAccess", asked + 1));
    ASSERT_TRUE(driver->pumpUntil([&] { return !search->fetching(); }, 10));
    settle();
    EXPECT_EQ(rowsOf(search->tableview.get()), bothVisits) << "the record search refreshed";

    auto days = UIViewController::init<RecordListView>();
    nav = UINavigationController::initWithRootViewController(days);
    driver->show(nav);
    auto* web = days->urlView();
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(driver->pumpUntil([&] { return !web->fetching() && !web->list.empty(); }, 10));
    settle();
    EXPECT_EQ(rowsOf(web->tableView()), (std::vector<std::string>{"news.example.com |3", "news.example.com |3"})) << "the day's records";
}

// ---- The order replies come in -----------------------------------------------

// The day's captures, refreshed while a read is on its way: replies that come
// out of order, a refresh over a page in flight, a refresh the service
// refuses. The strip shows the newest answer asked for, and a refusal keeps
// what it showed.
TEST_F(ServiceData, TheCapturesShowTheNewestAnswerAskedFor)
{
    const char* const kType = "RQCapturePic";
    servicedouble::PCRecords before;  // what the first page shows
    before.captures = 45;
    servicedouble::PCRecords after = before;  // a capture taken meanwhile
    after.newFirst = 1;
    const ServiceDouble::Script served = service.script(kType);
    ASSERT_TRUE(served);

    std::shared_ptr<ImageViewListController> screen;
    const auto captures = [&] {
        std::vector<std::string> out;
        for (const auto& c : screen->picUrlArray()) out.push_back(c->picName().str() + " " + c->captureTime().str());
        return out;
    };
    const auto ended = [&] { return driver->pumpUntil([&] { return !screen->fetching(); }, 10); };
    const auto refresh = [&] { return tapItem(screen->navigationItem()->rightBarButtonItem); };
    const auto loadMore = [&] {
        UIScrollView* strip = screen->scrollview.get();
        driver->scrollTo(strip, CGPointMake(std::max<CGFloat>(0, strip->contentSize().width - strip->bounds().size.width), 0));
        UIView* more = strip->viewWithTag(ImageViewListController::kLoadMoreTag);
        return more && driver->tap(more);
    };
    // The screen opened on the day as the model holds it: its first page.
    const auto open = [&](const servicedouble::PCRecords& records) {
        model.setRecords(kDevice, records);
        screen = ImageViewListController::init();
        screen->setSelectDate("2026-12-07");
        nav = UINavigationController::initWithRootViewController(screen);
        driver->show(nav);
        EXPECT_TRUE(driver->pumpUntil([&] { return !screen->fetching() && !screen->picUrlArray().empty(); }, 10));
        return captures();
    };
    const std::vector<std::string> pageAfter = open(after), pageBefore = open(before);
    ASSERT_EQ(pageBefore.size(), 20u);
    ASSERT_NE(pageBefore, pageAfter);

    const struct {
        const char* what;
        std::function<void()> steps;  // from the first page of `before` shown
        const std::vector<std::string>& shown;
    } cases[] = {
        {"replies out of order",
         [&] {
             service.hold(kType);
             ASSERT_TRUE(refresh());
             ASSERT_TRUE(service.waitForHeld(kType));
             model.setRecords(kDevice, after);
             ASSERT_TRUE(refresh());
             ASSERT_TRUE(driver->pumpUntil([&] { return captures() == pageAfter; }, 10));
             service.release(kType);
         },
         pageAfter},
        {"a refresh over a page in flight",
         [&] {
             service.hold(kType);
             ASSERT_TRUE(loadMore());
             ASSERT_TRUE(service.waitForHeld(kType));
             model.setRecords(kDevice, after);
             ASSERT_TRUE(refresh());
             ASSERT_TRUE(driver->pumpUntil([&] { return captures() == pageAfter; }, 10));
             service.release(kType);
         },
         pageAfter},
        {"a refused refresh",
         [&] {
             answer(kType, kRefusal);
             ASSERT_TRUE(refresh());
             ASSERT_TRUE(driver->pumpUntil([&] { return hudText(screen->view().get()) == L("imageviewlistctrl_loadfail"); }, 10));
             service.on(kType, served);
         },
         pageBefore},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(open(before), pageBefore) << c.what;
        c.steps();
        ASSERT_TRUE(ended()) << c.what;
        EXPECT_TRUE(NSThread::joinDetachedThreads(10));
        driver->pumpUntil([] { return false; }, 0.05);
        EXPECT_EQ(captures(), c.shown) << c.what;
        // The strip shows them: a thumbnail for each capture in its view.
        size_t thumbnails = 0;
        for (const auto& v : screen->scrollview->subviews()) thumbnails += dynamic_cast<PixImageButton*>(v.get()) != nullptr;
        EXPECT_GT(thumbnails, 0u) << c.what;
        EXPECT_NE(screen->scrollview->viewWithTag(ImageViewListController::kLoadMoreTag), nullptr) << c.what;
        settle();
    }
}

// ---- Names on every screen of the PC set -------------------------------------------

namespace {

// The screens of the PC set that show a name the service sent.
constexpr const char* kNamingScreens[] = {"the sites searched", "the programs searched", "the statistics' categories",
                                          "the captures"};

std::string namingCaseName(const testing::TestParamInfo<ScreenAndValue>& info)
{
    return caseName({kNamingScreens[info.param.screen], sentValues()[info.param.value].first});
}

// Each case opens its screen afresh in a program of its own, so that the
// cases run side by side.
class ServiceDataNames : public ServiceData, public testing::WithParamInterface<ScreenAndValue> {};

}  // namespace

// Each text field of each screen in every script is shown as the service
// sent it; a field left out or sent empty shows empty (a program without a
// name says it is not known); no screen shows "(null)".
TEST_P(ServiceDataNames, EveryScreenShowsEveryNameAsTheServiceSentIt)
{
    const auto oneRow = [&](const char* type, const std::string& row) {
        answer(type, element("TotalRecord", "1") + "<List>" + row + "</List>");
    };
    const std::string visit = element("Num", "3") + element("VisitedTime", "2026-12-07 08:01:02") + element("Allowed", "2");
    // The records tab's Search on the kind of the segment: the list's first
    // row, then the detail it opens.
    const auto searched = [&](NSInteger segment) {
        auto records = showTabNamed<SwRecordHomeViewController>();
        std::vector<NSString> texts;
        if (!records) return texts;
        EXPECT_TRUE(tapSegment(dynamic_cast<UISegmentedControl*>(records->view()->viewWithTag(SwRecordHomeViewController::kSegmentTag)),
                               segment));
        EXPECT_TRUE(tapSearch());
        driver->advanceClock(1);
        auto* list = top<ListViewController>();
        if (!list || !driver->pumpUntil([&] { return !list->fetching() && list->list().size() == 1u; }, 10)) return texts;
        settle();
        auto cell = std::dynamic_pointer_cast<ListViewCell>(scrolledTo(list->tableview.get(), 0));
        texts.push_back(cell ? cell->titleLabel->text() : NSString("no row"));
        driver->tapRow(list->tableview.get(), NSIndexPath::indexPathForRow(0, 0));
        driver->advanceClock(1);
        auto* detail = top<RecordDetailInfoView>();
        for (NSInteger tag : {RecordDetailInfoView::kTypeTag, RecordDetailInfoView::kNameTag}) {
            auto* label = detail ? dynamic_cast<UILabel*>(detail->view()->viewWithTag(tag)) : nullptr;
            texts.push_back(label ? label->text() : NSString("no detail"));
        }
        return texts;
    };
    // The statistics home: the first category's name on the sites' page and
    // on the programs' page.
    const auto categories = [&] {
        auto home = UIViewController::init<RecordHomeViewController>();
        nav = UINavigationController::initWithRootViewController(home);
        driver->show(nav);
        std::vector<NSString> texts;
        if (!driver->pumpUntil([&] { return home->navigationItem()->rightBarButtonItem->enabled; }, 10)) return texts;
        settle();
        for (UIViewController* page : std::initializer_list<UIViewController*>{home->utvc.get(), home->gtvc.get()}) {
            UIView* row = driver->findView(
                [&](UIView& v) { return dynamic_cast<PercentView*>(v.viewController()) && v.isDescendantOfView(page->view().get()); });
            texts.push_back(row ? static_cast<PercentView*>(row->viewController())->buttonTitle->text() : NSString("no row"));
        }
        return texts;
    };
    // The day's captures: the caption of the first, shown in the viewer.
    const auto captured = [&] {
        auto screen = ImageViewListController::init();
        screen->setSelectDate("2026-12-07");
        nav = UINavigationController::initWithRootViewController(screen);
        driver->show(nav);
        std::vector<NSString> texts;
        if (!driver->pumpUntil([&] { return !screen->fetching() && screen->viewer() && !screen->picUrlArray().empty(); }, 10))
            return texts;
        settle();
        PixPhotoCaptionView* caption = screen->viewer()->captionView();
        texts.push_back(caption ? caption->textLabel()->text() : NSString("no caption"));
        texts.push_back(screen->mTimeLabel->text());
        return texts;
    };
    const NSString unknown = L("listviewctrl_didnotknow");
    const NSString capturedAt = NSString::stringWithFormat("%@ 09:15:00", L("imageviewlistctrl_time"));
    const NamedRow screens[] = {
        {kNamingScreens[0], [&](const Sent& v) { oneRow("RQUrlAccess", fields({"Url", "Type", "Name"}, v, visit)); },
         [&] { return searched(0); }, [](const std::string& v) { return std::vector<NSString>{v, v, v}; }},
        {kNamingScreens[1], [&](const Sent& v) { oneRow("RQGameAccess", fields({"GameName", "Type"}, v, visit)); },
         [&] { return searched(1); },
         [&](const std::string& v) { return std::vector<NSString>{v.empty() ? unknown : NSString(v), v, v}; }},
        {kNamingScreens[2],
         [&](const Sent& v) {
             oneRow("RQUrlTypeBrowse", fields({"Type"}, v, element("Num", "5")));
             oneRow("RQGameTypeBrowse", fields({"Type"}, v, element("Num", "5")));
         },
         categories, [](const std::string& v) { return std::vector<NSString>{v, v}; }},
        {kNamingScreens[3],
         [&](const Sent& v) {
             oneRow("RQCapturePic", fields({"PicName"}, v,
                                           element("PicPath", "http://127.0.0.1:" + std::to_string(service.port()) + "/captures/1-full.png") +
                                               element("CaptureTime", "2026-12-07 09:15:00")));
         },
         captured, [&](const std::string& v) { return std::vector<NSString>{v, capturedAt}; }},
    };
    static_assert(std::extent_v<decltype(screens)> == std::size(kNamingScreens));
    const NamedRow& s = screens[GetParam().screen];
    const auto values = sentValues();
    const auto& [what, value] = values[GetParam().value];
    s.serve(value);
    EXPECT_EQ(bytes(s.open()), bytes(s.shows(value.value_or("")))) << s.screen << ", " << what;
    EXPECT_EQ(nullTexts(), std::vector<std::string>{}) << s.screen << ", " << what;
    EXPECT_TRUE(NSThread::joinDetachedThreads(10));
    settle();
}

INSTANTIATE_TEST_SUITE_P(EachScreenAndValue, ServiceDataNames, testing::ValuesIn(everyScreenAndValue(std::size(kNamingScreens))), namingCaseName);

// ---- Counts on the statistics' pages ----------------------------------------------------

// The counts of two categories, and of two ranked sites, at, inside and past
// their range: each row shows its share of the two, summed without
// overflowing; a count left out, no number or below zero counts nothing.
TEST_F(ServiceData, TheStatisticsShowEachCountsShareWhateverTheServiceSends)
{
    const char* const kTop = "9223372036854775807";
    const struct {
        const char* first;  // the counts as sent; nullptr: left out
        const char* second;
        std::vector<std::string> shares;  // largest first
    } cases[] = {
        {"15", "5", {"75.00%", "25.00%"}},
        {"10", "0", {"100.00%", "0.00%"}},
        {"0", "0", {"0.00%", "0.00%"}},
        {"10", "-5", {"100.00%", "0.00%"}},
        {"10", "many", {"100.00%", "0.00%"}},
        {"10", nullptr, {"100.00%", "0.00%"}},
        {kTop, kTop, {"50.00%", "50.00%"}},
        {"99999999999999999999", kTop, {"50.00%", "50.00%"}},
        {kTop, "1", {"100.00%", "0.00%"}},
    };
    model.serveStatistics(service);
    for (const auto& c : cases) {
        const auto listed = [&](const char* nameElement) {
            std::string body = element("TotalRecord", "2");
            for (const auto& [name, count] : {std::pair{"First", c.first}, std::pair{"Second", c.second}})
                body += "<List>" + element(nameElement, name) + (count ? element("Num", count) : std::string()) + "</List>";
            return body;
        };
        const std::string what = std::string(c.first) + ", " + (c.second ? c.second : "left out");
        answer("RQUrlTypeBrowse", listed("Type"));
        answer("RQGameTypeBrowse", listed("Type"));
        answer("RQUrlBrowse", listed("Url"));

        auto home = UIViewController::init<RecordHomeViewController>();
        nav = UINavigationController::initWithRootViewController(home);
        driver->show(nav);
        ASSERT_TRUE(driver->pumpUntil([&] { return home->navigationItem()->rightBarButtonItem->enabled; }, 10)) << what;
        settle();
        EXPECT_EQ(sharesIn(home->utvc->view().get()), c.shares) << what << ": the sites' categories";
        EXPECT_EQ(sharesIn(home->gtvc->view().get()), c.shares) << what << ": the programs' categories";

        const size_t ranked = sent("RQUrlBrowse").size();
        auto ranking = UIViewController::init<UrlRankingViewController>();
        nav = UINavigationController::initWithRootViewController(ranking);
        driver->show(nav);
        ASSERT_TRUE(waitFor("RQUrlBrowse", ranked + 1)) << what;
        ASSERT_TRUE(driver->pumpUntil([&] { return ranking->topTenList.size() == 3u; }, 10)) << what;
        EXPECT_TRUE(NSThread::joinDetachedThreads(10));
        settle();
        EXPECT_EQ(sharesIn(ranking->view().get()), c.shares) << what << ": the ranking";
    }
}

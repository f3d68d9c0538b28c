// What the service sends over months of a family's use, through the phone's
// home page against the double: names in every script, fields left out or
// sent empty, counts at, inside and past their range, refused reads and
// refreshes. What the page shows is what the service means, no screen shows
// "(null)", and a refusal never shows a state the phone is not in.

#include "app/AppText.h"
#include "app/HomeDetailAlertInfoView.h"
#include "app/PCTimeCommon.h"
#include "platform/testing/NXScreenLint.h"
#include "tests/app/ServiceTexts.h"
#include "tests/phone/PhoneFixture.h"

using namespace phonetest;
using servicetexts::element;
using servicetexts::scripts;

namespace {

class PhoneServiceData : public PhoneTest {
protected:
    // Every later exchange of the TYPE is answered with the BODY content.
    void answer(const std::string& type, const std::string& body)
    {
        service.on(type, [body](const servicedouble::Exchange& e) {
            return servicedouble::Reply{servicedouble::ServiceDouble::innerReply(e, body)};
        });
    }
    // The texts on screen that show "(null)".
    std::vector<std::string> nullTexts() const
    {
        std::vector<std::string> out;
        for (const auto& f : NXLintViewTree(driver.window()))
            if (f.rule == "null text") out.push_back(NXLintDescription(f));
        return out;
    }
    // The page's Refresh, its read ended and its outcome on screen.
    void refresh(PhoneHomeViewCtrl* home)
    {
        ASSERT_TRUE(driver.tap(home->navigationItem()->rightBarButtonItem->customView.get()));
        EXPECT_TRUE(NSThread::joinDetachedThreads(10));
        driver.pumpUntil([] { return false; }, 0.05);
    }
    // What the page shows of the phone's state.
    std::vector<NSString> shownState(PhoneHomeViewCtrl* home) const
    {
        return {home->alertLine()->text(), home->netButton()->titleForState(UIControlStateNormal),
                home->lockButton()->titleForState(UIControlStateNormal),
                home->restrictButton()->titleForState(UIControlStateNormal)};
    }
    // The detail row's list of today's blocked items, opened as the parent
    // opens it; nullptr when nothing opened.
    HomeDetailAlertInfoView* openDetailRow(PhoneHomeViewCtrl* home, int row)
    {
        EXPECT_TRUE(driver.tap(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kDetailRowTag + row)));
        settle();
        return dynamic_cast<HomeDetailAlertInfoView*>(topScreen());
    }
    // The texts of the list's first row under the TAG.
    NSString firstRowText(HomeDetailAlertInfoView* list, NSInteger tag) const
    {
        auto* label = driver.find<UILabel>([&](UILabel& l) { return l.tag() == tag && l.isDescendantOfView(list->view().get()); });
        return label ? label->text() : NSString("no such label");
    }
};

}  // namespace

// A phone online, its network cut and its screen locked: a refresh the
// service refuses, or that fails on the way, keeps all of it and says the
// page could not be refreshed.
TEST_F(PhoneServiceData, ARefusedRefreshKeepsWhatIsShownAndSaysSo)
{
    records.setStatus(kPhone, {"1", "0", "1", "0"});
    PhoneHomeViewCtrl* home = openPhone();
    ASSERT_NE(home, nullptr);
    const auto shown = shownState(home);
    ASSERT_EQ(shown[1], NSString("homeviewctrl_recovernet"));

    const struct {
        const char* what;
        std::function<void()> fail;
    } failures[] = {
        {"refused", [&] { records.refuse("RQHomePage"); }},
        {"HTTP 500", [&] {
             records.refuse("RQHomePage", false);
             service.fault("RQHomePage", servicedouble::Fault::Http500);
         }},
    };
    for (const auto& f : failures) {
        f.fail();
        refresh(home);
        EXPECT_NE(hudSaying("homeviewctrl_loadfail"), nullptr) << f.what;
        EXPECT_EQ(shownState(home), shown) << f.what;
        EXPECT_TRUE(home->isCut()) << f.what;
        EXPECT_TRUE(home->isLock()) << f.what;
        EXPECT_TRUE(home->switchOn()) << f.what;
        settle();
    }
}

// The first read refused: the page shows no state it never received (not
// offline, not cut, not locked, not free of the restrict mode).
TEST_F(PhoneServiceData, ARefusedFirstReadShowsNoStateItNeverReceived)
{
    records.refuse("RQHomePage");
    PhoneHomeViewCtrl* home = openPhone();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->alertLine()->text(), NSString("homeviewctrl_todaynoalert"));
    EXPECT_EQ(home->netButton()->titleForState(UIControlStateNormal), NSString("homeviewctrl_cutnet"));
    EXPECT_EQ(home->lockButton()->titleForState(UIControlStateNormal), NSString("homeviewctrl_lockscreen"));
    EXPECT_EQ(nullTexts(), std::vector<std::string>{});

    // It reads again on the next refresh.
    records.refuse("RQHomePage", false);
    refresh(home);
    EXPECT_EQ(home->alertLine()->text(), NSString("phomeviewctrl_nowstate: homeviewctrl_online"));
}

// Counts missing, no number, below zero or at the top of an int: each row
// shows its count as a number (nothing counts as 0), and the line shows
// their sum, which nothing overflows or takes from.
TEST_F(PhoneServiceData, TheAlertCountsShowAsNumbersWhateverTheServiceSends)
{
    PhoneHomeViewCtrl* home = openPhone();
    ASSERT_NE(home, nullptr);
    const std::string status = element("IsOnline", "1") + element("NetworkStatus", "3") + element("ScreenStatus", "2") +
                               element("Unlimited", "0");
    const struct {
        std::string counts;  // BadUrls, LimitUrls, LimitGames as sent
        long long sum;
        std::vector<long long> rows;
    } cases[] = {
        {element("LimitUrls", "2"), 2, {0, 2, 0}},  // two left out
        {element("BadUrls", "") + element("LimitUrls", "abc") + element("LimitGames", "3"), 3, {0, 0, 3}},
        {element("BadUrls", "-4") + element("LimitUrls", "1") + element("LimitGames", "1"), 2, {0, 1, 1}},
        {element("BadUrls", "2147483647") + element("LimitUrls", "2147483647") + element("LimitGames", "1"), 4294967295LL,
         {2147483647, 2147483647, 1}},
    };
    for (const auto& c : cases) {
        answer("RQHomePage", status + c.counts);
        refresh(home);
        EXPECT_EQ(home->alertLine()->text(), NSString::stringWithFormat("%@  %lld %@", L("homeviewctrl_todayalert"), c.sum,
                                                                        localizedForCount("homeviewctrl_times", c.sum)))
            << c.counts;
        for (int row = 0; row < 3; ++row) {
            ASSERT_NE(home->detailValue(row), nullptr);
            EXPECT_EQ(home->detailValue(row)->text(),
                      NSString::stringWithFormat("%lld %@", c.rows[row], localizedForCount("homeviewctrl_times", c.rows[row])))
                << c.counts << " row " << row;
        }
        settle();
    }
    // No alerts at all: the page says so, and its state.
    answer("RQHomePage", status + element("BadUrls", "0") + element("LimitUrls", "-1"));
    refresh(home);
    EXPECT_EQ(home->alertLine()->text(), NSString("phomeviewctrl_nowstate: homeviewctrl_online"));
}

// A blocked program named in each script is listed as the service sent it; a
// name or count left out or sent empty shows empty, never "(null)"; a read
// that does not come opens nothing and says so.
TEST_F(PhoneServiceData, TheBlockedItemsShowEveryNameAsTheServiceSentIt)
{
    records.setStatus(kPhone, {"1", "3", "2", "0", "0", "0", "1"});
    PhoneHomeViewCtrl* home = openPhone();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(driver.tap(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kAlertButtonTag)));
    const auto show = [&](const std::string& row, const std::string& what) {
        answer("RQCurLimit", "<List>" + element("Type", "2") + row + "</List>");
        HomeDetailAlertInfoView* list = openDetailRow(home, 2);
        if (!list) ADD_FAILURE() << what << ": nothing opened";
        return list;
    };
    const auto back = [&] {
        home->navigationController()->popViewControllerAnimated(false);
        settle();
    };
    for (const auto& s : scripts()) {
        HomeDetailAlertInfoView* list = show(element("Name", s.text) + element("Num", "7"), s.name);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(firstRowText(list, HomeDetailAlertInfoView::kNameTag), NSString(s.text)) << s.name;
        EXPECT_EQ(firstRowText(list, HomeDetailAlertInfoView::kCountTag), NSString("7")) << s.name;
        back();
    }
    const struct {
        const char* what;
        std::string row;
    } missing[] = {
        {"left out", element("Type", "2")},
        {"present and empty", element("Name", "") + element("Num", "")},
    };
    for (const auto& m : missing) {
        HomeDetailAlertInfoView* list = show(m.row, m.what);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(firstRowText(list, HomeDetailAlertInfoView::kNameTag), NSString("")) << m.what;
        EXPECT_EQ(firstRowText(list, HomeDetailAlertInfoView::kCountTag), NSString("")) << m.what;
        EXPECT_EQ(nullTexts(), std::vector<std::string>{}) << m.what;
        back();
    }

    service.fault("RQCurLimit", servicedouble::Fault::Http500);
    const size_t depth = home->navigationController()->viewControllers().size();
    ASSERT_TRUE(driver.tap(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kDetailRowTag + 2)));
    EXPECT_NE(hudSaying("homeviewctrl_loadfail"), nullptr);
    EXPECT_EQ(home->navigationController()->viewControllers().size(), depth);
}

// The phone's name in each script is the page's title as the device list
// sent it; a name left out or sent empty shows the phone's number.
TEST_F(PhoneServiceData, ThePhonesNameIsTheTitleInEveryScript)
{
    ASSERT_NE(openPhone(), nullptr);
    const std::string devices =
        servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser");
    const std::string nick = "<Nick>Tom's phone</Nick>";
    ASSERT_NE(devices.find(nick), std::string::npos);
    std::vector<std::pair<std::string, std::string>> names;  // the Nick element as sent, the title shown
    for (const auto& s : scripts()) names.emplace_back(element("Nick", s.text), s.text);
    names.emplace_back("", kPhone);
    names.emplace_back("<Nick></Nick>", kPhone);
    for (const auto& [sent, title] : names) {
        std::string listed = devices;
        listed.replace(listed.find(nick), nick.size(), sent);
        servicedouble::DeviceList::serve(service, std::make_shared<servicedouble::DeviceList>(listed));
        PhoneHomeViewCtrl* home = choosePhone(kPhone);
        ASSERT_NE(home, nullptr) << sent;
        auto* label = dynamic_cast<UILabel*>(home->navigationItem()->titleView.get());
        ASSERT_NE(label, nullptr) << sent;
        EXPECT_EQ(label->text(), NSString(title)) << sent;
        EXPECT_EQ(nullTexts(), std::vector<std::string>{}) << sent;
    }
}

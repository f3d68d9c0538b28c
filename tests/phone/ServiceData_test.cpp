// What the service sends over months of a family's use, through the phone's
// home page against the double: names in every script, fields left out or
// sent empty, counts at, inside and past their range, refused reads and
// refreshes. What the page shows is what the service means, no screen shows
// "(null)", and a refusal never shows a state the phone is not in.

#include <iterator>
#include <limits>
#include <type_traits>

#include "app/AppText.h"
#include "app/HomeDetailAlertInfoView.h"
#include "app/ScreenKit.h"
#include "app/UserInfoShowController.h"
#include "phone/FamilyViewController.h"
#include "phone/InviteFriendsViewController.h"
#include "phone/PhoneMoreViewController.h"
#include "tests/app/ServiceTexts.h"
#include "tests/phone/PhoneFixture.h"

using namespace phonetest;
using servicetexts::bytes;
using servicetexts::caseName;
using servicetexts::everyScreenAndValue;
using servicetexts::element;
using servicetexts::fields;
using servicetexts::NamedRow;
using servicetexts::ScreenAndValue;
using servicetexts::scripts;
using servicetexts::Sent;
using servicetexts::sentValues;

namespace {

class PhoneServiceData : public PhoneTest {
protected:
    explicit PhoneServiceData(bool realTexts = false) : PhoneTest(realTexts) {}
    // Every later exchange of the TYPE is answered with the BODY content.
    void answer(const std::string& type, const std::string& body)
    {
        service.on(type, [body](const servicedouble::Exchange& e) {
            return servicedouble::Reply{servicedouble::ServiceDouble::innerReply(e, body)};
        });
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
    // The list's failure is told once its reply has come, while it shows.
    joinWorkers();
    driver.advanceClock(0.5);
    EXPECT_NE(hudSaying("homeviewctrl_loadfail"), nullptr);
    EXPECT_EQ(home->navigationController()->viewControllers().size(), depth);
}

namespace {

std::string valueCaseName(const testing::TestParamInfo<std::size_t>& info) { return caseName({sentValues()[info.param].first}); }

// Each case chooses the phone in a program of its own, so that the cases run
// side by side; the parameter is an index into sentValues().
class PhoneServiceDataTitle : public PhoneServiceData, public testing::WithParamInterface<std::size_t> {};

}  // namespace

// The phone's name in each script is the page's title as the device list
// sent it; a name left out or sent empty shows the phone's number.
TEST_P(PhoneServiceDataTitle, ThePhonesNameIsTheTitleInEveryScript)
{
    ASSERT_NE(openPhone(), nullptr);
    const std::string devices =
        servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser");
    const std::string nick = "<Nick>Tom's phone</Nick>";
    ASSERT_NE(devices.find(nick), std::string::npos);
    const auto values = sentValues();
    const auto& [what, value] = values[GetParam()];
    std::string listed = devices;
    listed.replace(listed.find(nick), nick.size(), value ? element("Nick", *value) : std::string());
    servicedouble::DeviceList::serve(service, std::make_shared<servicedouble::DeviceList>(listed));
    PhoneHomeViewCtrl* home = choosePhone(kPhone);
    ASSERT_NE(home, nullptr) << what;
    auto* label = dynamic_cast<UILabel*>(home->navigationItem()->titleView.get());
    ASSERT_NE(label, nullptr) << what;
    EXPECT_EQ(label->text(), NSString(value && !value->empty() ? *value : std::string(kPhone))) << what;
    EXPECT_EQ(nullTexts(), std::vector<std::string>{}) << what;
}

INSTANTIATE_TEST_SUITE_P(EachName, PhoneServiceDataTitle, testing::Range<std::size_t>(0, sentValues().size()), valueCaseName);

// ---- Names on every screen of the phone set --------------------------------------

namespace {

// The screens of the phone set that show a name the service sent.
constexpr const char* kNamingScreens[] = {"family numbers", "invitations", "account information", "device chooser"};

std::string namingCaseName(const testing::TestParamInfo<ScreenAndValue>& info)
{
    return caseName({kNamingScreens[info.param.screen], sentValues()[info.param.value].first});
}

// Each case opens its screen afresh in a program of its own, so that the
// cases run side by side.
class PhoneServiceDataNames : public PhoneServiceData, public testing::WithParamInterface<ScreenAndValue> {};

}  // namespace

// Each text field of each screen in every script is shown as the service
// sent it; a field left out or sent empty shows empty; no screen shows
// "(null)".
TEST_P(PhoneServiceDataNames, EveryScreenShowsEveryNameAsTheServiceSentIt)
{
    ASSERT_NE(openPhone(), nullptr);
    // The menu's row opened.
    const auto fromMenu = [&](std::shared_ptr<UILabel> PhoneMoreViewController::*caption) {
        auto* menu = openTab<PhoneMoreViewController>();
        EXPECT_TRUE(menu && tapRow((menu->*caption).get()));
        settle();
        return topScreen();
    };
    // The texts of the first table row's labels under the tags.
    const auto firstRow = [&](UIViewController* screen, std::vector<NSInteger> tags) {
        std::vector<NSString> texts;
        for (NSInteger tag : tags) {
            auto* label = driver.find<UILabel>([&](UILabel& l) {
                auto* cell = dynamic_cast<UITableViewCell*>(l.superview() ? l.superview()->superview() : nullptr);
                return l.tag() == tag && screen && l.isDescendantOfView(screen->view().get()) && cell && cell->frame().origin.y == 0;
            });
            texts.push_back(label ? label->text() : NSString("no such label"));
        }
        return texts;
    };
    const std::string devices =
        servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser");
    const std::string nick = "<Nick>Tom's phone</Nick>";
    ASSERT_NE(devices.find(nick), std::string::npos);

    const NamedRow screens[] = {
        {kNamingScreens[0],
         [&](const Sent& v) {
             answer("RQFamilyPhone", element("TotalRecord", "1") + "<List>" +
                                         fields({"PhoneNo", "PhoneName"}, v,
                                             element("PhoneType", "亲情") + element("IsDel", "0") +
                                                 element("UpdateTime", "2026-11-10 19:01:00") + element("Type", "0")) +
                                         "</List>");
         },
         [&] {
             return firstRow(fromMenu(&PhoneMoreViewController::lblRelatives),
                             {FamilyViewController::kNumberTag, FamilyViewController::kNameTag, FamilyViewController::kDateTag});
         },
         [](const std::string& v) { return std::vector<NSString>{v, v, "2026-11-10"}; }},
        {kNamingScreens[1],
         [&](const Sent& v) {
             answer("RQSHF", element("TotalRecord", "1") + "<List>" +
                                 fields({"FID", "FNAME"}, v, element("AddTime", "2026-12-01 10:00:00")) + "</List>");
         },
         [&] {
             auto* screen = fromMenu(&PhoneMoreViewController::lblInvite);
             auto texts = firstRow(screen, {InviteFriendsViewController::kNumberTag, InviteFriendsViewController::kNameTag,
                                            InviteFriendsViewController::kDateTag});
             if (auto* list = dynamic_cast<InviteFriendsViewController*>(screen)) texts.push_back(list->lblCount->text());
             return texts;
         },
         [](const std::string& v) {
             return std::vector<NSString>{v, v, "2026-12-01", "inviteviewctrl_totalfriend1inviteviewctrl_one"};
         }},
        {kNamingScreens[2],
         [&](const Sent& v) {
             answer("RQUserInfo", fields({"UserID", "UserName", "Phone", "Email", "QQ"}, v, element("Taocan", "A") + element("Days", "30")));
         },
         [&] {
             auto* account = dynamic_cast<UserInfoShowController*>(fromMenu(&PhoneMoreViewController::lblName));
             if (!account) return std::vector<NSString>{};
             return std::vector<NSString>{account->userName->text(), account->userIphone->text(), account->userEmail->text(),
                                          account->userQQ->text(), account->userPack->text()};
         },
         [](const std::string& v) { return std::vector<NSString>{v, v, v, v, "userInfoShowctrl_ehometaocan"}; }},
        {kNamingScreens[3],
         [&](const Sent& v) {
             std::string listed = devices;
             listed.replace(listed.find(nick), nick.size(), v ? element("Nick", *v) : std::string());
             servicedouble::DeviceList::serve(service, std::make_shared<servicedouble::DeviceList>(listed));
         },
         [&] {
             std::vector<NSString> row;
             EXPECT_NE(choosePhone(kPhone, &row), nullptr);
             return row;
         },
         [](const std::string& v) {
             return std::vector<NSString>{(v.empty() ? std::string() : v + "-") + "equiplist_deviceonline",
                                          std::string("(") + kPhone + ")-equiplist_homeuser"};
         }},
    };
    static_assert(std::extent_v<decltype(screens)> == std::size(kNamingScreens));
    const NamedRow& s = screens[GetParam().screen];
    const auto values = sentValues();
    const auto& [what, value] = values[GetParam().value];
    s.serve(value);
    EXPECT_EQ(bytes(s.open()), bytes(s.shows(value.value_or("")))) << s.screen << ", " << what;
    EXPECT_EQ(nullTexts(), std::vector<std::string>{}) << s.screen << ", " << what;
}

INSTANTIATE_TEST_SUITE_P(EachScreenAndValue, PhoneServiceDataNames,
                         testing::ValuesIn(everyScreenAndValue(std::size(kNamingScreens))), namingCaseName);

// ---- Counts on the phone set's screens ----------------------------------------------

// The invitations' count line shows a count: a total left out, no number or
// below zero counts the invitations listed, and so does a total fewer than
// those; it is never the text as sent.
TEST_F(PhoneServiceData, TheInvitationCountIsANumberWhateverTheServiceSends)
{
    ASSERT_NE(openPhone(), nullptr);
    auto* menu = openTab<PhoneMoreViewController>();
    ASSERT_NE(menu, nullptr);
    const std::string twoListed = "<List>" + element("FID", "13700137001") + element("FNAME", "Wang Fang") +
                                  element("AddTime", "2026-12-01 10:00:00") + "</List><List>" + element("FID", "13700137002") +
                                  element("FNAME", "Zhao Lei") + element("AddTime", "2026-12-02 10:00:00") + "</List>";
    const struct {
        const char* what;
        std::string total;  // the TotalRecord element as sent
        long long shown;
    } cases[] = {
        {"left out", "", 2},
        {"empty", element("TotalRecord", ""), 2},
        {"no number", element("TotalRecord", "many"), 2},
        {"below zero", element("TotalRecord", "-3"), 2},
        {"fewer than listed", element("TotalRecord", "1"), 2},
        {"as listed", element("TotalRecord", "2"), 2},
        {"more than listed", element("TotalRecord", "25"), 25},
        {"past a long", element("TotalRecord", "99999999999999999999"), std::numeric_limits<long long>::max()},
    };
    for (const auto& c : cases) {
        answer("RQSHF", c.total + twoListed);
        ASSERT_TRUE(tapRow(menu->lblInvite.get())) << c.what;
        settle();
        auto* list = dynamic_cast<InviteFriendsViewController*>(topScreen());
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_EQ(list->lblCount->text(), NSString::stringWithFormat("%@%lld%@", L("inviteviewctrl_totalfriend"), c.shown,
                                                                     L("inviteviewctrl_one")))
            << c.what;
        EXPECT_EQ(nullTexts(), std::vector<std::string>{}) << c.what;
        ASSERT_TRUE(driver.tap(list->navigationItem()->leftBarButtonItem->customView.get())) << c.what;
        settle();
    }
}

// ---- Names in every script as the parent sees them ----------------------------------

namespace {

class PhoneNamesSnapshot : public PhoneServiceData {
protected:
    PhoneNamesSnapshot() : PhoneServiceData(true) {}
    ::testing::AssertionResult looks(const char* name) const
    {
        return snapshot::viewMatchesExpected(app()->window.get(), std::string("tests/phone/snapshots/") + name);
    }
};

}  // namespace

// The family's phones named in Arabic, Hebrew, with emoji and at length in
// the device chooser; an Arabic name with emoji as the phone's title; family
// numbers named in each script. Arabic joined and right to
// left, Hebrew right to left, emoji in colour, a long name cut at its end.
TEST_F(PhoneNamesSnapshot, TheChooserTheTitleAndTheFamilyNumbers)
{
    const std::vector<std::pair<const char*, std::string>> phones = {
        {"13900139201", "بيت مريم 🏠❤️"}, {"13900139202", "小明的手机"},        {"13900139203", "هاتف مريم"},
        {"13900139204", "הטלפון של דוד"},  {"13900139205", "Amy 📱👧🏽"}, {"13900139206", servicetexts::longName()},
    };
    std::string devices = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser");
    for (size_t i = 0; i < phones.size(); ++i)
        devices += phoneListed(std::to_string(3000 + i), phones[i].first, phones[i].second, "Home");
    servicedouble::DeviceList::serve(service, std::make_shared<servicedouble::DeviceList>(devices));
    records.setFamily(kPhoneUser, {{"13800138001", "أمي فاطمة", "亲情", "0", "2026-11-10 19:01:00", "0"},
                                   {"13800138002", "סבתא רחל", "亲情", "0", "2026-11-11 08:00:00", "0"},
                                   {"13800138003", "奶奶", "亲情", "0", "2026-11-12 08:00:00", "0"},
                                   {"13800138004", "Grandpa 👴🏽", "亲情", "0", "2026-11-13 08:00:00", "0"},
                                   {"13800138005", servicetexts::longName(), "亲情", "0", "2026-11-14 08:00:00", "0"}});

    launchToLogin();
    if (driver.visibleAlert()) driver.pressAlertButton(1);  // no help now
    EquipSelectController* chooser = logIn();
    ASSERT_NE(chooser, nullptr);
    // The last phones in view, where the names in other scripts are listed.
    UITableView* list = chooser->gameView()->tableView();
    driver.scrollTo(list, CGPointMake(0, std::max<CGFloat>(0, list->contentSize().height - list->bounds().size.height)));
    restBeforePicture();
    EXPECT_TRUE(looks("chooser-names-in-every-script"));

    // The phone named in Arabic with emoji: its title.
    const auto& rows = chooser->gameView()->list();
    const auto named = std::find_if(rows.begin(), rows.end(), [&](const auto& item) { return item->typeName() == NSString(phones[0].first); });
    ASSERT_NE(named, rows.end());
    ASSERT_TRUE(driver.tapRow(list, NSIndexPath::indexPathForRow(static_cast<NSInteger>(named - rows.begin()), 0)));
    driver.advanceClock(1);
    ASSERT_TRUE(driver.pumpUntil([&] { return screen<PhoneHomeViewCtrl>() && !screen<EquipSelectController>(); }));
    settle();
    restBeforePicture();
    EXPECT_TRUE(looks("title-in-arabic-with-emoji"));

    // The family numbers of that phone.
    records.setFamily("3000", records.family(kPhoneUser));
    auto* menu = openTab<PhoneMoreViewController>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(tapRow(menu->lblRelatives.get()));
    settle();
    ASSERT_NE(dynamic_cast<FamilyViewController*>(topScreen()), nullptr);
    restBeforePicture();
    EXPECT_TRUE(looks("family-names-in-every-script"));
}

// Two parents on one phone: what belongs to one account stays with it. Two
// accounts with devices of their own in the service double, one home folder,
// the client driven from its start-up through logins, "Switch account" and
// "Log out" in each order.

#include <string>
#include <vector>

#include "pc/HomeViewCtrl.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIView.h"
#include "tests/app/AppFixture.h"

namespace {

struct Account {
    const char* name;
    const char* password;
    std::vector<std::string> userIDs, devices;  // the devices' user IDs and BIDs
    const char* nick;                            // of the device chosen
};

const Account kFirst{apptest::kDemoUser, apptest::kDemoPassword, {"1001", "1002", "1003"},
                     {"PC-HOME-01", "13900139000", "PC-CLASS-07"}, "Study PC"};
const Account kSecond{"13700137000", "other2012", {"2001"}, {"PC-OTHER-09"}, "Den PC"};

const char* const kSecondList =
    "<TotalRecord>1</TotalRecord><List><UserID>2001</UserID><BID>PC-OTHER-09</BID><Nick>Den PC</Nick><IsOnline>1</IsOnline>"
    "<TaoCan>A</TaoCan><EquipType>PC</EquipType><ManageType>Home</ManageType></List>";

enum class Road { SwitchAccount, LogOut };

class AccountsTest : public apptest::AppTest {
protected:
    AccountsTest()
    {
        EXPECT_TRUE(accounts->addAccount(kSecond.name, kSecond.password));
        // Few days left on both: choosing a device asks about the package.
        for (const Account* a : {&kFirst, &kSecond}) accounts->setPackage(a->name, {"A", "5", "3"});
        const std::string firstList =
            servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser");
        auto book = accounts;
        service.on("RQManageUser", [book, firstList](const servicedouble::Exchange& e) {
            return servicedouble::Reply{
                servicedouble::ServiceDouble::innerReply(e, book->loggedIn() == kSecond.name ? kSecondList : firstList)};
        });
    }

    // What of `other` the exchanges from the index on carry: its name as
    // sender, its devices' user IDs in the header, or its name, user IDs
    // and device numbers as an element's text.
    std::vector<std::string> carried(size_t from, const Account& other) const
    {
        std::vector<std::string> tokens = other.userIDs;
        tokens.insert(tokens.end(), other.devices.begin(), other.devices.end());
        tokens.push_back(other.name);
        std::vector<std::string> found;
        const auto exchanges = service.exchanges();
        for (size_t i = from; i < exchanges.size(); ++i) {
            const auto& e = exchanges[i];
            for (const auto& t : tokens)
                if (e.headerUserName == t || e.sender == t || e.userName == t || e.message.find(">" + t + "<") != std::string::npos)
                    found.push_back(e.type + " carries " + t);
        }
        return found;
    }

    // From the PC set, the chooser as the home page opens it.
    EquipSelectController* chooserFromHome()
    {
        auto* home = driver.find<UIView>([](UIView& v) { return dynamic_cast<HomeViewCtrl*>(v.viewController()) != nullptr; });
        EXPECT_NE(home, nullptr);
        if (!home) return nullptr;
        auto* screen = static_cast<HomeViewCtrl*>(home->viewController());
        EXPECT_TRUE(driver.tap(screen->navigationItem()->leftBarButtonItem->customView.get()));
        driver.advanceClock(1);
        auto* chooser = driver.find<UIView>([](UIView& v) { return dynamic_cast<EquipSelectController*>(v.viewController()) != nullptr; });
        return chooser ? static_cast<EquipSelectController*>(chooser->viewController()) : nullptr;
    }

    // The login screen the road leads to from the chooser.
    LoginViewController* leave(EquipSelectController* chooser, Road road)
    {
        if (road == Road::SwitchAccount) {
            EXPECT_TRUE(driver.tap(chooser->btnSwitchAccount.get()));
            driver.advanceClock(1);
            UIView* fresh = chooser->view()->viewWithTag(EquipSelectController::kLoginViewTag);
            return fresh ? dynamic_cast<LoginViewController*>(fresh->viewController()) : nullptr;
        }
        EXPECT_TRUE(driver.tap(chooser->btnLogout->customView.get()));
        EXPECT_TRUE(alertSays("equipselect_suretologout"));
        driver.pressAlertButton(0);
        driver.advanceClock(1);
        return login();
    }

    // Logs in as the account on the screen and chooses its first device,
    // answering the package alert when it comes ("never again this week"
    // when `never`); whether it came.
    bool logInAndChoose(LoginViewController* screen, const Account& who, bool never)
    {
        typeLogin(screen, who.name, who.password);
        EXPECT_TRUE(driver.pumpUntil([&] {
            return screen->equipSelecter() && screen->equipSelecter()->gameView() && !screen->equipSelecter()->gameView()->list().empty();
        }));
        EquipListViewController* list = screen->equipSelecter()->gameView();
        std::vector<std::string> shown;
        for (const auto& d : list->list()) shown.push_back(d->typeName().str());
        EXPECT_EQ(shown, who.devices) << who.name;
        driver.advanceClock(2);
        EXPECT_TRUE(driver.tapRow(list->tableView(), NSIndexPath::indexPathForRow(0, 0)));
        const bool asked = dynamic_cast<UIAlertView*>(driver.visibleAlert()) != nullptr;
        if (asked) driver.pressAlertButton(never ? 1 : 0);
        driver.advanceClock(1);
        letExchangesEnd();
        EXPECT_TRUE(driver.viewWithText(who.nick)) << who.name << "'s home page names another device";
        return asked;
    }
};

// Each login sends only its own account's identifiers from its first
// request on, nothing loads behind a login screen, each account starts with
// its own devices, and the package alert's "never" stays with the parent who
// chose it.
TEST_F(AccountsTest, EachAccountSendsSeesAndKeepsOnlyItsOwn)
{
    LoginViewController* screen = launchToLogin();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(logInAndChoose(screen, kFirst, true));

    struct Turn {
        Road road;
        const Account* who;
        const Account* other;
        bool asked;  // the package alert comes (and is answered "I know")
    };
    const Turn turns[] = {
        {Road::SwitchAccount, &kSecond, &kFirst, true},  // the first's "never" is not the second's
        {Road::LogOut, &kFirst, &kSecond, false},        // the first's "never" stays with the first
        {Road::LogOut, &kSecond, &kFirst, true},
        {Road::SwitchAccount, &kFirst, &kSecond, false},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(std::string(turn.road == Road::LogOut ? "log out, " : "switch account, ") + "then log in as " + turn.who->name);
        EquipSelectController* chooser = chooserFromHome();
        ASSERT_NE(chooser, nullptr);
        letExchangesEnd();
        const size_t before = service.exchanges().size();
        LoginViewController* next = leave(chooser, turn.road);
        ASSERT_NE(next, nullptr);
        // The login screen waits; nothing loads behind it for the device
        // chosen before.
        driver.advanceClock(5);
        letExchangesEnd();
        EXPECT_EQ(service.exchanges().size(), before);
        EXPECT_EQ(logInAndChoose(next, *turn.who, false), turn.asked);
        EXPECT_EQ(carried(before, *turn.other), std::vector<std::string>{});
        EXPECT_FALSE(driver.viewWithText(turn.other->nick));
        EXPECT_FALSE(carried(before, *turn.who).empty());  // the home page loaded for the chosen device
    }
}

}  // namespace

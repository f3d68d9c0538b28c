// A count shown in a sentence agrees with the noun after it, one of a thing
// or several, wherever the number comes from the service: the home devices
// the package allows, the package's days left and the invitations sent, as a
// parent meets each with the shipped strings table.

#include "app/EquipListViewController.h"
#include "app/EquipSelectController.h"
#include "phone/InviteFriendsViewController.h"
#include "phone/PhoneMoreViewController.h"
#include "tests/phone/PhoneFixture.h"

using namespace phonetest;

namespace {

class CountedTexts : public PhoneTest {
protected:
    CountedTexts() : PhoneTest(true) {}

    // The chooser after a login with the package, no help offered.
    EquipSelectController* chooserWith(const servicedouble::AccountBook::Package& package)
    {
        EXPECT_TRUE(accounts->setPackage(apptest::kDemoUser, package));
        launchToLogin();
        if (driver.visibleAlert()) driver.pressAlertButton(1);
        return logIn();
    }
    NSString alertMessage() const
    {
        auto* alert = dynamic_cast<UIAlertView*>(driver.visibleAlert());
        return alert ? alert->message : NSString("(no alert)");
    }

    // The refusal of a further device: the demo account has two home devices,
    // so a package of one or two refuses the Add button.
    NSString refusal(const std::string& allowed)
    {
        EquipSelectController* chooser = chooserWith({"A", "180", allowed});
        if (!chooser || !driver.tap(chooser->btnAdd.get())) return "(no Add button)";
        return alertMessage();
    }
    // The warning of a package ending soon, at the tap on a home device.
    NSString daysLeft(const std::string& days)
    {
        EquipSelectController* chooser = chooserWith({"A", days, "3"});
        if (!chooser) return "(no chooser)";
        EquipListViewController* list = chooser->gameView();
        for (size_t row = 0; row < list->list().size(); ++row)
            if (list->list()[row]->managerType() == NSString("Home")) {
                driver.tapRow(list->tableView(), NSIndexPath::indexPathForRow(static_cast<NSInteger>(row), 0));
                return alertMessage();
            }
        return "(no home device)";
    }
    // The invitations' count line once the list has come.
    NSString invited(int sent)
    {
        std::vector<servicedouble::Invitation> invitations;
        for (int i = 0; i < sent; ++i) invitations.push_back({"1370000000" + std::to_string(i), "Friend", "2026-12-01 10:00:00"});
        records.setInvitations(kPhoneUser, invitations);
        if (!openPhone()) return "(no phone)";
        auto* menu = openTab<PhoneMoreViewController>();
        if (!menu || !tapRow(menu->lblInvite.get())) return "(no invitations row)";
        settle();
        auto* list = dynamic_cast<InviteFriendsViewController*>(topScreen());
        if (!list) return "(no invitations)";
        driver.pumpUntil([&] { return !list->fetching() && list->tableData.size() == static_cast<size_t>(sent); }, 10);
        return list->lblCount->text();
    }
};

struct Counted {
    const char* name;
    const char* count;  // as the service sends it
    const char* shows;
};
void PrintTo(const Counted& c, std::ostream* os) { *os << c.name; }

class CountedTextTest : public CountedTexts, public ::testing::WithParamInterface<Counted> {};

TEST_P(CountedTextTest, AgreesWithItsCount)
{
    const Counted& c = GetParam();
    const std::string what = c.name;
    NSString shown;
    if (what.starts_with("Refusal"))
        shown = refusal(c.count);
    else if (what.starts_with("DaysLeft"))
        shown = daysLeft(c.count);
    else
        shown = invited(std::stoi(c.count));
    EXPECT_EQ(shown, NSString(c.shows));
}

INSTANTIATE_TEST_SUITE_P(Screens, CountedTextTest,
                         ::testing::Values(Counted{"RefusalOfOne", "1", "Your package allows only 1 home device"},
                                           Counted{"RefusalOfTwo", "2", "Your package allows only 2 home devices"},
                                           Counted{"DaysLeftOne", "1", "Your service package ends in 1 day"},
                                           Counted{"DaysLeftTen", "10", "Your service package ends in 10 days"},
                                           Counted{"InvitedOne", "1", "Invited: 1 friend"},
                                           Counted{"InvitedThree", "3", "Invited: 3 friends"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

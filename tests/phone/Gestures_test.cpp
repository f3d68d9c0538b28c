// The gestures a parent makes with time in them, each performed with a finger
// over the clock as the parent makes it, and where each ends.

#include "app/EquipListViewController.h"
#include "app/EquipSelectController.h"
#include "phone/FamilyViewController.h"
#include "phone/PhoneMoreViewController.h"
#include "tests/phone/PhoneFixture.h"

using namespace phonetest;

namespace {

class Gestures;

struct Hold {
    const char* name;
    UIView* (Gestures::*row)();
    NSTimeInterval held;
    CGFloat moved;
    const char* opens;  // nullptr: nothing
};

void PrintTo(const Hold& hold, std::ostream* out) { *out << hold.name; }

class Gestures : public PhoneTest, public ::testing::WithParamInterface<Hold> {
public:
    // The chooser's row for the first device.
    UIView* deviceRow()
    {
        launchToLogin();
        if (driver.visibleAlert()) driver.pressAlertButton(1);  // no help now
        EquipSelectController* chooser = logIn();
        if (!chooser) return nullptr;
        driver.layout();
        return chooser->gameView()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).get();
    }
    // The row of Mum's number among the family numbers.
    UIView* familyRow()
    {
        if (!openPhone()) return nullptr;
        auto* menu = openTab<PhoneMoreViewController>();
        if (!menu || !tapRow(menu->lblRelatives.get())) return nullptr;
        settle();
        return driver.find<UITableViewCell>([](UITableViewCell& c) {
            auto* label = dynamic_cast<UILabel*>(c.viewWithTag(FamilyViewController::kNumberTag));
            return label && label->text() == NSString("13800138001");
        });
    }
    // A finger down in the middle of the view, held, moved sideways by
    // `moved` points after a fifth of a second, held on and lifted.
    bool hold(UIView* view, NSTimeInterval seconds, CGFloat moved = 0)
    {
        if (!view) return false;
        const CGPoint p = view->convertPoint(CGPointMake(CGRectGetMidX(view->bounds()), CGRectGetMidY(view->bounds())), nullptr);
        if (!driver.touchDown(p)) return false;
        driver.advanceClock(0.2);
        driver.touchMove(CGPointMake(p.x + moved, p.y));
        driver.advanceClock(seconds - 0.2);
        const bool showsWhileDown = driver.visibleAlert() != nullptr;
        driver.touchUp();
        return showsWhileDown;
    }
    // The message of the alert or sheet on top ("" for a sheet, nil for none).
    NSString shown() const
    {
        auto* panel = driver.visibleAlert();
        if (!panel) return NSString();
        auto* alert = dynamic_cast<UIAlertView*>(panel);
        return alert ? alert->message : NSString("");
    }
};

}  // namespace

// Held long enough, a row opens what it keeps for a hold while the finger is
// still down; held too briefly or moved past the allowance, nothing opens
// and the row is not chosen either.
TEST_P(Gestures, AHoldOpensItsDialogWhileTheFingerIsDown)
{
    const Hold& c = GetParam();
    UIView* row = (this->*c.row)();
    ASSERT_NE(row, nullptr);
    auto* before = topScreen();
    EXPECT_EQ(hold(row, c.held, c.moved), c.opens != nullptr);
    EXPECT_EQ(shown(), c.opens ? NSString(c.opens) : NSString());
    EXPECT_EQ(topScreen(), before) << "the held row was chosen";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Gestures,
    ::testing::Values(Hold{"DeviceHeld", &Gestures::deviceRow, 1, 0, ""},
                      Hold{"FamilyNumberHeld", &Gestures::familyRow, 1, 0, "familyviewctrl_suretodelete13800138001 ?"},
                      Hold{"FamilyNumberHeldWithinTheAllowance", &Gestures::familyRow, 1, 6, "familyviewctrl_suretodelete13800138001 ?"},
                      Hold{"FamilyNumberHeldAndMovedAway", &Gestures::familyRow, 1, 20, nullptr},
                      Hold{"FamilyNumberPressedBriefly", &Gestures::familyRow, 0.4, 0, nullptr}),
    [](const ::testing::TestParamInfo<Hold>& info) { return std::string(info.param.name); });

// A person's double click on a dialog's or a sheet's button: the first click
// answers the dialog, which goes as the phone's do; the second, a moment
// later, reaches nothing, neither the dialog going nor what lies under it,
// so no device is chosen and nothing is sent twice.

#include <functional>

#include "platform/testing/NXDoubleClick.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "protocol/Constant.h"
#include "tests/app/AppFixture.h"

namespace {

using apptest::AppTest;

class DoubleTapsTest : public AppTest {
protected:
    void doubleTap(UIView* button) { EXPECT_EQ(NXDoubleClickOn(driver, button).fault(), ""); }
    UIView* alertButton(NSInteger index) const
    {
        return driver.visibleAlert() ? driver.visibleAlert()->buttonAtIndex(index) : nullptr;
    }
    static NSString chosenDevice() { return NSUserDefaults::standardUserDefaults()->stringForKey("DeviceId"); }
};

// Every dialog and sheet of the device chooser and its list, each button a
// person answers it with.
TEST_F(DoubleTapsTest, ADoubleClickOnTheChoosersDialogsAndSheetsChoosesNothingUnderThem)
{
    EquipSelectController* select = chooser();
    ASSERT_NE(select, nullptr);
    EquipListViewController* list = select->gameView();
    struct Case {
        const char* name;
        std::function<UIView*()> open;  // the button
        std::function<void()> after;
    };
    const auto typedNumber = [&](NSInteger button) {
        EXPECT_TRUE(driver.tap(select->btnAdd.get()));
        EXPECT_TRUE(driver.type(select->equiBID.get(), "13900139001"));
        return alertButton(button);
    };
    const Case cases[] = {
        {"device-limit alert, OK",
         [&] {
             EXPECT_TRUE(driver.tap(select->btnAdd.get()));
             EXPECT_TRUE(alertSays("equipselect_devicecounttoaddonly1equipselect_homedevice"));
             return alertButton(0);
         },
         [&] { Constant::setMobileCount("5"); }},
        {"add device, cancel", [&] { return typedNumber(1); }, [&] { EXPECT_EQ(exchangesOf("ADCmd"), 0u); }},
        {"add device, OK", [&] { return typedNumber(0); },
         [&] {
             ASSERT_TRUE(driver.pumpUntil([&] { return hudSaying("equipselect_requestsend") != nullptr; }));
             EXPECT_EQ(exchangesOf("ADCmd"), 1u);
             letExchangesEnd();
         }},
        {"log out, no",
         [&] {
             EXPECT_TRUE(driver.tapBarButtonItem(select->btnLogout.get()));
             return alertButton(1);
         },
         [&] { EXPECT_NE(login(), nullptr); }},
        {"device sheet, rename",
         [&] {
             longPress(list, 1);
             return static_cast<UIView*>(driver.buttonWithTitle("equiplist_editnick"));
         },
         [&] { EXPECT_EQ(driver.visibleAlert() ? driver.visibleAlert()->tag() : 0, EquipListViewController::kRenameTag); }},
        {"rename dialog, OK", [&] { return alertButton(0); },
         [&] {
             ASSERT_TRUE(driver.pumpUntil([&] { return exchangesOf("UDManageUser") == 1; }));
             letExchangesEnd();
         }},
        {"device sheet, remove",
         [&] {
             longPress(list, 1);
             return static_cast<UIView*>(driver.buttonWithTitle("equiplist_deletdevice"));
         },
         [&] {
             ASSERT_TRUE(driver.pumpUntil([&] { return exchangesOf("DLManageUser") == 1; }));
             letExchangesEnd();
         }},
        {"device sheet, cancel",
         [&] {
             longPress(list, 0);
             driver.layout();
             return list->sheet()->toolBar()->items().back()->barView().get();
         },
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIView* button = c.open();
        doubleTap(button);
        c.after();
        driver.advanceClock(2);  // a message the answer flashed has gone
        EXPECT_TRUE(chosenDevice().isNil()) << chosenDevice().str();
        EXPECT_NE(login(), nullptr) << "the chooser went";
        list = select->gameView();
    }
}

// The package alert that comes when a device is chosen: its answer goes on
// to that device's tab set once, and the second click chooses no other.
TEST_F(DoubleTapsTest, ADoubleClickOnThePackageAlertGoesOnWithTheDeviceChosen)
{
    EquipSelectController* select = chooser();
    ASSERT_NE(select, nullptr);
    Constant::setTaocanDays("10");
    driver.layout();
    auto row = select->gameView()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    ASSERT_TRUE(row && driver.tap(row.get()));
    ASSERT_EQ(driver.visibleAlert() ? driver.visibleAlert()->tag() : 0, EquipListViewController::kPackageAlertTag);
    const NSString chosen = chosenDevice();
    doubleTap(alertButton(0));
    EXPECT_EQ(login(), nullptr);
    EXPECT_EQ(chosenDevice(), chosen);
}

// The help offer over a new login screen.
TEST_F(DoubleTapsTest, ADoubleClickOnTheHelpOfferReachesNothingOnTheLoginScreen)
{
    LoginViewController* screen = launchToLogin();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(alertSays("login_suretoshowhelp"));
    doubleTap(alertButton(1));
    EXPECT_FALSE(screen->userNameTextField->editing());
    EXPECT_FALSE(screen->passwordTextField->editing());
    EXPECT_EQ(exchangesOf("Login"), 0u);
}

}  // namespace

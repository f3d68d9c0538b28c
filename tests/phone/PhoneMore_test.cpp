// The phone's "more" menu and the screens it opens, driven as a parent uses
// them: the disclaimer, the family numbers (list, add through the alert,
// delete after a long press) and the sync interval.

#include <functional>
#include <regex>

#include "app/ProtectSettingViewController.h"
#include "phone/FamilyViewController.h"
#include "phone/PhoneMoreViewController.h"
#include "phone/UserSettingController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/testing/NXDoubleClick.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIKey.h"
#include "platform/uikit/NXKeyboardView.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIViewController.h"
#include "tests/phone/PhoneFixture.h"
#include "ui/LoadingBoxView.h"

using namespace phonetest;

namespace {

class PhoneMoreTest : public PhoneTest {
protected:
    explicit PhoneMoreTest(bool realTexts = false) : PhoneTest(realTexts) {}

    PhoneMoreViewController* openMenu()
    {
        if (!openPhone()) return nullptr;
        return openTab<PhoneMoreViewController>();
    }
    template <class T>
    T* openRow(UILabel* caption)
    {
        EXPECT_TRUE(tapRow(caption));
        settle();
        return dynamic_cast<T*>(topScreen());
    }
    FamilyViewController* openFamily()
    {
        PhoneMoreViewController* menu = openMenu();
        return menu ? openRow<FamilyViewController>(menu->lblRelatives.get()) : nullptr;
    }
    UserSettingController* openSync()
    {
        PhoneMoreViewController* menu = openMenu();
        return menu ? openRow<UserSettingController>(menu->lblSysTimeSetting.get()) : nullptr;
    }
    std::vector<NSString> numbersShown(FamilyViewController* family) const
    {
        std::vector<NSString> out;
        for (const auto& row : family->tableData) out.push_back(row->phoneNo());
        return out;
    }
    UITableViewCell* cellShowing(FamilyViewController* family, const char* number) const
    {
        return driver.find<UITableViewCell>([&](UITableViewCell& c) {
            auto* label = dynamic_cast<UILabel*>(c.viewWithTag(FamilyViewController::kNumberTag));
            return label && label->text() == NSString(number);
        });
    }
    // A finger held a second on the view.
    void longPress(UIView* view) { ASSERT_TRUE(driver.pressAndHold(view, 1)); }
    // Opens the add alert and types into its two fields.
    void typeNumber(FamilyViewController* family, const char* number, const char* name)
    {
        ASSERT_TRUE(driver.tap(family->btnAdd.get()));
        ASSERT_TRUE(family->phoneNo_ && family->phoneName_);
        driver.type(family->phoneNo_.get(), number);
        driver.type(family->phoneName_.get(), name);
    }
    // Back to the menu with the screen's Back button, and the family numbers
    // opened again from there.
    FamilyViewController* reopenFamily(FamilyViewController* family)
    {
        EXPECT_TRUE(driver.tap(family->navigationItem()->leftBarButtonItem->customView.get()));
        settle();
        auto* menu = dynamic_cast<PhoneMoreViewController*>(topScreen());
        return menu ? openRow<FamilyViewController>(menu->lblRelatives.get()) : nullptr;
    }
    // The numbers the service holds and has not deleted, as "number name".
    std::vector<std::string> numbersHeld() const
    {
        std::vector<std::string> out;
        for (const auto& f : records.family(kPhoneUser))
            if (f.isDel == "0") out.push_back(f.phoneNo + " " + f.phoneName);
        return out;
    }
    void tapAndSettleRefresh(FamilyViewController* family)
    {
        EXPECT_TRUE(driver.tap(family->navigationItem()->rightBarButtonItem->customView.get()));
        settle();
    }
    void pressAndSettle(NSInteger index)
    {
        driver.pressAlertButton(index);
        NSThread::joinDetachedThreads(10);
        driver.pumpUntil([] { return false; }, 0.05);
    }
};

TEST_F(PhoneMoreTest, EveryRowHidesTheTabBarFirstAndPushesAFreshScreen)
{
    PhoneMoreViewController* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->lblSysTimeSetting->text(), NSString("sysSetting_title"));
    auto topsWhenPosted = std::make_shared<std::vector<UIViewController*>>();
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        "hideCustomTabBar", nullptr, [this, topsWhenPosted](const std::shared_ptr<NSNotification>&) {
            topsWhenPosted->push_back(topScreen());
        });
    // Gone with the test, however it ends.
    std::shared_ptr<void> unobserve(nullptr, [token](void*) { NSNotificationCenter::defaultCenter()->removeObserver(token.get()); });
    auto* first = openRow<DisclaimerViewController>(menu->lblDisclaimer.get());
    ASSERT_NE(first, nullptr);
    // Weak, so the freed first screen's address is never compared with a new one's.
    std::weak_ptr<NSObject> firstScreen = first->shared_from_this();
    ASSERT_EQ(topsWhenPosted->size(), 1u);
    EXPECT_EQ((*topsWhenPosted)[0], menu);  // posted before the push
    EXPECT_TRUE(first->hidesBottomBarWhenPushed());
    EXPECT_EQ(first->disclaimer->text(), NSString("app_appdisclaimer"));
    EXPECT_EQ(first->webDesc->text(), NSString(DisclaimerViewController::kWebAddress));
    EXPECT_EQ(first->teleDesc->text(), NSString(DisclaimerViewController::kHotline));
    EXPECT_GT(first->disclaimer->contentSize().height, 0);

    ASSERT_TRUE(driver.tap(first->navigationItem()->leftBarButtonItem->customView.get()));
    settle();
    EXPECT_EQ(topScreen(), menu);
    auto* second = openRow<DisclaimerViewController>(menu->lblDisclaimer.get());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(firstScreen.expired() || firstScreen.lock().get() != second);
}

// Every row's screen covers the custom tab bar while it shows, and its Back
// button brings the bar back on the menu, under the finger again.
TEST_F(PhoneMoreTest, BackFromEveryRowsScreenBringsTheTabBarBack)
{
    PhoneMoreViewController* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (UILabel* row : {menu->lblName.get(), menu->lblAboutUs.get(), menu->lblInvite.get(), menu->lblProtectSetting.get(), menu->lblRelatives.get(),
                         menu->lblDisclaimer.get(), menu->lblSysTimeSetting.get()}) {
        SCOPED_TRACE(row->text().str());
        ASSERT_EQ(openTab<PhoneMoreViewController>(), menu);
        ASSERT_TRUE(customTabBarShows());
        UIViewController* opened = openRow<UIViewController>(row);
        ASSERT_NE(opened, menu);
        EXPECT_FALSE(customTabBarShows());
        UIBarButtonItem* back = opened->navigationItem()->leftBarButtonItem.get();
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(driver.tap(back->customView.get()));
        settle();
        EXPECT_EQ(topScreen(), menu);
        EXPECT_TRUE(customTabBarTakesATap());
    }
}

TEST_F(PhoneMoreTest, FamilyNumbersListAddAndRefuse)
{
    FamilyViewController* family = openFamily();
    ASSERT_NE(family, nullptr);
    // The deleted number is not shown; the school number is, on its blue ground.
    EXPECT_EQ(numbersShown(family), (std::vector<NSString>{"13800138001", "01062751234"}));
    EXPECT_NE(lastMessage("RQFamilyPhone").find("<DataDate>2011-01-01</DataDate>"), std::string::npos);
    UITableViewCell* school = cellShowing(family, "01062751234");
    ASSERT_NE(school, nullptr);
    EXPECT_NE(school->backgroundView(), nullptr);
    EXPECT_EQ(cellShowing(family, "13800138001")->backgroundView(), nullptr);
    EXPECT_EQ(static_cast<UILabel*>(school->viewWithTag(FamilyViewController::kDateTag))->text(), NSString("2026-11-28"));

    // Refused entries send nothing.
    const struct {
        const char* number;
        const char* name;
        const char* refusal;
    } refused[] = {
        {"123456", "Gran", "familyviewctrl_phonenumbererr"}, {"123456789012", "Gran", "familyviewctrl_phonenumbererr"},
        {"", "Gran", "familyviewctrl_phonenumbererr"},       {"13712345678", "", "familyviewctrl_nameempty"},
    };
    for (const auto& r : refused) {
        typeNumber(family, r.number, r.name);
        pressAndSettle(0);
        EXPECT_TRUE(hudSaying(r.refusal)) << r.number << " / " << r.name;
        settle();
    }
    EXPECT_EQ(exchangesOf("ADFamilyPhone"), 0u);

    // Cancel sends nothing either.
    typeNumber(family, "1234567", "Neighbour");
    pressAndSettle(1);
    EXPECT_EQ(exchangesOf("ADFamilyPhone"), 0u);

    typeNumber(family, "13712345678", "Gran & Grandpa");
    pressAndSettle(0);
    settle();
    EXPECT_EQ(exchangesOf("ADFamilyPhone"), 1u);
    const std::string sent = lastMessage("ADFamilyPhone");
    EXPECT_NE(sent.find("<PhoneNo>13712345678</PhoneNo><PhoneName>Gran &amp; Grandpa</PhoneName>"), std::string::npos);
    EXPECT_EQ(numbersShown(family), (std::vector<NSString>{"13800138001", "01062751234", "13712345678"}));
}

// A number added and one deleted as the parent does stay so: the screen
// opened again from the menu lists what the service holds.
// The family number is typed on the number pad: a sign, a blank or a
// letter, typed at the desktop, never reaches the field, and a paste holding
// one is refused whole; the digits typed are the number sent.
TEST_F(PhoneMoreTest, TheFamilyNumberTakesDigitsOnly)
{
    FamilyViewController* family = openFamily();
    ASSERT_NE(family, nullptr);
    ASSERT_TRUE(driver.tap(family->btnAdd.get()));
    UITextField* number = family->phoneNo_.get();
    ASSERT_TRUE(driver.tap(number));
    ASSERT_NE(NXKeyboardView::of(*driver.window()), nullptr);
    EXPECT_EQ(NXKeyboardView::of(*driver.window())->page(), NXKeyboardView::Page::Pad);
    ASSERT_TRUE(tapKeys("137"));
    driver.window()->sendText("+a 1234-");
    EXPECT_EQ(number->text(), NSString("1371234"));
    for (const auto& [pasted, shows] : {std::pair{"567x", "1371234"}, std::pair{" 5678", "1371234"}, std::pair{"5678", "13712345678"}}) {
        UIPasteboard::generalPasteboard().setString(pasted);
        driver.pressKey(UIKeyboardHIDUsageKeyboardV, UIKeyModifierCommand);
        EXPECT_EQ(number->text(), NSString(shows)) << pasted;
    }
    driver.type(family->phoneName_.get(), "Gran");
    pressAndSettle(0);
    settle();
    EXPECT_NE(lastMessage("ADFamilyPhone").find("<PhoneNo>13712345678</PhoneNo>"), std::string::npos);
}

TEST_F(PhoneMoreTest, FamilyNumbersAddedAndDeletedStaySoWhenTheScreenIsOpenedAgain)
{
    FamilyViewController* family = openFamily();
    ASSERT_NE(family, nullptr);
    typeNumber(family, "13712345678", "Gran");
    pressAndSettle(0);
    settle();
    family = reopenFamily(family);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(numbersShown(family), (std::vector<NSString>{"13800138001", "01062751234", "13712345678"}));
    EXPECT_EQ(numbersHeld(), (std::vector<std::string>{"13800138001 Mum", "01062751234 Class teacher", "13712345678 Gran"}));

    longPress(cellShowing(family, "13800138001"));
    pressAndSettle(0);
    settle();
    family = reopenFamily(family);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(numbersShown(family), (std::vector<NSString>{"01062751234", "13712345678"}));
    EXPECT_EQ(numbersHeld(), (std::vector<std::string>{"01062751234 Class teacher", "13712345678 Gran"}));
    EXPECT_NE(cellShowing(family, "13712345678"), nullptr);
}

// A double click on each button of the family numbers' dialogs: the first
// click answers, once; the second reaches nothing, neither the dialog going
// nor the number under it.
TEST_F(PhoneMoreTest, ADoubleClickOnTheFamilyNumbersDialogsAnswersThemOnce)
{
    FamilyViewController* family = openFamily();
    ASSERT_NE(family, nullptr);
    const auto alertButton = [&](NSInteger index) -> UIView* {
        return driver.visibleAlert() ? driver.visibleAlert()->buttonAtIndex(index) : nullptr;
    };
    const auto adding = [&](NSInteger button) {
        typeNumber(family, "13712345678", "Gran");
        return alertButton(button);
    };
    const auto deleting = [&](const char* number, NSInteger button) {
        longPress(cellShowing(family, number));
        return alertButton(button);
    };
    const std::vector<std::string> before{"13800138001 Mum", "01062751234 Class teacher"};
    const std::vector<std::string> added{"13800138001 Mum", "01062751234 Class teacher", "13712345678 Gran"};
    const std::vector<std::string> deleted{"01062751234 Class teacher", "13712345678 Gran"};
    const struct {
        const char* name;
        std::function<UIView*()> button;
        std::vector<std::string> heldAfter;
    } cases[] = {
        {"add, cancel", [&] { return adding(1); }, before},
        {"add, OK", [&] { return adding(0); }, added},
        {"school number, OK", [&] { return deleting("01062751234", 0); }, added},
        {"delete, cancel", [&] { return deleting("13800138001", 1); }, added},
        {"delete, OK", [&] { return deleting("13800138001", 0); }, deleted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NXDoubleClickOn(driver, c.button()).fault(), "");
        NSThread::joinDetachedThreads(10);
        settle();
        EXPECT_EQ(numbersHeld(), c.heldAfter);
        EXPECT_EQ(driver.visibleAlert(), nullptr);
        EXPECT_EQ(topScreen(), family) << "the second click left the screen";
    }
    EXPECT_EQ(exchangesOf("ADFamilyPhone"), 1u);
}

// The list's read and an addition, each failing with an error reply and then
// never answering: the loading message goes (after the service's time-out
// for the one that never answers), a failed addition is told and adds
// nothing, and the next read or addition lists every number once.
TEST_F(PhoneMoreTest, FamilyNumbersReadOrAddedWhileTheServiceFailsOrNeverAnswers)
{
    FamilyViewController* family = openFamily();
    ASSERT_NE(family, nullptr);
    const std::vector<NSString> listed = numbersShown(family);
    const auto quiet = [&] {
        return !driver.find<ProgressHUD>([&](ProgressHUD& h) { return h.isDescendantOfView(family->view().get()) && h.alpha() > 0.05; });
    };
    const struct {
        const char* name;
        servicedouble::Fault fault;
    } faults[] = {{"an error reply", servicedouble::Fault::Http500}, {"no reply", servicedouble::Fault::Stall}};
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        // Refresh.
        size_t before = service.exchangeCount("RQFamilyPhone");
        service.failNext("RQFamilyPhone", f.fault, 1);
        ASSERT_TRUE(driver.tap(family->navigationItem()->rightBarButtonItem->customView.get()));
        ASSERT_TRUE(driver.pumpUntil([&] { return service.exchangeCount("RQFamilyPhone") > before; }));
        if (f.fault == servicedouble::Fault::Stall) {
            ASSERT_TRUE(passTimeOutUntil(quiet));
        }
        ASSERT_TRUE(driver.pumpUntil(quiet, 10));
        settle();
        EXPECT_EQ(numbersShown(family), listed);
        // An addition.
        before = service.exchangeCount("ADFamilyPhone");
        service.failNext("ADFamilyPhone", f.fault, 1);
        typeNumber(family, "13712345678", "Gran");
        driver.pressAlertButton(0);
        ASSERT_TRUE(driver.pumpUntil([&] { return service.exchangeCount("ADFamilyPhone") > before; }));
        const auto told = [&] { return hudSaying("serviceBackMessage_failed") != nullptr; };
        if (f.fault == servicedouble::Fault::Stall) {
            ASSERT_TRUE(passTimeOutUntil(told));
        }
        ASSERT_TRUE(driver.pumpUntil(told, 10));
        settle();
        EXPECT_TRUE(quiet());
        EXPECT_EQ(numbersShown(family), listed);
        EXPECT_EQ(numbersHeld(), (std::vector<std::string>{"13800138001 Mum", "01062751234 Class teacher"}));
    }
    tapAndSettleRefresh(family);
    EXPECT_EQ(numbersShown(family), listed);
    typeNumber(family, "13712345678", "Gran");
    pressAndSettle(0);
    settle();
    EXPECT_EQ(numbersShown(family), (std::vector<NSString>{"13800138001", "01062751234", "13712345678"}));
    EXPECT_EQ(exchangesOf("ADFamilyPhone"), 3u) << "one request per addition";
}

// An addition whose reply is slow, then a second addition whose reply comes
// first, then the slow one: each number is listed once, as the service holds
// them, and nothing is left covering the list.
TEST_F(PhoneMoreTest, FamilyNumberAdditionsAnsweredOutOfOrderListEachNumberOnce)
{
    FamilyViewController* family = openFamily();
    ASSERT_NE(family, nullptr);
    service.hold("ADFamilyPhone");
    typeNumber(family, "13712345678", "Gran");
    driver.pressAlertButton(0);
    ASSERT_TRUE(service.waitForHeld("ADFamilyPhone"));
    driver.advanceClock(2);  // the sending message fades
    typeNumber(family, "13912345678", "Grandpa");
    driver.pressAlertButton(0);
    ASSERT_TRUE(driver.pumpUntil([&] { return numbersShown(family).size() == 4; }, 10));
    service.release("ADFamilyPhone");
    settle();
    settle();
    const std::vector<std::string> held{"13800138001 Mum", "01062751234 Class teacher", "13712345678 Gran", "13912345678 Grandpa"};
    EXPECT_EQ(numbersHeld(), held);
    EXPECT_EQ(numbersShown(family), (std::vector<NSString>{"13800138001", "01062751234", "13712345678", "13912345678"}));
    EXPECT_EQ(driver.find<ProgressHUD>([](ProgressHUD& h) { return h.alpha() > 0.05; }), nullptr);
    EXPECT_EQ(driver.visibleAlert(), nullptr);
    family = reopenFamily(family);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(numbersShown(family), (std::vector<NSString>{"13800138001", "01062751234", "13712345678", "13912345678"}));
}

// The interval saved is the one the screen shows when it is opened again.
TEST_F(PhoneMoreTest, TheSyncIntervalSavedIsShownWhenOpenedAgain)
{
    UserSettingController* sync = openSync();
    ASSERT_NE(sync, nullptr);
    ASSERT_EQ(sync->textTime->text(), NSString("30"));
    sync->textTime->setText("");
    driver.type(sync->textTime.get(), "45");
    ASSERT_TRUE(driver.tap(sync->btnSave.get()));
    settle();
    ASSERT_EQ(records.syncTime(kPhone), "45");
    ASSERT_TRUE(driver.tap(sync->navigationItem()->leftBarButtonItem->customView.get()));
    settle();
    auto* menu = dynamic_cast<PhoneMoreViewController*>(topScreen());
    ASSERT_NE(menu, nullptr);
    sync = openRow<UserSettingController>(menu->lblSysTimeSetting.get());
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->textTime->text(), NSString("45"));
}

// Left while typing and released by a memory warning, the screen comes back
// with what was typed, not the interval the service gives again.
TEST_F(PhoneMoreTest, TheIntervalTypedComesBackAfterAMemoryWarningReleasedTheScreen)
{
    UserSettingController* sync = openSync();
    ASSERT_NE(sync, nullptr);
    ASSERT_EQ(sync->textTime->text(), NSString("30"));
    sync->textTime->setText("");
    driver.type(sync->textTime.get(), "45");
    UINavigationController* nav = sync->navigationController();
    nav->pushViewController(UIViewController::init(), false);
    UIApplication::sharedApplication().receiveMemoryWarning();
    ASSERT_FALSE(sync->isViewLoaded());
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(sync->textTime->text(), NSString("45"));
}

TEST_F(PhoneMoreTest, TheFieldsStopAtSixteenCharacters)
{
    FamilyViewController* family = openFamily();
    ASSERT_NE(family, nullptr);
    ASSERT_TRUE(driver.tap(family->btnAdd.get()));
    UITextField* name = family->phoneName_.get();
    driver.type(name, "abcdefghijklmnopqrst");
    EXPECT_EQ(name->text(), NSString("abcdefghijklmnop"));
    // At the limit a deletion or a replacement is taken, an insertion is not.
    driver.type(name, "x");
    EXPECT_EQ(name->text(), NSString("abcdefghijklmnop"));
    driver.pressKey(UIKeyboardHIDUsageKeyboardHome);
    for (int i = 0; i < 3; ++i) driver.pressKey(UIKeyboardHIDUsageKeyboardRightArrow, UIKeyModifierShift);
    driver.type(name, "xyz");
    EXPECT_EQ(name->text(), NSString("xyzdefghijklmnop"));
    driver.pressKey(UIKeyboardHIDUsageKeyboardEnd);
    driver.pressKey(UIKeyboardHIDUsageKeyboardDeleteOrBackspace);
    EXPECT_EQ(name->text(), NSString("xyzdefghijklmno"));

    // One short of the limit, a character of two units (an emoji) or a
    // paste of several is taken whole, as on the other screens' fields.
    name->setText("abcdefghijklmno");
    driver.type(name, "\U0001F600z");
    EXPECT_EQ(name->text(), NSString("abcdefghijklmno\U0001F600"));
    UITextField* number = family->phoneNo_.get();
    driver.type(number, "138001380012345");
    UIPasteboard::generalPasteboard().setString("678");
    driver.pressKey(UIKeyboardHIDUsageKeyboardV, UIKeyModifierCommand);
    EXPECT_EQ(number->text(), NSString("138001380012345678"));
}

// A number copied elsewhere is pasted into the family number's field by the
// edit menu a press and hold there shows, and is sent as if typed; a paste
// follows the fields' rule, so a full field takes none.
TEST_F(PhoneMoreTest, ANumberCopiedElsewhereIsPastedIntoTheFamilyNumberByTheEditMenu)
{
    FamilyViewController* family = openFamily();
    ASSERT_NE(family, nullptr);
    ASSERT_TRUE(driver.tap(family->btnAdd.get()));
    UITextField* number = family->phoneNo_.get();
    UITextField* name = family->phoneName_.get();
    UIPasteboard::generalPasteboard().setString("13712345678");
    driver.type(name, "abcdefghijklmnop");
    driver.pressKey(UIKeyboardHIDUsageKeyboardV, UIKeyModifierCommand);
    EXPECT_EQ(name->text(), NSString("abcdefghijklmnop"));

    ASSERT_TRUE(driver.pressAndHold(number, 1));
    UIView* menu = UIMenuController::sharedMenuController().menuView();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->subviews().size(), 1u) << "Paste alone, in an empty field";
    ASSERT_TRUE(driver.tap(menu->subviews().front().get()));
    EXPECT_EQ(number->text(), NSString("13712345678"));
    pressAndSettle(0);
    settle();
    EXPECT_NE(lastMessage("ADFamilyPhone").find("<PhoneNo>13712345678</PhoneNo>"), std::string::npos);
}

// The parent in New York: a number the service stamped in the hour New
// York's clocks skip shows the day the service wrote.
TEST_F(PhoneMoreTest, ANumberStampedInTheHourTheParentsClocksSkipShowsItsDay)
{
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    records.setFamily(kPhoneUser, {{"13800138001", "Mum", "亲情", "0", "2027-03-14 02:30:00", "0"}});
    FamilyViewController* family = openFamily();
    ASSERT_NE(family, nullptr);
    UITableViewCell* cell = cellShowing(family, "13800138001");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(static_cast<UILabel*>(cell->viewWithTag(FamilyViewController::kDateTag))->text(), NSString("2027-03-14"));
}

TEST_F(PhoneMoreTest, ALongPressDeletesAFamilyNumberButNeverASchoolNumber)
{
    FamilyViewController* family = openFamily();
    ASSERT_NE(family, nullptr);
    longPress(cellShowing(family, "01062751234"));
    auto* alert = dynamic_cast<UIAlertView*>(driver.visibleAlert());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->message, NSString("familyviewctrl_schoolnumber01062751234 familyviewctrl_cannotdelete"));
    pressAndSettle(0);
    EXPECT_EQ(exchangesOf("DLFamilyPhone"), 0u);

    // A cell left over from an earlier list asks nothing: the school number's
    // cell lends its long press, as the screen wired it, to a cell the table
    // does not hold, and takes it back.
    UITableViewCell* school = cellShowing(family, "01062751234");
    ASSERT_NE(school, nullptr);
    std::shared_ptr<UIGestureRecognizer> press;
    for (const auto& g : school->gestureRecognizers())
        if (std::dynamic_pointer_cast<UILongPressGestureRecognizer>(g)) press = g;
    ASSERT_NE(press, nullptr);
    auto stale = UITableViewCell::initWithStyle(UITableViewCellStyleSubtitle, "infoCell");
    stale->setFrame(CGRectMake(0, 400, 320, 44));
    school->removeGestureRecognizer(press.get());
    stale->addGestureRecognizer(press);
    driver.window()->addSubview(stale);
    longPress(stale.get());
    stale->removeFromSuperview();
    stale->removeGestureRecognizer(press.get());
    school->addGestureRecognizer(press);
    EXPECT_EQ(driver.visibleAlert(), nullptr);

    longPress(cellShowing(family, "13800138001"));
    alert = dynamic_cast<UIAlertView*>(driver.visibleAlert());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message, NSString("familyviewctrl_suretodelete13800138001 ?"));
    pressAndSettle(0);
    settle();
    EXPECT_NE(lastMessage("DLFamilyPhone").find("<PhoneNo>13800138001</PhoneNo>"), std::string::npos);
    EXPECT_EQ(numbersShown(family), (std::vector<NSString>{"01062751234"}));
}

TEST_F(PhoneMoreTest, TheSyncIntervalRefusesZeroAndStoresFifteen)
{
    UserSettingController* sync = openSync();
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->textTime->text(), NSString("30"));
    const std::string read = lastMessage("RQUserSetting");
    EXPECT_NE(read.find(std::string("<Equipid>") + kPhone + "</Equipid><ParaName>SyncTime</ParaName>"), std::string::npos);

    for (const auto& [typed, refusal] : {std::pair{"0", "sysSetting_nozero"}, std::pair{"", "sysSetting_warn"}}) {
        sync->textTime->setText("");
        driver.type(sync->textTime.get(), typed);
        ASSERT_TRUE(driver.tap(sync->btnSave.get()));
        EXPECT_TRUE(hudSaying(refusal));
        driver.advanceClock(0.9);
        EXPECT_TRUE(hudSaying(refusal));  // shown for a second
        settle();
        EXPECT_FALSE(hudSaying(refusal));
    }
    EXPECT_EQ(exchangesOf("UDUserSetting"), 0u);

    sync->textTime->setText("");
    driver.type(sync->textTime.get(), "15");
    ASSERT_TRUE(driver.tap(sync->btnSave.get()));
    NSThread::joinDetachedThreads(10);
    driver.pumpUntil([&] { return hudSaying("serviceBackMessage_ok") != nullptr; }, 5);
    EXPECT_TRUE(hudSaying("serviceBackMessage_ok"));
    EXPECT_EQ(records.syncTime(kPhone), "15");
    settle();

    // "成功" with a failing code is a failure.
    service.on("UDUserSetting", [](const servicedouble::Exchange& e) {
        return servicedouble::Reply{servicedouble::ServiceDouble::innerReply(e, "<Code>1</Code><Desc>成功</Desc>")};
    });
    ASSERT_TRUE(driver.tap(sync->btnSave.get()));
    NSThread::joinDetachedThreads(10);
    driver.pumpUntil([&] { return hudSaying("serviceBackMessage_failed") != nullptr; }, 5);
    EXPECT_TRUE(hudSaying("serviceBackMessage_failed"));
}

// The sync interval edited on the number pad: what Save leads to (the
// service's word, a refusal on the screen, the service's refusal) is read
// whole above the keys while they stay up, and a tap beside the field, the
// pad having no return key, puts them away.
TEST_F(PhoneMoreTest, TheSyncIntervalsMessagesAreReadAboveTheNumberPad)
{
    UserSettingController* sync = openSync();
    ASSERT_NE(sync, nullptr);
    const struct {
        const char* typed;
        bool serviceRefuses;
        const char* told;
    } cases[] = {
        {"15", false, "serviceBackMessage_ok"},
        {"0", false, "sysSetting_nozero"},
        {"20", true, "serviceBackMessage_failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        service.on("UDUserSetting", [refuses = c.serviceRefuses](const servicedouble::Exchange& e) {
            return servicedouble::Reply{
                servicedouble::ServiceDouble::innerReply(e, refuses ? "<Code>1</Code><Desc>failed</Desc>" : "<Code>0</Code><Desc>成功</Desc>")};
        });
        ASSERT_TRUE(driver.tap(sync->textTime.get()));
        ASSERT_TRUE(driver.retype(sync->textTime.get(), ""));
        ASSERT_TRUE(tapKeys(c.typed));
        EXPECT_EQ(sync->textTime->text(), NSString(c.typed));
        ASSERT_TRUE(driver.tap(sync->btnSave.get()));
        NSThread::joinDetachedThreads(10);
        ASSERT_TRUE(driver.pumpUntil([&] { return hudSaying(c.told) != nullptr; }, 5));
        EXPECT_TRUE(sync->textTime->isFirstResponder());
        expectReadWhole(c.told);
        settle();
    }
    ASSERT_TRUE(driver.tapAt(sync->view()->convertPoint(CGPointMake(160, 185), nullptr)));
    EXPECT_FALSE(sync->textTime->isFirstResponder());
    driver.letSlidesEnd();
    EXPECT_EQ(NXKeyboardView::of(*driver.window()), nullptr);
}

// The interval's loading box, still up when the parent taps the field, is
// read whole above the number pad while it is up, and is back where the
// screen placed it once a tap beside the field has put the pad away.
TEST_F(PhoneMoreTest, TheIntervalsLoadingBoxIsReadAboveTheNumberPad)
{
    PhoneMoreViewController* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    service.hold("RQUserSetting");
    ASSERT_TRUE(tapRow(menu->lblSysTimeSetting.get()));
    ASSERT_TRUE(service.waitForHeld("RQUserSetting"));
    driver.letSlidesEnd();
    auto* sync = dynamic_cast<UserSettingController*>(topScreen());
    ASSERT_NE(sync, nullptr);
    LoadingBoxView& loading = *sync->loadingBox();
    const CGRect placed = loading.convertRect(loading.box(), nullptr);
    ASSERT_GT(CGRectGetMaxY(placed), CGRectGetMinY(NXKeyboardFrame())) << "the keys would not reach the box";
    ASSERT_TRUE(driver.tap(sync->textTime.get()));
    ASSERT_TRUE(tapKeys("15"));
    expectShownAboveTheKeys(loading);
    ASSERT_TRUE(driver.tapAt(sync->view()->convertPoint(CGPointMake(160, 20), nullptr)));
    EXPECT_FALSE(sync->textTime->isFirstResponder());
    driver.letSlidesEnd();
    EXPECT_TRUE(CGRectEqualToRect(loading.convertRect(loading.box(), nullptr), placed));
    service.release("RQUserSetting");
    settle();
    EXPECT_EQ(sync->textTime->text(), NSString("15"));
}

// The interval is whole minutes. The number pad has no letters: letters
// typed at the desktop never reach the field, and a paste holding one is
// refused whole. What the field holds that is no whole number (nothing, an
// old client's "15x" the service still keeps) is refused on the screen with
// its text: nothing is sent and the service keeps its interval, which the
// screen shows again when opened.
TEST_F(PhoneMoreTest, TheSyncIntervalTakesWholeMinutesOnly)
{
    struct Case {
        const char* held;    // the service's interval as the screen opens
        const char* typed;   // typed into the emptied field, or
        const char* pasted;  // pasted there; neither: the field as it opened
        const char* shows;   // the field then
        const char* told;    // after Save
        const char* kept;    // the service's interval after, shown when opened again
    };
    const Case cases[] = {
        {"30", "15x", nullptr, "15", "serviceBackMessage_ok", "15"},
        {"30", "ten", nullptr, "", "sysSetting_warn", "30"},
        {"30", nullptr, "15x", "", "sysSetting_warn", "30"},
        {"30", nullptr, "ten", "", "sysSetting_warn", "30"},
        {"30", "", nullptr, "", "sysSetting_warn", "30"},
        {"30", "0", nullptr, "0", "sysSetting_nozero", "30"},
        {"30", nullptr, "45", "45", "serviceBackMessage_ok", "45"},
        {"15x", nullptr, nullptr, "15x", "sysSetting_warn", "15x"},
    };
    PhoneMoreViewController* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed ? "typed " : c.pasted ? "pasted " : "held ") + (c.typed ? c.typed : c.pasted ? c.pasted : c.held));
        records.setSyncTime(kPhone, c.held);
        auto* sync = openRow<UserSettingController>(menu->lblSysTimeSetting.get());
        ASSERT_NE(sync, nullptr);
        ASSERT_EQ(sync->textTime->text(), NSString(c.held));
        if (c.typed || c.pasted) {
            ASSERT_TRUE(driver.retype(sync->textTime.get(), c.typed ? c.typed : ""));
        }
        if (c.pasted) {
            UIPasteboard::generalPasteboard().setString(c.pasted);
            driver.pressKey(UIKeyboardHIDUsageKeyboardV, UIKeyModifierCommand);
        }
        EXPECT_EQ(sync->textTime->text(), NSString(c.shows));
        const size_t sent = service.exchangeCount("UDUserSetting");
        ASSERT_TRUE(driver.tap(sync->btnSave.get()));
        NSThread::joinDetachedThreads(10);
        EXPECT_TRUE(driver.pumpUntil([&] { return hudSaying(c.told) != nullptr; }, 5));
        const bool saved = std::string(c.told) == "serviceBackMessage_ok";
        EXPECT_EQ(service.exchangeCount("UDUserSetting"), sent + (saved ? 1 : 0));
        if (saved) {
            EXPECT_NE(lastMessage("UDUserSetting").find(std::string("<ParaValue>") + c.kept + "</ParaValue>"), std::string::npos);
        }
        EXPECT_EQ(records.syncTime(kPhone), c.kept);
        settle();
        ASSERT_TRUE(driver.tap(sync->navigationItem()->leftBarButtonItem->customView.get()));
        settle();
        sync = openRow<UserSettingController>(menu->lblSysTimeSetting.get());
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(sync->textTime->text(), NSString(c.kept));
        ASSERT_TRUE(driver.tap(sync->navigationItem()->leftBarButtonItem->customView.get()));
        settle();
    }
}

TEST_F(PhoneMoreTest, TheSyncIntervalSavedWhileTheServiceFailsIsToldEachTimeAndKeptOnceItIsBack)
{
    UserSettingController* sync = openSync();
    ASSERT_NE(sync, nullptr);
    const struct {
        const char* name;
        servicedouble::Fault fault;
        size_t times;
    } outages[] = {
        {"an error reply", servicedouble::Fault::Http500, 3},
        {"the connection dropped", servicedouble::Fault::CloseConnection, 2},
        {"no reply", servicedouble::Fault::Stall, 1},
    };
    int minutes = 40;
    for (const auto& outage : outages) {
        SCOPED_TRACE(outage.name);
        const std::string held = records.syncTime(kPhone);
        service.failNext("UDUserSetting", outage.fault, outage.times);
        const size_t before = service.exchangeCount("UDUserSetting");
        for (size_t i = 0; i <= outage.times; ++i) {
            const bool down = i < outage.times;
            ++minutes;
            sync->textTime->setText("");
            driver.type(sync->textTime.get(), std::to_string(minutes).c_str());
            ASSERT_TRUE(driver.tap(sync->btnSave.get()));
            const char* told = down ? "serviceBackMessage_failed" : "serviceBackMessage_ok";
            const auto isTold = [&] { return hudSaying(told) != nullptr; };
            if (down && outage.fault == servicedouble::Fault::Stall) {
                ASSERT_TRUE(driver.pumpUntil([&] { return service.exchangeCount("UDUserSetting") > before + i; }));
                ASSERT_TRUE(passTimeOutUntil(isTold)) << i;
            }
            ASSERT_TRUE(driver.pumpUntil(isTold, 10)) << i;
            settle();
            EXPECT_EQ(service.exchangeCount("UDUserSetting"), before + i + 1) << "one request per tap";
            EXPECT_EQ(records.syncTime(kPhone), down ? held : std::to_string(minutes)) << i;
        }
    }
}

// A save whose reply is slow, then a newer one whose reply comes first, then
// the slow one: the newer interval is what the screen shows, what the
// service keeps and what the screen shows when opened again; nothing is left
// covering it.
TEST_F(PhoneMoreTest, ASlowSyncIntervalSaveOvertakenByANewerOneLeavesTheNewer)
{
    UserSettingController* sync = openSync();
    ASSERT_NE(sync, nullptr);
    const size_t before = service.exchangeCount("UDUserSetting");
    const auto save = [&](const char* minutes) {
        sync->textTime->setText("");
        driver.type(sync->textTime.get(), minutes);
        ASSERT_TRUE(driver.tap(sync->btnSave.get()));
    };
    service.hold("UDUserSetting");
    save("41");
    ASSERT_TRUE(service.waitForHeld("UDUserSetting"));
    save("42");
    ASSERT_TRUE(driver.pumpUntil([&] { return hudSaying("serviceBackMessage_ok") != nullptr; }, 10));
    EXPECT_EQ(records.syncTime(kPhone), "42");
    service.release("UDUserSetting");
    settle();
    EXPECT_EQ(service.exchangeCount("UDUserSetting"), before + 2);
    EXPECT_EQ(records.syncTime(kPhone), "42");
    EXPECT_EQ(sync->textTime->text(), NSString("42"));
    EXPECT_EQ(driver.find<ProgressHUD>([](ProgressHUD& h) { return h.alpha() > 0.05; }), nullptr);
    EXPECT_EQ(driver.visibleAlert(), nullptr);
    ASSERT_TRUE(driver.tap(sync->navigationItem()->leftBarButtonItem->customView.get()));
    settle();
    auto* menu = dynamic_cast<PhoneMoreViewController*>(topScreen());
    ASSERT_NE(menu, nullptr);
    sync = openRow<UserSettingController>(menu->lblSysTimeSetting.get());
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->textTime->text(), NSString("42"));
}

// The interval read when the screen opens, answered only after the parent
// saved a new one: the old interval never comes back into the field, and the
// read's loading box still goes.
TEST_F(PhoneMoreTest, AReadAnsweredAfterASaveNeverPutsTheOldIntervalBack)
{
    records.setSyncTime(kPhone, "30");
    PhoneMoreViewController* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    service.hold("RQUserSetting");
    ASSERT_TRUE(tapRow(menu->lblSysTimeSetting.get()));
    ASSERT_TRUE(service.waitForHeld("RQUserSetting"));
    driver.advanceClock(1.0);  // the push
    auto* sync = dynamic_cast<UserSettingController*>(topScreen());
    ASSERT_NE(sync, nullptr);
    sync->textTime->setText("");
    driver.type(sync->textTime.get(), "42");
    // The number pad put away by a tap beside the field, the loading box
    // covers the lower half of the Save button; its upper edge still takes a
    // tap.
    ASSERT_TRUE(driver.tapAt(sync->view()->convertPoint(CGPointMake(160, 20), nullptr)));
    driver.letSlidesEnd();
    const CGRect button = sync->btnSave->bounds();
    const CGPoint upper = sync->btnSave->convertPoint(CGPointMake(CGRectGetMidX(button), 6), nullptr);
    ASSERT_TRUE(driver.window()->hitTest(upper, nullptr)->isDescendantOfView(sync->btnSave.get()));
    ASSERT_TRUE(driver.tapAt(upper));
    ASSERT_TRUE(driver.pumpUntil([&] { return hudSaying("serviceBackMessage_ok") != nullptr; }, 10));
    EXPECT_EQ(records.syncTime(kPhone), "42");
    service.release("RQUserSetting");
    settle();
    EXPECT_EQ(sync->textTime->text(), NSString("42")) << "the read from before the save put the old interval back";
    EXPECT_EQ(driver.find<LoadingBoxView>([](LoadingBoxView& box) { return !box.boxHidden(); }), nullptr);
    EXPECT_EQ(service.exchangeCount("RQUserSetting"), 1u);
}

TEST_F(PhoneMoreTest, AReadWithoutMinutesShowsTen)
{
    service.reply("RQUserSetting", "");
    UserSettingController* sync = openSync();
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->textTime->text(), NSString("10"));
}

class PhoneMoreSnapshot : public PhoneMoreTest {
protected:
    PhoneMoreSnapshot() : PhoneMoreTest(true) {}
    bool looks(const char* name) const
    {
        return snapshot::viewMatchesExpected(app()->window.get(), std::string("tests/phone/snapshots/") + name);
    }
};

TEST_F(PhoneMoreSnapshot, MenuDisclaimerFamilyAndSync)
{
    PhoneMoreViewController* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(looks("more-menu"));
    auto* disclaimer = openRow<DisclaimerViewController>(menu->lblDisclaimer.get());
    ASSERT_NE(disclaimer, nullptr);
    EXPECT_TRUE(looks("disclaimer"));
    ASSERT_TRUE(driver.tap(disclaimer->navigationItem()->leftBarButtonItem->customView.get()));
    settle();

    auto* family = openRow<FamilyViewController>(menu->lblRelatives.get());
    ASSERT_NE(family, nullptr);
    EXPECT_TRUE(looks("family-numbers"));
    typeNumber(family, "13712345678", "Gran");
    EXPECT_TRUE(looks("family-add"));
    pressAndSettle(1);
    settle();
    ASSERT_TRUE(driver.tap(family->navigationItem()->leftBarButtonItem->customView.get()));
    settle();

    auto* sync = openRow<UserSettingController>(menu->lblSysTimeSetting.get());
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(looks("sync-interval"));
    // Saved on the number pad: the service's word shows whole above the keys.
    ASSERT_TRUE(driver.tap(sync->textTime.get()));
    ASSERT_TRUE(driver.retype(sync->textTime.get(), ""));
    ASSERT_TRUE(tapKeys("15"));
    ASSERT_TRUE(driver.tap(sync->btnSave.get()));
    NSThread::joinDetachedThreads(10);
    ASSERT_TRUE(driver.pumpUntil([&] { return hudSaying("Saved") != nullptr; }, 5));
    driver.advanceClock(ProgressHUD::kFadeDuration);
    EXPECT_TRUE(looks("sync-interval-saved-over-the-number-pad"));
}

namespace {

void collectTexts(UIView& v, std::vector<std::string>& texts)
{
    if (auto* label = dynamic_cast<UILabel*>(&v); label && !label->text().isNil()) texts.push_back(label->text().str());
    if (auto* button = dynamic_cast<UIButton*>(&v); button && !button->currentTitle().isNil()) texts.push_back(button->currentTitle().str());
    for (const auto& sub : v.subviews()) collectTexts(*sub, texts);
}

}  // namespace

// The protect mode screen the phone's menu opens speaks of the device, not
// of a PC.
TEST_F(PhoneMoreSnapshot, TheProtectScreenFromThePhoneSpeaksOfNoPC)
{
    PhoneMoreViewController* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    auto* protect = openRow<ProtectSettingViewController>(menu->lblProtectSetting.get());
    ASSERT_NE(protect, nullptr);
    std::vector<std::string> texts{protect->title().str()};
    collectTexts(*protect->view(), texts);
    EXPECT_GT(texts.size(), 8u);
    const std::regex pc("\\bPCs?\\b");
    for (const auto& text : texts) EXPECT_FALSE(std::regex_search(text, pc)) << text;
}

}  // namespace

// A parent who does not wait: every control of the road that sends, tapped
// again and again while the service holds its reply, sends once and answers
// once, and sends again once its reply came, whatever it was; a double click
// on a dialog's, a sheet's or an editor's button that sends sends once; a
// double click on any dialog's button answers it once and chooses nothing
// under it; every screen of the road left while its reply is held stays
// left when the reply comes.

#include <filesystem>
#include <sstream>
#include <tuple>
#include <type_traits>
#include <vector>

#include "app/About.h"
#include "app/EquipSelectController.h"
#include "app/FindPassViewController.h"
#include "app/MoreViewVESKController.h"
#include "app/OrderViewController.h"
#include "app/ScreenKit.h"
#include "app/ProtectSettingViewController.h"
#include "app/RegistViewController.h"
#include "app/UserInfoShowController.h"
#include "app/UserPassWordEditController.h"
#include "pc/HomeViewCtrl.h"
#include "pc/ImageViewListController.h"
#include "pc/LimitViewController.h"
#include "pc/ListViewController.h"
#include "pc/RankingPage.h"
#include "pc/RecordHomeViewController.h"
#include "pc/RecordListView.h"
#include "pc/RecordViewController.h"
#include "pc/SwRecordHomeViewController.h"
#include "pc/TimeHourSetting.h"
#include "pc/TimeLenSetting.h"
#include "pc/TimeSetViewController.h"
#include "phone/FamilyViewController.h"
#include "phone/InviteFriendsViewController.h"
#include "phone/MapController.h"
#include "phone/PhoneHomeViewCtrl.h"
#include "phone/PhoneMoreViewController.h"
#include "phone/SwTimeHighSettingController.h"
#include "phone/UserSettingController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/testing/NXDoubleClick.h"
#include "platform/uikit/AddressBook.h"
#include "platform/uikit/NXComposeViewController.h"
#include "protocol/Constant.h"
#include "tests/app/AppFixture.h"
#include "tools/service-double/DemoAccount.h"
#include "tools/service-double/PhoneRecords.h"
#include "tools/tour/AppRoad.h"
#include "tools/tour/Tour.h"

namespace {

constexpr const char* kPC = "PC-HOME-01";
constexpr const char* kPhone = "13900139000";

// A contact of the parent's address book, to invite.
ABRecordRef contact()
{
    auto person = std::make_shared<ABRecord>();
    person->lastName = "Wang";
    person->firstName = "Fang";
    person->phones = {"137-1234-5678"};
    return person;
}

class Road : public apptest::AppTest {
protected:
    Road() : road_(driver, service, std::filesystem::path(pictures_.path().UTF8String()), tour::ListedFindings{}) {}
    ~Road() override { ABAddressBook::setPeople({}); }

    // Launched to the login screen, its help offer put off.
    LoginViewController* toLogin()
    {
        LoginViewController* screen = launchToLogin();
        if (alertSays("login_suretoshowhelp")) driver.pressAlertButton(1);
        return screen;
    }
    // The tab set of the device, its first loads ended.
    void toDevice(const char* number)
    {
        toLogin();
        tour::chooseDevice(road_, logIn(), number);
        settle();
    }
    // The stack in front: one laid over the tab set, else the selected tab's.
    UINavigationController* frontStack() const
    {
        Ulvo_UITabBar* tabs = app()->tabBarController.get();
        if (auto* over = dynamic_cast<UINavigationController*>(tabs->modalViewController().get())) return over;
        return dynamic_cast<UINavigationController*>(tabs->selectedViewController().get());
    }
    // The screen on top of the stack in front, when it is a T.
    template <class T>
    T* top() const
    {
        UINavigationController* nav = frontStack();
        return nav ? dynamic_cast<T*>(nav->topViewController().get()) : nullptr;
    }
    template <class T>
    T* tab()
    {
        tour::selectTab<T>(road_);
        return top<T>();
    }
    // A tap where the menu row's caption shows.
    template <class T>
    T* row(UILabel* caption)
    {
        tapCaption(caption);
        settle();
        return top<T>();
    }
    void tapCaption(UIView* caption) { driver.tapAt(middleOf(caption)); }
    // Again at once, as a finger that does not wait for the screen it opened.
    void tapCaptionAgain(UIView* caption) { driver.tapAtWithoutWaiting(middleOf(caption)); }
    static CGPoint middleOf(UIView* view)
    {
        const CGRect b = view->bounds();
        return view->convertPoint(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
    }
    // The exchanges end and the messages fade.
    void settle()
    {
        letExchangesEnd();
        driver.advanceClock(2.5);
    }
    static void type(NXUITestDriver& driver, UITextField* field, const char* text)
    {
        field->setText("");
        driver.type(field, text);
        // Return, as the keyboard's key ends typing (the screens move back).
        if (auto d = field->delegate.lock(); !d || !d->textFieldShouldReturn(field)) field->resignFirstResponder();
    }

public:
    // The road's screens, filled in as a parent would, up to the control
    // that sends, which they give.
    UIView* loginButton()
    {
        LoginViewController* screen = toLogin();
        type(driver, screen->userNameTextField.get(), apptest::kDemoUser);
        type(driver, screen->passwordTextField.get(), apptest::kDemoPassword);
        return screen->btnLogin.get();
    }
    UIView* signUpButton() { return signUpForm()->btnOk.get(); }
    UIView* findPasswordButton() { return findPassword()->btnRequest.get(); }
    UIView* passwordChangeButton() { return passwordChange()->btnOk.get(); }
    UIView* protectModeButton() { return protectMode()->btnSave.get(); }
    UIView* syncIntervalButton() { return syncInterval()->btnSave.get(); }
    UIView* inviteButton() { return inviteByNumber()->btn.get(); }
    UIView* allowanceSaveButton()
    {
        onPCAllowance();
        return barButton(L("timelenctrl_submit"));
    }
    UIView* deleteAllButton()
    {
        onSchoolPhoneTimeTab();
        schoolSide();
        settle();
        return barButton(L("timehightctrl_deleteall"));
    }
    // The lock-screen countdown's row. No screen of the client shows the
    // countdown: it is placed on the PC time tab as its host side expects
    // it. The clock is at the start of a minute, so that grants made at
    // once lock at the same minute.
    UIView* countDownRow()
    {
        onPCTimeTab();
        auto* tab = top<TimeSetViewController>();
        if (!tab) return nullptr;
        auto countDown = TimeLenSetting::initWithFrame(CGRectMake(0, 70, 320, 291));
        countDown->setTag(TimeSetViewController::kCountDownTag);
        countDown->delegate = std::static_pointer_cast<TimeSetViewController>(tab->shared_from_this());
        tab->view()->addSubview(countDown);
        const auto second = static_cast<long long>(NSDate::date().timeIntervalSince1970());
        driver.advanceClock(static_cast<NSTimeInterval>(60 - second % 60));
        return countDown->viewWithTag(TimeLenSetting::kTableTag);
    }
    // A countdown granted as a parent grants it: its row, the hours wheel
    // one hour on, submit.
    void grantCountDown(UIView* row)
    {
        EXPECT_TRUE(driver.tap(row));
        driver.letTransitionsEnd();  // the picker has slid in
        auto* picker = top<TimeSelectViewController>();
        ASSERT_NE(picker, nullptr);
        UIPickerView* wheels =
            dynamic_cast<UIDatePicker*>(picker->view()->viewWithTag(TimeSelectViewController::kPickerTag))->wheels();
        const CGRect hours = wheels->rectForComponent(0);
        EXPECT_TRUE(driver.tapAt(
            wheels->convertPoint(CGPointMake(CGRectGetMidX(hours), CGRectGetMidY(hours) + UIPickerView::kRowHeight), nullptr)));
        driver.advanceClock(1);
        EXPECT_TRUE(driver.tap(driver.buttonWithTitle(L("timeselectviewctrl_submit"))));
    }
    void tapOn(UIView* control) { driver.tap(control); }
    UIView* categorySearchButton()
    {
        categoryDayPicker();
        auto* picker = top<RequestTimeSelect>();
        return picker ? picker->searchButton().get() : nullptr;
    }
    // A tinted bar button, a one-segment control, by its title.
    UIView* barButton(const NSString& title) const
    {
        return driver.find<UISegmentedControl>(
            [&](UISegmentedControl& c) { return c.window() && c.titleForSegmentAtIndex(0) == title; });
    }
    // The map's positioning-mode button, on the panel its bar button opens.
    UIView* positioningModeButton()
    {
        MapController* map = mapWithLocationPanel();
        return map ? map->btnDeviceMode.get() : nullptr;
    }
    UIView* devicePositionButton()
    {
        MapController* map = mapWithLocationPanel();
        return map ? map->btnDesLoc.get() : nullptr;
    }
    // The phone's map, its first loads ended (the position its opening
    // asked for has let the press gate go), with the panel of its bar
    // button open.
    MapController* mapWithLocationPanel()
    {
        onPhone();
        openLocationMap();
        settle();
        auto* map = top<MapController>();
        if (!map) return nullptr;
        EXPECT_TRUE(driver.tapBarButtonItem(map->navigationItem()->rightBarButtonItem.get()));
        driver.advanceClock(0.5);
        return map;
    }

    // Menu rows that open a screen.
    template <std::shared_ptr<UILabel> MoreViewVESKController::*caption>
    UIView* pcMenuRow()
    {
        toDevice(kPC);
        return (tab<MoreViewVESKController>()->*caption).get();
    }
    template <std::shared_ptr<UILabel> PhoneMoreViewController::*caption>
    UIView* phoneMenuRow()
    {
        toDevice(kPhone);
        return (tab<PhoneMoreViewController>()->*caption).get();
    }
    // The home tab's button that brings the device chooser.
    template <class Home>
    UIView* chooserButton()
    {
        toDevice(std::is_same_v<Home, HomeViewCtrl> ? kPC : kPhone);
        return tab<Home>()->navigationItem()->leftBarButtonItem->customView.get();
    }
    UIView* recordsSearchButton()
    {
        toDevice(kPC);
        tab<SwRecordHomeViewController>();
        return driver.buttonWithTitle(L("swrechomeviewctrl_searchrec"));
    }
    // The first row of the day's web records.
    UIView* recordRow()
    {
        toDevice(kPC);
        tab<SwRecordHomeViewController>();
        driver.tap(driver.buttonWithTitle(L("swrechomeviewctrl_searchrec")));
        settle();
        auto* list = top<ListViewController>();
        return list ? list->tableview->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).get() : nullptr;
    }
    UIView* blackListLink()
    {
        toDevice(kPC);
        return tab<SwRecordHomeViewController>()->view()->viewWithTag(SwRecordHomeViewController::kBlackListButtonTag);
    }

    UIView* signUpCodeButton() { return signUpForm()->btnGetValidateCode.get(); }
    // The PC home's one-key commands.
    template <std::shared_ptr<UIButton> HomeViewCtrl::*button>
    UIView* pcOneKey()
    {
        onTab<HomeViewCtrl, Device::PC>();
        return HasFatalFailure() ? nullptr : (top<HomeViewCtrl>()->*button).get();
    }
    // The phone home's one-key commands, against a double that keeps the
    // phone's status: restrict mode on, as the commands need it.
    template <UIButton* (PhoneHomeViewCtrl::*button)() const>
    UIView* phoneOneKey()
    {
        phones_.serve(service);
        onTab<PhoneHomeViewCtrl, Device::Phone>();
        return HasFatalFailure() ? nullptr : (top<PhoneHomeViewCtrl>()->*button)();
    }
    // The weekly hour grid's Submit: the PC time tab's first page, the
    // phone's home side.
    UIView* pcGridSubmit()
    {
        onPCTimeTab();
        return barButton(L("timelimitviewctrl_submit"));
    }
    UIView* phoneGridSubmit()
    {
        onTab<SwTimeHighSettingController, Device::Phone>();
        return barButton(L("timelimitviewctrl_submit"));
    }

    // Buttons that go with their tap (a dialog's, a sheet's, an editor's
    // Done): the screen, then the dialog opened and filled in as a parent
    // would, up to that button. Each opens again the same way from the
    // screen in front.
    template <void (Road::*screen)(), UIView* (Road::*open)()>
    UIView* opened()
    {
        (this->*screen)();
        return HasFatalFailure() ? nullptr : (this->*open)();
    }
    UIView* renameDialog()
    {
        if (!holdDevice()) return nullptr;
        driver.tap(driver.buttonWithTitle(L("equiplist_editnick")));
        return alertButton(0);
    }
    UIView* removeButton() { return holdDevice() ? driver.buttonWithTitle(L("equiplist_deletdevice")) : nullptr; }
    UIView* addDeviceDialog()
    {
        // A package with room for more devices.
        Constant::setMobileCount("5");
        driver.tap(chooser_->btnAdd.get());
        driver.type(chooser_->equiBID.get(), "13900139001");
        return alertButton(0);
    }
    void blackLists()
    {
        onTab<SwRecordHomeViewController, Device::PC>();
        openBlackLists();
        settle();
        ASSERT_NE(top<LimitViewController>(), nullptr);
    }
    UIView* blackListAddDialog()
    {
        driver.tap(top<LimitViewController>()->addButton.get());
        driver.type(driver.find<UITextField>([](UITextField& f) { return f.placeholder == "www.example.com"; }),
                    "news.example.org");
        return alertButton(0);
    }
    void daysRecords()
    {
        onTab<SwRecordHomeViewController, Device::PC>();
        pushDaysRecords();
        settle();
        ASSERT_NE(top<RecordListView>(), nullptr);
    }
    // The question a site's detail button asks, for the day's first site.
    UIView* recordBlackListQuestion()
    {
        driver.layout();
        auto cell = top<RecordListView>()->urlView()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
        return cell && driver.tap(cell->accessoryPart()) ? alertButton(0) : nullptr;
    }
    void familyNumbers()
    {
        toDevice(kPhone);
        ASSERT_NE(row<FamilyViewController>(tab<PhoneMoreViewController>()->lblRelatives.get()), nullptr);
    }
    UIView* familyNumberAddDialog()
    {
        FamilyViewController* family = top<FamilyViewController>();
        driver.tap(family->btnAdd.get());
        driver.type(family->phoneNo_.get(), "13712345678");
        driver.type(family->phoneName_.get(), "Gran");
        return alertButton(0);
    }
    // A hold on the family's own number, answered by the question's OK.
    UIView* familyNumberDeleteDialog()
    {
        UITableViewCell* cell = driver.find<UITableViewCell>([](UITableViewCell& c) {
            auto* label = dynamic_cast<UILabel*>(c.viewWithTag(FamilyViewController::kNumberTag));
            return label && label->text() == NSString("13800138001");
        });
        return cell && driver.pressAndHold(cell, 1) ? alertButton(0) : nullptr;
    }
    // The invitations, with a contact in the address book.
    void invitations()
    {
        ABAddressBook::setPeople({contact()});
        toDevice(kPhone);
        ASSERT_NE(row<InviteFriendsViewController>(tab<PhoneMoreViewController>()->lblInvite.get()), nullptr);
    }
    // The invite panel's button that opens the people picker, the panel open.
    UIView* contactsButton()
    {
        auto* list = top<InviteFriendsViewController>();
        if (!list->_verPanel->isPopup()) driver.tap(list->btnAdd.get());
        driver.advanceClock(0.5);
        return list->btnByTelephone.get();
    }
    // The contact's row in the people picker that button opens.
    UIView* contactRow()
    {
        driver.tap(contactsButton());
        return shownContactRow();
    }
    // The contact picked from the people picker the button opens.
    void pickContact(UIView* button)
    {
        driver.tap(button);
        if (UIView* row = shownContactRow()) driver.tap(row);
    }
    UIView* shownContactRow()
    {
        driver.letTransitionsEnd();
        auto* picker = dynamic_cast<ABPeoplePickerNavigationController*>(frontStack()->modalViewController().get());
        if (!picker) return nullptr;
        driver.layout();
        return picker->list()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).get();
    }
    void schoolPeriods()
    {
        onSchoolPhoneTimeTab();
        if (HasFatalFailure()) return;
        schoolSide();
        settle();
    }
    // Saturday 14:00 to 16:30 composed in the editor the toolbar's add opens.
    UIView* schoolPeriodEditor()
    {
        driver.tap(top<SwTimeHighSettingController>()->toolBar->items()[1]->barView().get());
        return fillPeriodEditor(frontStack(), 14 * 3600, 16 * 3600 + 30 * 60, {5});
    }
    // The PC time tab's periods.
    void pcPeriods()
    {
        onPCTimeTab();
        if (HasFatalFailure()) return;
        timeSegment<2>();
        settle();
    }
    // Weekdays 08:00 to 09:30 composed in the editor the periods' toolbar opens.
    UIView* pcPeriodEditor()
    {
        UIView* periods = top<TimeSetViewController>()->view()->viewWithTag(TimeSetViewController::kPeriodTag);
        UIToolbar* bar = driver.find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(periods); });
        if (!bar) return nullptr;
        driver.tap(bar->items().at(3)->barView().get());
        return fillPeriodEditor(frontStack(), 8 * 3600, 9 * 3600 + 30 * 60, {0, 1, 2, 3, 4});
    }
    // The period editor's Cancel.
    UIView* periodEditorCancel()
    {
        driver.tap(top<SwTimeHighSettingController>()->toolBar->items()[1]->barView().get());
        driver.advanceClock(1);
        auto* editor = top<AddTimeViewCtrl>();
        return editor ? editor->navigationItem()->leftBarButtonItem->barView().get() : nullptr;
    }

    // Dialogs that send nothing, up to the button that answers them.
    // The quarter chooser a hold on an hour of the PC's grid opens, its OK.
    UIView* quarterChooserOk()
    {
        onPCTimeTab();
        // The protect mode is read once the week came; the grid's box goes with it.
        settle();
        auto* hours = dynamic_cast<TimeHourSetting*>(top<TimeSetViewController>()->view()->viewWithTag(TimeSetViewController::kHourTag));
        CustomButton* hour = hours ? hours->grid()->hourCell(17) : nullptr;
        if (!hour || !driver.pressAndHold(hour->btn(), 1)) return nullptr;
        auto* chooser = dynamic_cast<CustomAlertView*>(driver.visibleAlert());
        return chooser ? chooser->quarterButton(CustomAlertView::kOkTag) : nullptr;
    }
    // The records tab's Search for a day past the three it keeps: the
    // message's OK.
    UIView* recordDaysMessageOk()
    {
        toDevice(kPC);
        auto* records = tab<SwRecordHomeViewController>();
        auto* picker = dynamic_cast<UIDatePicker*>(records->view()->viewWithTag(SwRecordHomeViewController::kDatePickerTag));
        if (!picker) return nullptr;
        picker->pick(NSDate::date().timeIntervalSince1970() - 5 * 86400);
        driver.tap(driver.buttonWithTitle(L("swrechomeviewctrl_searchrec")));
        return alertButton(0);
    }
    // About's call, answered.
    template <NSInteger button>
    UIView* callAnswer()
    {
        tapCaption(pcMenuRow<&MoreViewVESKController::lblAboutUs>());
        settle();
        auto* about = top<About>();
        if (!about) return nullptr;
        driver.tap(about->btnCall.get());
        return alertButton(button);
    }
    // The order screen, which no screen opens, laid over the login as a
    // host would; its first package's confirmation, answered.
    template <NSInteger button>
    UIView* orderAnswer()
    {
        toLogin();
        order_ = UIViewController::init<OrderViewController>();
        login()->view()->addSubview(order_->view());
        driver.tap(order_->btnOrderA.get());
        return alertButton(button);
    }
    // The help offer over a new login screen, accepted.
    UIView* helpOfferYes()
    {
        launchToLogin();
        return alertSays("login_suretoshowhelp") ? alertButton(0) : nullptr;
    }
    UIView* alertButton(NSInteger index) const
    {
        return driver.visibleAlert() ? driver.visibleAlert()->buttonAtIndex(index) : nullptr;
    }

    // The ways to a screen that asks, the exchanges on the way ended, and
    // what the parent does there that asks.
    template <UIView* (Road::*reach)()>
    void reachControl()
    {
        control_ = (this->*reach)();
        ASSERT_NE(control_, nullptr);
    }
    void tapControl() { EXPECT_TRUE(driver.tap(control_)); }
    void tapControlAndSendTheSms()
    {
        tapControl();
        ASSERT_TRUE(driver.pumpUntil([] { return NXComposeViewController::visibleComposer() != nullptr; }));
        closeAlertsAndComposers();
    }
    void onPC() { toDevice(kPC); }
    void onPhone() { toDevice(kPhone); }
    enum class Device { PC, Phone };
    template <class T, Device device>
    void onTab()
    {
        toDevice(device == Device::PC ? kPC : kPhone);
        ASSERT_NE(tab<T>(), nullptr);
        settle();
    }
    void onPCTimeTab() { onTab<TimeSetViewController, Device::PC>(); }
    void onPCAllowance()
    {
        onPCTimeTab();
        timeSegment<1>();
        settle();
    }
    // A tap on a segment of the time tab, where a finger lands.
    template <int segment>
    void timeSegment()
    {
        UISegmentedControl* seg = top<TimeSetViewController>()->seg.get();
        const CGRect b = seg->bounds();
        const CGFloat w = b.size.width / static_cast<CGFloat>(seg->numberOfSegments());
        EXPECT_TRUE(driver.tapAt(seg->convertPoint(CGPointMake(w * (segment + 0.5), b.size.height / 2), nullptr)));
        driver.advanceClock(0.5);
    }
    // The chooser after the login, no device chosen yet.
    void chooserOfPC()
    {
        toLogin();
        chooser_ = logIn();
        ASSERT_NE(chooser_, nullptr);
    }
    void choosePC() { tour::chooseDevice(road_, chooser_, kPC); }
    // A finger held on the chooser's second device until its sheet opens.
    bool holdDevice()
    {
        driver.layout();
        auto cell = chooser_->gameView()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
        return cell && driver.pressAndHold(cell.get(), 1);
    }
    // The chooser the home tab's left button brings.
    template <class Home>
    void openChooser()
    {
        EXPECT_TRUE(driver.tapBarButtonItem(tab<Home>()->navigationItem()->leftBarButtonItem.get()));
        driver.advanceClock(0.5);
    }
    template <class T>
    void toTab()
    {
        tour::selectTab<T>(road_);
    }
    // The refresh in the bar of the screen in front.
    void refreshTop()
    {
        UIViewController* screen = top<UIViewController>();
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(driver.tapBarButtonItem(screen->navigationItem()->rightBarButtonItem.get()));
    }
    // A tap on a row of the menu in front.
    template <auto caption>
    void openRow()
    {
        auto* menu = top<typename MenuOf<decltype(caption)>::type>();
        ASSERT_NE(menu, nullptr);
        tapCaption((menu->*caption).get());
        driver.advanceClock(0.5);
    }
    void recordList()
    {
        onTab<SwRecordHomeViewController, Device::PC>();
        // The search reads its first page inside the tap.
        ASSERT_TRUE(driver.tap(driver.buttonWithTitle(L("swrechomeviewctrl_searchrec"))));
        settle();
        ASSERT_NE(top<ListViewController>(), nullptr);
    }
    void openBlackLists()
    {
        tapCaption(top<SwRecordHomeViewController>()->view()->viewWithTag(SwRecordHomeViewController::kBlackListButtonTag));
        driver.advanceClock(0.5);
    }
    // The capture day picker as the care tab opens it, on the records tab.
    void captureDayPicker()
    {
        onTab<SwRecordHomeViewController, Device::PC>();
        frontStack()->pushViewController(ImageTimeSelectView::init(), false);
        settle();
    }
    void searchCaptures()
    {
        EXPECT_TRUE(driver.tap(driver.buttonWithTitle(L("imagetimeselectview_searchrecord"))));
        driver.advanceClock(0.5);
    }
    void captureList()
    {
        captureDayPicker();
        searchCaptures();
        settle();
        ASSERT_NE(top<ImageViewListController>(), nullptr);
    }
    // The day's access records, which no screen opens, pushed as a host would.
    void pushDaysRecords() { push<RecordListView>(); }
    // The statistics, which no screen of the tab set opens, in a stack of
    // their own laid over the tab set.
    void presentStatistics()
    {
        auto stack = UINavigationController::initWithRootViewController(UIViewController::init<RecordHomeViewController>());
        app()->tabBarController->presentModalViewController(stack, false);
        driver.advanceClock(0.5);
    }
    void statistics()
    {
        onPC();
        presentStatistics();
        settle();
        ASSERT_NE(top<RecordHomeViewController>(), nullptr);
    }
    template <class T>
    void push()
    {
        frontStack()->pushViewController(UIViewController::init<T>(), false);
    }
    // The day picker of the records home's first web category.
    void categoryDayPicker()
    {
        statistics();
        EXPECT_TRUE(driver.tapRow(top<RecordHomeViewController>()->utvc->tableview.get(), NSIndexPath::indexPathForRow(1, 0)));
        settle();
        ASSERT_NE(top<RequestTimeSelect>(), nullptr);
    }
    void searchCategory() { EXPECT_TRUE(driver.tap(top<RequestTimeSelect>()->searchButton().get())); }
    // The phone's time tab when its school manages it, its week read.
    void onSchoolPhoneTimeTab()
    {
        std::string devices = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser");
        const std::string home = std::string("<BID>") + kPhone + "</BID><Nick>Tom's phone</Nick><IsOnline>1</IsOnline>"
                                 "<TaoCan>A</TaoCan><EquipType>Phone</EquipType><ManageType>Home";
        const size_t at = devices.find(home);
        ASSERT_NE(at, std::string::npos) << "the demo's phone is not listed as home-managed";
        devices.replace(at + home.size() - 4, 4, "School");
        service.reply("RQManageUser", servicedouble::fillDates(devices));
        onTab<SwTimeHighSettingController, Device::Phone>();
        ASSERT_FALSE(top<SwTimeHighSettingController>()->seg->hidden());
    }
    // A tap on the school side of the phone's time tab.
    void schoolSide()
    {
        UISegmentedControl* seg = top<SwTimeHighSettingController>()->seg.get();
        const CGRect b = seg->bounds();
        EXPECT_TRUE(driver.tapAt(seg->convertPoint(CGPointMake(b.size.width * 0.75, b.size.height / 2), nullptr)));
        driver.advanceClock(0.5);
    }
    void openLocationMap()
    {
        EXPECT_TRUE(driver.tap(tab<PhoneHomeViewCtrl>()->scrollView()->viewWithTag(PhoneHomeViewCtrl::kLocationButtonTag)));
        driver.advanceClock(0.5);
    }

    // Ways of leaving the screen in front.
    void cancelSignUp()
    {
        driver.advanceClock(2);  // the message of the sending fades away from over the form
        EXPECT_TRUE(driver.tap(login()->registScreen()->btnCancel.get()));
        driver.advanceClock(1);
    }
    void backFromFindPassword()
    {
        EXPECT_TRUE(driver.tap(login()->findPassScreen()->btnBack.get()));
        driver.advanceClock(1);
    }
    // Its back button: its own, else the one the navigation bar shows.
    void backFromTop()
    {
        UINavigationController* nav = frontStack();
        ASSERT_NE(nav, nullptr);
        if (UIBarButtonItem* back = nav->topViewController()->navigationItem()->leftBarButtonItem.get()) {
            EXPECT_TRUE(driver.tapBarButtonItem(back));
        } else {
            UINavigationBar* bar = nav->navigationBar();
            EXPECT_TRUE(driver.tapAt(bar->convertPoint(CGPointMake(30, bar->bounds().size.height - 22), nullptr)));
        }
        driver.advanceClock(0.5);
    }
    void switchAccount()
    {
        auto* chooser = top<EquipSelectController>();
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(driver.tap(chooser->btnSwitchAccount.get()));
        driver.advanceClock(1);
    }
    // The chooser's log out, confirmed.
    void logOutFromChooser()
    {
        EXPECT_TRUE(driver.tapBarButtonItem(login()->equipSelecter()->btnLogout.get()));
        driver.advanceClock(0.5);
        EXPECT_TRUE(driver.pressAlertButton(0));
        driver.advanceClock(1);
        if (alertSays("login_suretoshowhelp")) driver.pressAlertButton(1);
    }
    // As the menus' log out posts it.
    void logOut()
    {
        NSNotificationCenter::defaultCenter()->postNotificationName("initView", nullptr);
        driver.advanceClock(1);
        if (alertSays("login_suretoshowhelp")) driver.pressAlertButton(1);
    }

protected:
    RegistViewController* signUpForm()
    {
        LoginViewController* screen = toLogin();
        driver.tap(screen->btnSignUp.get());
        RegistViewController* form = screen->registScreen();
        type(driver, form->username.get(), "13912345678");
        type(driver, form->password.get(), "secret12");
        type(driver, form->password1.get(), "secret12");
        driver.tap(form->btnGetValidateCode.get());
        driver.advanceClock(2);
        type(driver, form->randomNumber.get(), Constant::verificationCode().UTF8String());
        return form;
    }
    FindPassViewController* findPassword()
    {
        LoginViewController* screen = toLogin();
        screen->userNameTextField->setText(apptest::kDemoUser);
        driver.tap(screen->btnForgotPass.get());
        driver.advanceClock(1);
        return screen->findPassScreen();
    }
    UserPassWordEditController* passwordChange()
    {
        toDevice(kPC);
        auto* account = row<UserInfoShowController>(tab<MoreViewVESKController>()->lblName.get());
        EXPECT_TRUE(driver.tapBarButtonItem(account->navigationItem()->rightBarButtonItem.get()));
        settle();
        auto* edit = top<UserPassWordEditController>();
        type(driver, edit->passwordOld.get(), apptest::kDemoPassword);
        type(driver, edit->passwordNew1.get(), "newpass1");
        type(driver, edit->passwordNew2.get(), "newpass1");
        return edit;
    }
    ProtectSettingViewController* protectMode()
    {
        toDevice(kPC);
        auto* protect = row<ProtectSettingViewController>(tab<MoreViewVESKController>()->lblProtectSetting.get());
        driver.tap(protect->netStop.get());
        return protect;
    }
    UserSettingController* syncInterval()
    {
        toDevice(kPhone);
        auto* sync = row<UserSettingController>(tab<PhoneMoreViewController>()->lblSysTimeSetting.get());
        type(driver, sync->textTime.get(), "15");
        return sync;
    }
    InviteFriendByManualController* inviteByNumber()
    {
        toDevice(kPhone);
        auto* list = row<InviteFriendsViewController>(tab<PhoneMoreViewController>()->lblInvite.get());
        driver.tap(list->btnAdd.get());
        settle();
        driver.tap(list->btnByInput.get());
        settle();
        auto* manual = top<InviteFriendByManualController>();
        type(driver, manual->textNumber.get(), "13712345678");
        return manual;
    }

    // The alerts and composers that come, each closed as it shows (a
    // composer as sent), and how many came.
    size_t closeAlertsAndComposers()
    {
        size_t shown = 0;
        for (int i = 0; i < 5; ++i) {
            driver.pumpUntil([] { return false; }, 0.05);
            if (driver.visibleAlert())
                driver.pressAlertButton(0);
            else if (NXComposeViewController::visibleComposer())
                driver.finishComposer(NXComposeSent);
            else
                break;
            ++shown;
            driver.advanceClock(1);
        }
        return shown;
    }
    // A HUD showing anywhere in the window.
    ProgressHUD* hudShown() const
    {
        return driver.find<ProgressHUD>([](ProgressHUD& v) { return !v.hidden() && v.alpha() > 0.05; });
    }
    bool hudShows() const { return hudShown() != nullptr; }
    std::string hudText() const
    {
        ProgressHUD* hud = hudShown();
        if (!hud) return "";
        UIView* over = hud->superview();
        while (over && !over->viewController()) over = over->superview();
        return hud->labelText().str() + " over " + (over ? NSStringFromClass(*over->viewController()).str() : "the window");
    }
    // The TYPEs of the exchanges from the nth kept on.
    std::string typesAskedFrom(size_t nth) const
    {
        std::string types;
        const auto all = service.exchanges();
        for (size_t i = nth; i < all.size(); ++i) types += all[i].type + " ";
        return types;
    }
    // The screen in front: the login, or the top of the stack in front.
    UIViewController* front() const
    {
        if (LoginViewController* screen = login()) return screen;
        return top<UIViewController>();
    }

private:
    template <class>
    struct MenuOf;
    template <class Menu>
    struct MenuOf<std::shared_ptr<UILabel> Menu::*> {
        using type = Menu;
    };

    TempFolder pictures_;
    UIView* control_ = nullptr;
    EquipSelectController* chooser_ = nullptr;
    std::shared_ptr<OrderViewController> order_;
    servicedouble::PhoneRecords phones_;

protected:
    tour::Tour road_;
};

// ---- One tap, one request --------------------------------------------------------

struct Sender {
    const char* name;
    const char* type;          // what the control sends
    UIView* (Road::*reach)();  // brings the screen, filled in, and gives the control
    bool composes = false;     // the control brings the SMS composer, whose SMS sent is then recorded
    size_t answers = 0;        // the alerts and composers the one request brings
    // Where the control is once its request was answered, with something to send again.
    enum Stays { Never, AfterAFailure, Always } stays = Always;
    void (Road::*send)(UIView* control) = &Road::tapOn;  // what the parent does with the control to send
    // A button that goes with its tap (a dialog's, a sheet's, an editor's
    // Done): opens it again from the screen in front, filled in as before,
    // and gives it. A double click is how such a button is tapped twice.
    UIView* (Road::*again)() = nullptr;
    bool waits = false;  // its request is answered before the tap returns
};

std::ostream& operator<<(std::ostream& out, const Sender& s) { return out << s.name; }

const Sender kSenders[] = {
    {"login", "Login", &Road::loginButton, false, 0, Sender::AfterAFailure},
    {"sign-up", "ADUserInfo", &Road::signUpButton, false, 0, Sender::AfterAFailure},
    {"forgotten password", "RQPassword", &Road::findPasswordButton, false, 1, Sender::AfterAFailure},
    {"password change", "UDPassword", &Road::passwordChangeButton, false, 0, Sender::AfterAFailure},
    {"protect mode", "UDTimeConfig", &Road::protectModeButton, false, 0, Sender::Always},
    {"sync interval", "UDUserSetting", &Road::syncIntervalButton, false, 0, Sender::Always},
    {"invitation by number", "ADSHF", &Road::inviteButton, true, 1, Sender::AfterAFailure},
    {"daily allowance", "UDTimeConfig", &Road::allowanceSaveButton, false, 0, Sender::Always},
    {"school periods deleted", "DLPeriod", &Road::deleteAllButton, false, 0, Sender::AfterAFailure},
    {"positioning mode", "ADCmd", &Road::positioningModeButton, false, 0, Sender::Always},
    // The online check goes with every tap; the position is asked once.
    {"device position", "RQLocation", &Road::devicePositionButton, false, 0, Sender::Always},
    {"timed lock", "ADCmd", &Road::countDownRow, false, 0, Sender::Always, &Road::grantCountDown},
    // Whatever comes, the category's list opens over the picker.
    {"category records search", "RQUrlAccess", &Road::categorySearchButton, false, 0, Sender::Never},
    {"PC hour grid", "UDGamePeriod", &Road::pcGridSubmit},
    {"phone hour grid", "UDGamePeriod", &Road::phoneGridSubmit},
    // Requests answered before the tap returns: no second tap comes while
    // one is on its way. A one-key command's next tap asks the opposite.
    {.name = "sign-up code", .type = "RQValidateCode", .reach = &Road::signUpCodeButton, .waits = true},
    {.name = "PC one-key lock", .type = "ADCmd", .reach = &Road::pcOneKey<&HomeViewCtrl::oneKeyLockScreen>, .waits = true},
    {.name = "PC one-key cut", .type = "ADCmd", .reach = &Road::pcOneKey<&HomeViewCtrl::oneKeyCloseNet>, .waits = true},
    {.name = "phone one-key lock", .type = "ADCmd", .reach = &Road::phoneOneKey<&PhoneHomeViewCtrl::lockButton>, .waits = true},
    {.name = "phone one-key cut", .type = "ADCmd", .reach = &Road::phoneOneKey<&PhoneHomeViewCtrl::netButton>, .waits = true},
    // Buttons that go with their tap. A device removed, a number added or
    // deleted, a period added leave nothing the same to send after a success.
    {.name = "rename", .type = "UDManageUser", .reach = &Road::opened<&Road::chooserOfPC, &Road::renameDialog>,
     .again = &Road::renameDialog},
    {.name = "device removal", .type = "DLManageUser", .reach = &Road::opened<&Road::chooserOfPC, &Road::removeButton>,
     .stays = Sender::AfterAFailure, .again = &Road::removeButton},
    {.name = "add device", .type = "ADCmd", .reach = &Road::opened<&Road::chooserOfPC, &Road::addDeviceDialog>,
     .again = &Road::addDeviceDialog},
    {.name = "black list add", .type = "ADUrlRuleSelf", .reach = &Road::opened<&Road::blackLists, &Road::blackListAddDialog>,
     .again = &Road::blackListAddDialog, .waits = true},
    {.name = "record to black list", .type = "ADUrlRuleSelf",
     .reach = &Road::opened<&Road::daysRecords, &Road::recordBlackListQuestion>, .again = &Road::recordBlackListQuestion},
    {.name = "family number add", .type = "ADFamilyPhone",
     .reach = &Road::opened<&Road::familyNumbers, &Road::familyNumberAddDialog>, .stays = Sender::AfterAFailure,
     .again = &Road::familyNumberAddDialog},
    {.name = "family number delete", .type = "DLFamilyPhone",
     .reach = &Road::opened<&Road::familyNumbers, &Road::familyNumberDeleteDialog>, .stays = Sender::AfterAFailure,
     .again = &Road::familyNumberDeleteDialog},
    {.name = "school period add", .type = "ADPeriod", .reach = &Road::opened<&Road::schoolPeriods, &Road::schoolPeriodEditor>,
     .stays = Sender::AfterAFailure, .again = &Road::schoolPeriodEditor},
    {.name = "PC period add", .type = "ADPeriod", .reach = &Road::opened<&Road::pcPeriods, &Road::pcPeriodEditor>,
     .stays = Sender::AfterAFailure, .again = &Road::pcPeriodEditor, .waits = true},
    // The composer comes for the contact picked; its SMS sent, the invitation is recorded.
    {.name = "invitation from contacts", .type = "ADSHF", .reach = &Road::opened<&Road::invitations, &Road::contactRow>,
     .composes = true, .again = &Road::contactRow},
    // A contact picked again while the invitation's record is held brings no
    // composer (picked again after an answer: the row above).
    {.name = "contact picked again", .type = "ADSHF", .reach = &Road::opened<&Road::invitations, &Road::contactsButton>,
     .composes = true, .answers = 1, .stays = Sender::Never, .send = &Road::pickContact},
};

// The controls tapped again while their request is on its way, held by the
// service (the rest is answered before the tap returns), or the buttons
// that go with their tap.
std::vector<Sender> senders(bool goWithTheTap)
{
    std::vector<Sender> out;
    for (const Sender& s : kSenders)
        if (goWithTheTap ? s.again != nullptr : s.again == nullptr && !s.waits) out.push_back(s);
    return out;
}

std::string caseName(std::string name)
{
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// "<case>_<n>_taps" for a case tapped n times.
const auto tapsName = [](const auto& info) {
    return caseName(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)) + "_taps";
};

}  // namespace

class Taps : public Road, public ::testing::WithParamInterface<std::tuple<Sender, int>> {};

// Taps as quick as a finger gives them: the second and third land before the
// first one's reply (held by the service) came.
TEST_P(Taps, AControlThatSendsTappedAgainWhileItsReplyIsHeldSendsOnceAndAnswersOnce)
{
    const auto& [sender, taps] = GetParam();
    UIView* control = (this->*sender.reach)();
    ASSERT_NE(control, nullptr);
    letExchangesEnd();
    const size_t before = exchangesOf(sender.type);
    service.hold(sender.type);
    size_t answers = 0;
    for (int i = 0; i < taps; ++i) {
        (this->*sender.send)(control);
        // The SMS of the first tap goes: the later taps come while its
        // record's reply is held.
        if (sender.composes && i == 0) {
            ASSERT_TRUE(driver.pumpUntil([] { return NXComposeViewController::visibleComposer() != nullptr; }));
            answers += closeAlertsAndComposers();
        }
    }
    // The request may follow a reply the main thread hands on (the map's
    // online check).
    ASSERT_TRUE(driver.pumpUntil([&] { return service.waitForHeld(sender.type, testserver::Millis{0}); }));
    service.release(sender.type);
    letExchangesEnd();  // a second request, answered at once, included
    driver.advanceClock(0.5);
    EXPECT_EQ(exchangesOf(sender.type) - before, 1u) << "one request";
    answers += closeAlertsAndComposers();
    EXPECT_EQ(answers, sender.answers) << "one answer";
}

INSTANTIATE_TEST_SUITE_P(Road, Taps, ::testing::Combine(::testing::ValuesIn(senders(false)), ::testing::Values(2, 3)),
                         tapsName);

// ---- A double click on a button that sends and goes with its tap ------------------

class DialogTaps : public Road, public ::testing::WithParamInterface<Sender> {};

// The second click of a double click comes while the first one's reply is
// still held (where the request is not answered inside the tap): one
// request, and the dialog gone.
TEST_P(DialogTaps, ADoubleClickOnADialogsOkThatSendsSendsOnce)
{
    const Sender& sender = GetParam();
    UIView* ok = (this->*sender.reach)();
    ASSERT_NE(ok, nullptr);
    letExchangesEnd();
    const size_t before = exchangesOf(sender.type);
    if (!sender.waits) service.hold(sender.type);
    EXPECT_EQ(NXDoubleClickOn(driver, ok).fault(), "");
    if (sender.composes) {
        ASSERT_TRUE(driver.pumpUntil([] { return NXComposeViewController::visibleComposer() != nullptr; }));
        EXPECT_EQ(closeAlertsAndComposers(), 1u) << "one composer";
    }
    if (!sender.waits) {
        ASSERT_TRUE(service.waitForHeld(sender.type));
        service.release(sender.type);
    }
    letExchangesEnd();
    driver.advanceClock(0.5);
    EXPECT_EQ(exchangesOf(sender.type) - before, 1u) << "one request";
    EXPECT_EQ(driver.visibleAlert(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Road, DialogTaps, ::testing::ValuesIn(senders(true)),
                         [](const auto& info) { return caseName(info.param.name); });

// ---- A double click on a dialog's button that sends nothing ----------------------

namespace {

struct DialogButton {
    const char* name;
    UIView* (Road::*reach)();  // brings the dialog and gives the button
    bool composes = false;     // the answer brings the SMS composer
};

std::ostream& operator<<(std::ostream& out, const DialogButton& b) { return out << b.name; }

const DialogButton kDialogButtons[] = {
    {"quarter chooser OK", &Road::quarterChooserOk},
    {"records days message OK", &Road::recordDaysMessageOk},
    {"about call OK", &Road::callAnswer<0>},
    {"about call later", &Road::callAnswer<1>},
    {"order confirmed", &Road::orderAnswer<0>, true},
    {"order cancelled", &Road::orderAnswer<1>},
    {"period editor cancelled", &Road::opened<&Road::schoolPeriods, &Road::periodEditorCancel>},
    {"help offer accepted", &Road::helpOfferYes},
};

}  // namespace

class DoubleClicks : public Road, public ::testing::WithParamInterface<DialogButton> {};

// The first click answers the dialog, which goes; the second reaches
// nothing, neither the dialog going nor what lies under it.
TEST_P(DoubleClicks, ADoubleClickOnADialogsButtonAnswersOnceAndChoosesNothingUnderIt)
{
    const DialogButton& b = GetParam();
    UIView* button = (this->*b.reach)();
    ASSERT_NE(button, nullptr);
    letExchangesEnd();
    EXPECT_EQ(NXDoubleClickOn(driver, button).fault(), "");
    letExchangesEnd();
    driver.advanceClock(0.5);
    EXPECT_EQ(driver.visibleAlert(), nullptr);
    EXPECT_EQ(NXComposeViewController::visibleComposer() != nullptr, b.composes);
    if (b.composes) driver.finishComposer(NXComposeCancelled);
}

INSTANTIATE_TEST_SUITE_P(Road, DoubleClicks, ::testing::ValuesIn(kDialogButtons),
                         [](const auto& info) { return caseName(info.param.name); });

// ---- Free again after every answer ----------------------------------------------

namespace {

enum class Answer { Success, Refusal, Failure, NoReply };

std::ostream& operator<<(std::ostream& out, Answer a)
{
    const char* names[] = {"success", "refusal", "failure", "no reply"};
    return out << names[static_cast<int>(a)];
}

// Each control after each answer it can be tapped again after: a control
// whose taken request leaves its screen (or leaves nothing to send) has no
// second tap after a success.
std::vector<std::tuple<Sender, Answer>> afterAnswers()
{
    std::vector<std::tuple<Sender, Answer>> cases;
    for (const Sender& s : kSenders)
        for (Answer a : {Answer::Success, Answer::Refusal, Answer::Failure, Answer::NoReply})
            if (s.stays == Sender::Always || (s.stays == Sender::AfterAFailure && a != Answer::Success))
                cases.emplace_back(s, a);
    return cases;
}

}  // namespace

class AfterAnswer : public Road, public ::testing::WithParamInterface<std::tuple<Sender, Answer>> {
protected:
    // The next exchange of the TYPE answered as the case says.
    void answerNext(const Sender& sender, Answer answer)
    {
        switch (answer) {
        case Answer::Success: break;
        case Answer::Refusal:
            if (std::string(sender.type) == "Login")
                service.replyLogin({{"RetNo", "1"}, {"RetMsg", "wrong password"}, {"TaoCan", "A"}});
            else
                service.reply(sender.type, "<Code>7</Code><Desc>refused</Desc>");
            break;
        case Answer::Failure: service.failNext(sender.type, servicedouble::Fault::Http500, 1); break;
        case Answer::NoReply: service.failNext(sender.type, servicedouble::Fault::CloseConnection, 1); break;
        }
    }
    // One tap, the request answered and whatever it brought closed.
    void tapAndAnswer(const Sender& sender, UIView* control)
    {
        (this->*sender.send)(control);
        if (sender.composes) {
            ASSERT_TRUE(driver.pumpUntil([] { return NXComposeViewController::visibleComposer() != nullptr; }));
            closeAlertsAndComposers();
        }
        // A screen the tap slid back to hears did-appear at the slide's end
        // and may read its list then: that exchange ends too.
        driver.letTransitionsEnd();
        letExchangesEnd();
        closeAlertsAndComposers();
        // The outcome shown (the map's two seconds late) and gone from over the control.
        driver.advanceClock(2.5);
        for (int i = 0; i < 40 && driver.find<ProgressHUD>([](ProgressHUD& h) { return h.window() && h.alpha() > 0; }); ++i)
            driver.advanceClock(0.5);
    }
};

// The parent taps, the service answers, the parent taps again with the same
// values: a second request goes, whatever the first answer was.
TEST_P(AfterAnswer, AControlSendsAgainAfterItsRequestWasAnswered)
{
    const auto& [sender, answer] = GetParam();
    UIView* control = (this->*sender.reach)();
    ASSERT_NE(control, nullptr);
    letExchangesEnd();
    const size_t before = exchangesOf(sender.type);
    answerNext(sender, answer);
    tapAndAnswer(sender, control);
    if (HasFatalFailure()) return;
    ASSERT_EQ(exchangesOf(sender.type) - before, 1u);
    if (sender.again) control = (this->*sender.again)();
    ASSERT_TRUE(control && control->window()) << "the control left the screen";
    tapAndAnswer(sender, control);
    if (HasFatalFailure()) return;
    EXPECT_EQ(exchangesOf(sender.type) - before, 2u) << "the control works again";
}

INSTANTIATE_TEST_SUITE_P(Road, AfterAnswer, ::testing::ValuesIn(afterAnswers()), [](const auto& info) {
    std::ostringstream answer;
    answer << std::get<1>(info.param);
    return caseName(std::get<0>(info.param).name) + "_after_" + caseName(answer.str());
});

// ---- One tap, one screen ---------------------------------------------------------

namespace {

struct Opener {
    const char* name;
    UIView* (Road::*reach)();  // the screen with the control, which it gives
};

std::ostream& operator<<(std::ostream& out, const Opener& o) { return out << o.name; }

const Opener kOpeners[] = {
    {"PC account", &Road::pcMenuRow<&MoreViewVESKController::lblName>},
    {"PC protect mode", &Road::pcMenuRow<&MoreViewVESKController::lblProtectSetting>},
    {"PC invitations", &Road::pcMenuRow<&MoreViewVESKController::lblInvite>},
    {"PC about", &Road::pcMenuRow<&MoreViewVESKController::lblAboutUs>},
    {"phone account", &Road::phoneMenuRow<&PhoneMoreViewController::lblName>},
    {"phone protect mode", &Road::phoneMenuRow<&PhoneMoreViewController::lblProtectSetting>},
    {"family numbers", &Road::phoneMenuRow<&PhoneMoreViewController::lblRelatives>},
    {"sync interval", &Road::phoneMenuRow<&PhoneMoreViewController::lblSysTimeSetting>},
    {"invitations", &Road::phoneMenuRow<&PhoneMoreViewController::lblInvite>},
    {"phone about", &Road::phoneMenuRow<&PhoneMoreViewController::lblAboutUs>},
    {"disclaimer", &Road::phoneMenuRow<&PhoneMoreViewController::lblDisclaimer>},
    {"PC device chooser", &Road::chooserButton<HomeViewCtrl>},
    {"phone device chooser", &Road::chooserButton<PhoneHomeViewCtrl>},
    {"records search", &Road::recordsSearchButton},
    {"record row", &Road::recordRow},
    {"black list link", &Road::blackListLink},
};

}  // namespace

class Opens : public Road, public ::testing::WithParamInterface<std::tuple<Opener, int>> {};

TEST_P(Opens, AControlTappedAgainBeforeItsScreenCameOpensOneScreen)
{
    const auto& [opener, taps] = GetParam();
    UIView* caption = (this->*opener.reach)();
    ASSERT_NE(caption, nullptr);
    auto* nav = dynamic_cast<UINavigationController*>(app()->tabBarController->selectedViewController().get());
    const size_t depth = nav->viewControllers().size();
    tapCaption(caption);
    for (int i = 1; i < taps; ++i) tapCaptionAgain(caption);
    settle();
    EXPECT_EQ(nav->viewControllers().size(), depth + 1);
}

INSTANTIATE_TEST_SUITE_P(Road, Opens, ::testing::Combine(::testing::ValuesIn(kOpeners), ::testing::Values(2, 3)),
                         tapsName);

// ---- A screen left is left -------------------------------------------------------

namespace {

// A screen that asks the service for something, left while the reply is held.
struct Leaving {
    const char* name;
    const char* type;       // what the screen asks
    void (Road::*reach)();  // the way to the screen or to the control that asks, the exchanges on the way ended
    void (Road::*ask)();    // what the parent does that sends it
    void (Road::*leave)();
};

std::ostream& operator<<(std::ostream& out, const Leaving& l) { return out << l.name; }

using R = Road;

const Leaving kLeavings[] = {
    // The forms that send.
    {"sign-up cancelled", "ADUserInfo", &R::reachControl<&R::signUpButton>, &R::tapControl, &R::cancelSignUp},
    {"forgotten password left", "RQPassword", &R::reachControl<&R::findPasswordButton>, &R::tapControl, &R::backFromFindPassword},
    {"password change left for another tab", "UDPassword", &R::reachControl<&R::passwordChangeButton>, &R::tapControl,
     &R::toTab<TimeSetViewController>},
    {"protect mode left", "UDTimeConfig", &R::reachControl<&R::protectModeButton>, &R::tapControl, &R::backFromTop},
    {"sync interval left by logging out", "UDUserSetting", &R::reachControl<&R::syncIntervalButton>, &R::tapControl, &R::logOut},
    {"invitation left", "ADSHF", &R::reachControl<&R::inviteButton>, &R::tapControlAndSendTheSms, &R::backFromTop},
    // The device chooser.
    {"device chooser after the login left by logging out", "RQManageUser", &R::reachControl<&R::loginButton>, &R::tapControl,
     &R::logOutFromChooser},
    {"PC's device chooser left by switching account", "RQManageUser", &R::onPC, &R::openChooser<HomeViewCtrl>,
     &R::switchAccount},
    {"phone's device chooser left for another tab", "RQManageUser", &R::onPhone, &R::openChooser<PhoneHomeViewCtrl>,
     &R::toTab<PhoneMoreViewController>},
    // The PC's screens.
    {"PC home's first load left by logging out", "RQHomePage", &R::chooserOfPC, &R::choosePC, &R::logOut},
    {"PC home refreshed and left for another tab", "RQHomePage", &R::onPC, &R::refreshTop,
     &R::toTab<TimeSetViewController>},
    {"hour grid left for another tab", "RQGamePeriod", &R::onPCAllowance, &R::timeSegment<0>, &R::toTab<HomeViewCtrl>},
    {"daily allowance left by logging out", "RQTimeConfig", &R::onPCTimeTab, &R::timeSegment<1>, &R::logOut},
    {"PC protect mode's read left", "RQTimeConfig", &R::onTab<MoreViewVESKController, R::Device::PC>,
     &R::openRow<&MoreViewVESKController::lblProtectSetting>, &R::backFromTop},
    {"account information left", "RQUserInfo", &R::onTab<MoreViewVESKController, R::Device::PC>,
     &R::openRow<&MoreViewVESKController::lblName>, &R::backFromTop},
    {"PC invitations left by logging out", "RQSHF", &R::onTab<MoreViewVESKController, R::Device::PC>,
     &R::openRow<&MoreViewVESKController::lblInvite>, &R::logOut},
    {"record list refreshed and left", "RQUrlAccess", &R::recordList, &R::refreshTop, &R::backFromTop},
    {"black lists left", "RQUrlRuleSelf", &R::onTab<SwRecordHomeViewController, R::Device::PC>, &R::openBlackLists,
     &R::backFromTop},
    {"captures left", "RQCapturePic", &R::captureDayPicker, &R::searchCaptures, &R::backFromTop},
    {"captures refreshed and left for another tab", "RQCapturePic", &R::captureList, &R::refreshTop,
     &R::toTab<HomeViewCtrl>},
    {"day's records left for another tab", "RQUrlAccess", &R::onTab<SwRecordHomeViewController, R::Device::PC>,
     &R::pushDaysRecords, &R::toTab<TimeSetViewController>},
    {"statistics by type left by logging out", "RQUrlTypeBrowse", &R::onPC, &R::presentStatistics, &R::logOut},
    {"category's records of a day left", "RQUrlAccess", &R::categoryDayPicker, &R::searchCategory, &R::backFromTop},
    {"ranking left", "RQUrlBrowse", &R::statistics, &R::push<UrlRankingViewController>, &R::backFromTop},
    {"record browser left", "RQUrlTypeBrowse", &R::statistics, &R::push<RecordViewController>, &R::backFromTop},
    // The phone's screens.
    {"phone home refreshed and left for another tab", "RQHomePage", &R::onPhone, &R::refreshTop,
     &R::toTab<SwTimeHighSettingController>},
    {"phone map left", "RQLocation", &R::onPhone, &R::openLocationMap, &R::backFromTop},
    {"phone periods left for another tab", "RQGamePeriod", &R::onPhone, &R::toTab<SwTimeHighSettingController>,
     &R::toTab<PhoneHomeViewCtrl>},
    {"phone school periods left for another tab", "RQPeriod", &R::onSchoolPhoneTimeTab, &R::schoolSide,
     &R::toTab<PhoneMoreViewController>},
    {"family numbers left", "RQFamilyPhone", &R::onTab<PhoneMoreViewController, R::Device::Phone>,
     &R::openRow<&PhoneMoreViewController::lblRelatives>, &R::backFromTop},
    {"sync interval's read left by logging out", "RQUserSetting", &R::onTab<PhoneMoreViewController, R::Device::Phone>,
     &R::openRow<&PhoneMoreViewController::lblSysTimeSetting>, &R::logOut},
    {"invitations left", "RQSHF", &R::onTab<PhoneMoreViewController, R::Device::Phone>,
     &R::openRow<&PhoneMoreViewController::lblInvite>, &R::backFromTop},
    {"phone protect mode's read left for another tab", "RQTimeConfig", &R::onTab<PhoneMoreViewController, R::Device::Phone>,
     &R::openRow<&PhoneMoreViewController::lblProtectSetting>, &R::toTab<PhoneHomeViewCtrl>},
};

}  // namespace

class Leave : public Road, public ::testing::WithParamInterface<Leaving> {};

// The screen is left while the service holds its reply, then the reply
// comes: what is in front stays with its tab bar, no HUD, alert or screen
// follows, and the screen left asks nothing more (no next page, no retry).
TEST_P(Leave, AReplyToAScreenLeftChangesNothingOutsideIt)
{
    const Leaving& c = GetParam();
    (this->*c.reach)();
    if (HasFatalFailure()) return;
    letExchangesEnd();
    const size_t before = service.exchanges().size();
    service.hold(c.type);
    (this->*c.ask)();
    if (HasFatalFailure()) return;
    // The request may follow a reply the main thread hands on.
    ASSERT_TRUE(driver.pumpUntil([&] { return service.waitForHeld(c.type, testserver::Millis{0}); }))
        << "asked instead: " << typesAskedFrom(before);
    (this->*c.leave)();
    if (HasFatalFailure()) return;
    // What the leaving itself showed fades, the loads of the screen it
    // brought come.
    for (int i = 0; i < 20 && (i < 4 || hudShows()); ++i) {
        driver.pumpUntil([this] { return !hudShows(); }, 0.5);
        driver.advanceClock(0.5);
    }
    UIViewController* shown = front();
    const size_t screens = screensInWindow();
    const bool tabBar = customTabBarShows();
    ASSERT_FALSE(hudShows()) << hudText();
    ASSERT_FALSE(driver.visibleAlert());
    const size_t asked = exchangesOf(c.type);

    service.release(c.type);
    letExchangesEnd();
    bool hud = false, alert = false;
    for (int i = 0; i < 8; ++i) {
        driver.advanceClock(0.5);
        hud = hud || hudShows();
        alert = alert || driver.visibleAlert() != nullptr;
    }
    letExchangesEnd();
    EXPECT_FALSE(hud);
    EXPECT_FALSE(alert);
    EXPECT_EQ(front(), shown) << "no navigation follows";
    EXPECT_EQ(screensInWindow(), screens);
    EXPECT_EQ(customTabBarShows(), tabBar);
    EXPECT_EQ(exchangesOf(c.type), asked) << "the screen left asks nothing more";
}

INSTANTIATE_TEST_SUITE_P(Road, Leave, ::testing::ValuesIn(kLeavings),
                         [](const auto& info) { return caseName(info.param.name); });

#pragma once
// The road a parent takes through the client, screen by screen, up to each
// control that sends, opens a screen or answers a dialog, and the ways of
// leaving each screen: the steps the road's part of the screen catalogue names.

#include <filesystem>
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
#include "pc/GameRankingViewController.h"
#include "pc/UrlRankingViewController.h"
#include "pc/RecordDetailInfoView.h"
#include "pc/RecordHomeViewController.h"
#include "pc/RecordListView.h"
#include "pc/RecordViewController.h"
#include "pc/SwRecordHomeViewController.h"
#include "pc/TimeHighSetting.h"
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

namespace roadtest {

inline constexpr const char* kPC = "PC-HOME-01";
inline constexpr const char* kPhone = "13900139000";

// A contact of the parent's address book, to invite.
inline ABRecordRef contact()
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
        driver.pressReturn(field);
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
    // The step to a control the road has no steps to: none, and the case fails.
    UIView* unreached()
    {
        ADD_FAILURE() << "the road has no steps to this control: add them to its screen in tests/app/ScreenCatalogue.cpp";
        return nullptr;
    }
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
    // The detail of the day's first web record, its add button.
    UIView* recordDetailAddButton()
    {
        UIView* row = recordRow();
        if (!row || !driver.tap(row)) return nullptr;
        settle();
        auto* detail = top<RecordDetailInfoView>();
        return detail ? detail->addButton() : nullptr;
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
    // The home pages' first alert row, the alert line opened over the day's alerts.
    UIView* pcAlertRow()
    {
        onTab<HomeViewCtrl, Device::PC>();
        if (HasFatalFailure()) return nullptr;
        UIScrollView* page = top<HomeViewCtrl>()->mRootScrollView.get();
        return openAlerts(page, HomeViewCtrl::kAlertBarButtonTag, HomeViewCtrl::kFirstAlertRowTag);
    }
    UIView* phoneAlertRow()
    {
        onTab<PhoneHomeViewCtrl, Device::Phone>();
        if (HasFatalFailure()) return nullptr;
        UIScrollView* page = top<PhoneHomeViewCtrl>()->scrollView();
        return openAlerts(page, PhoneHomeViewCtrl::kAlertButtonTag, PhoneHomeViewCtrl::kDetailRowTag);
    }
    UIView* openAlerts(UIScrollView* page, NSInteger bar, NSInteger row)
    {
        letExchangesEnd();
        driver.advanceClock(1);  // the loading box fades off the page
        EXPECT_TRUE(driver.tap(page->viewWithTag(bar))) << "the alert line takes no finger";
        return page->viewWithTag(row);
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
    // The shown list's delete-all, its question's OK.
    UIView* blackListDeleteAllDialog()
    {
        driver.tap(top<LimitViewController>()->delAllButton.get());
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
    // The switch of the PC time tab's periods, which turns the device's time rule.
    UIView* periodSwitch()
    {
        pcPeriods();
        if (HasFatalFailure()) return nullptr;
        auto* page = dynamic_cast<TimeHighSetting*>(top<TimeSetViewController>()->view()->viewWithTag(TimeSetViewController::kPeriodTag));
        return page ? page->switchBtn() : nullptr;
    }
    // The delete-all of the PC time tab's periods' toolbar.
    UIView* pcPeriodsDeleteAllButton()
    {
        pcPeriods();
        if (HasFatalFailure()) return nullptr;
        UIView* periods = top<TimeSetViewController>()->view()->viewWithTag(TimeSetViewController::kPeriodTag);
        UIToolbar* bar = driver.find<UIToolbar>([&](UIToolbar& t) { return periods && t.isDescendantOfView(periods); });
        return bar ? bar->items().at(4)->barView().get() : nullptr;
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
        // The list opens with the search's first page.
        searchRecords();
        settle();
        ASSERT_NE(top<ListViewController>(), nullptr);
    }
    void searchRecords() { EXPECT_TRUE(driver.tap(driver.buttonWithTitle(L("swrechomeviewctrl_searchrec")))); }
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
        letExchangesEnd();  // the code is kept once its request was answered
        driver.advanceClock(apptest::kMessageGone);  // and its message has passed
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

}  // namespace roadtest

// A screen's test, compiled as the screens' test programs compile theirs: with
// NX_BY_HAND set, it takes one step a finger or a key takes through the
// platform itself, and must not compile; with none, it touches through the
// driver and compiles, so a failure is the refusal's.
//
// The table's own steps for a row and a wheel's turn to a row are refused by
// NX_NOT_BY_HAND (platform/foundation/NXNotByHand.h). The delegates' steps a
// finger or a key reaches are protected in the platform's protocols, each
// befriending the control that takes it; a control's sending of its actions
// is protected in the control; and a screen keeps its overrides of them and
// its controls' actions private (its interface file, UINibFile, wires
// those): a virtual call the error attribute cannot see is refused by access.

#include "app/CustomAlertView.h"
#include "app/EquipSelectController.h"
#include "app/LoginViewController.h"
#include "mapsdk/VIZMapViewInternal.h"
#include "pc/HomeViewCtrl.h"
#include "pc/RecordHomeViewController.h"
#include "pc/TimeSetViewController.h"
#include "pc/TypeStatisticsPage.h"
#include "phone/MapController.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "ui/PixPhotoViewController.h"

bool aTestsStep([[maybe_unused]] NXUITestDriver& driver, [[maybe_unused]] UITableView* table, NSIndexPath row,
                [[maybe_unused]] LoginViewController* login, [[maybe_unused]] UIPickerView* picker,
                [[maybe_unused]] UIAlertView* alert, [[maybe_unused]] CustomAlertView* box,
                [[maybe_unused]] HomeViewCtrl* home, [[maybe_unused]] MapController* map,
                [[maybe_unused]] UIControl* control, [[maybe_unused]] UIScrollView* sv,
                [[maybe_unused]] VIZMapViewInternal* mapInside, [[maybe_unused]] PixPhotoViewController* photos,
                [[maybe_unused]] EquipSelectController* chooser, [[maybe_unused]] TimeSetViewController* timeTab,
                [[maybe_unused]] TimeLenSetting* countdown, [[maybe_unused]] TimeHighSetting* periods,
                [[maybe_unused]] RecordHomeViewController* statistics, [[maybe_unused]] TypeStatisticsPage* typePage)
{
#if NX_BY_HAND == 1
    table->tapRow(row);
#elif NX_BY_HAND == 2
    return table->commitDelete(row);
#elif NX_BY_HAND == 3
    table->tapAccessoryButton(row);
#elif NX_BY_HAND == 4
    login->login(nullptr);
#elif NX_BY_HAND == 5
    login->textFieldShouldReturn(login->passwordTextField.get());
#elif NX_BY_HAND == 6
    login->passwordTextField->delegate.lock()->textFieldShouldReturn(login->passwordTextField.get());
#elif NX_BY_HAND == 7
    alert->delegate.lock()->alertView_clickedButtonAtIndex(alert, 0);
#elif NX_BY_HAND == 8
    table->delegate()->tableView_didSelectRowAtIndexPath(table, row);
#elif NX_BY_HAND == 9
    table->dataSource()->tableView_commitEditingStyle_forRowAtIndexPath(table, UITableViewCellEditingStyleDelete, row);
#elif NX_BY_HAND == 10
    picker->delegate.lock()->pickerView_didSelectRow_inComponent(picker, 3, 0);
#elif NX_BY_HAND == 11
    box->mdelegate.lock()->CustomAlertView_buttonClicked(box, 1);
#elif NX_BY_HAND == 12
    home->EquipSelectCtrl_DeviceSelecttCallBack(nullptr, nullptr);
#elif NX_BY_HAND == 13
    map->timeClicked(nullptr);
#elif NX_BY_HAND == 14
    map->posClicked(nullptr);
#elif NX_BY_HAND == 15
    map->iLocationClicked(nullptr);
#elif NX_BY_HAND == 16
    control->sendActionsForControlEvents(UIControlEventValueChanged);
#elif NX_BY_HAND == 17
    picker->pickRow(3, 0);
#elif NX_BY_HAND == 18
    sv->delegate()->scrollViewWillBeginDragging(sv);
#elif NX_BY_HAND == 19
    sv->delegate()->scrollViewDidEndDragging_willDecelerate(sv, true);
#elif NX_BY_HAND == 20
    sv->delegate()->scrollViewWillBeginDecelerating(sv);
#elif NX_BY_HAND == 21
    sv->delegate()->scrollViewDidEndDecelerating(sv);
#elif NX_BY_HAND == 22
    mapInside->scrollViewWillBeginDragging(sv);
#elif NX_BY_HAND == 23
    mapInside->scrollViewDidEndDragging_willDecelerate(sv, true);
#elif NX_BY_HAND == 24
    mapInside->scrollViewDidEndDecelerating(sv);
#elif NX_BY_HAND == 25
    photos->scrollViewWillBeginDecelerating(sv);
#elif NX_BY_HAND == 26
    chooser->gameView()->delegate.lock()->EquipListViewController_callBackInfo(chooser->gameView(), true);
#elif NX_BY_HAND == 27
    chooser->EquipListViewController_callBackInfo(chooser->gameView(), true);
#elif NX_BY_HAND == 28
    countdown->delegate.lock()->timeLenSetting_timeLenViewCallBack(countdown, nullptr);
#elif NX_BY_HAND == 29
    countdown->delegate.lock()->timeLenSetting_timeCountDown(countdown, true);
#elif NX_BY_HAND == 30
    timeTab->timeLenSetting_timeCountDown(countdown, true);
#elif NX_BY_HAND == 31
    periods->delegate.lock()->timeHighSettingView_DeletItemCallBack(periods, true);
#elif NX_BY_HAND == 32
    typePage->delegate.lock()->allSubviewDidload();
#elif NX_BY_HAND == 33
    typePage->delegate.lock()->showTimeSelectView(nullptr);
#elif NX_BY_HAND == 34
    typePage->delegate.lock()->showTimeSelectViewFromGameType(nullptr);
#elif NX_BY_HAND == 35
    typePage->delegate.lock()->getDataByType(nullptr);
#elif NX_BY_HAND == 36
    statistics->allSubviewDidload();
#elif NX_BY_HAND == 37
    statistics->showTimeSelectView(nullptr);
#elif NX_BY_HAND == 38
    statistics->showTimeSelectViewFromGameType(nullptr);
#elif NX_BY_HAND == 39
    statistics->getDataByType(nullptr);
#else
    // The same steps as a person takes them: a row tapped and deleted, the
    // login button tapped, return pressed in the field being edited, the
    // alert's button pressed, a picker's row tapped, the home page's device
    // button tapped for the chooser, the map's option and location buttons
    // tapped, a control tapped, a scroll view dragged and flung.
    const CGRect wheel = picker->rectForComponent(0);
    return driver.tapRow(table, row) && driver.deleteRow(table, row) && driver.tap(login->btnLogin.get()) &&
           driver.type(login->passwordTextField.get(), "secret") && driver.pressReturn(login->passwordTextField.get()) &&
           driver.pressAlertButton(0) &&
           driver.tapAt(picker->convertPoint(CGPointMake(CGRectGetMidX(wheel), CGRectGetMidY(wheel) + 44), nullptr)) &&
           driver.tap(home->navigationItem()->leftBarButtonItem->barView().get()) && driver.tap(map->btnOptions.get()) &&
           driver.tap(map->btnTimeSearch.get()) && driver.tap(map->btnLocSearch.get()) && driver.tap(map->btnMyLoc.get()) &&
           driver.tap(control) && driver.drag(sv, CGPointMake(0, -100)) &&
           driver.fling(sv, CGPointMake(0, -100), CGPointMake(0, -800));
#endif
    return true;
}

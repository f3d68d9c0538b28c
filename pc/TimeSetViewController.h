#pragma once
// The PC set's time tab: under a segmented control, the hour grid, the daily
// allowance or the weekly periods of the supervised PC; it also hosts the
// lock-screen countdown view when one is placed in it (tag 30001).

#include "app/AddTimeViewCtrl.h"
#include "exchange/ReplyGate.h"
#include "pc/SwTimeLenSetting.h"
#include "pc/TimeHighSetting.h"
#include "pc/TimeHourSetting.h"
#include "pc/TimeLenSetting.h"
#include "protocol/TimeInfo.h"
#include "platform/uikit/UINib.h"

class TimeSetViewController : public UIViewController,
                              public TimeLenSettingDelegate,
                              public TimeSelectViewDelegate,
                              public TimeHighSettingDelegate,
                              public AddTimeViewCtrlDelegate {
public:
    static constexpr NSInteger kCountDownTag = 30001, kHourTag = 30002, kPeriodTag = 30003, kAllowanceTag = 30004;

    std::shared_ptr<UISegmentedControl> seg;  // outlet
    bool mIsEditTimeLenSetTableView = false;
    bool mIsEditTimeHighSetTableView = false;
    bool appeared_ = false;

    void viewDidLoad() override;
    // The period list in the view answers the editor it opened: while a
    // screen it opened is on top, the view stays through a memory warning.
    void didReceiveMemoryWarning() override;
    // Shown again: the hour grid reads the protect mode again.
    void viewWillAppear(bool animated) override;
    void showSettingTimeHour();
    void showSettingTimeLen();
    void showHightSetting();
    void addTimeHightNavigationBarItem();
    void setCountDownTimeShow(double seconds);
    void isShowNavigationEditBtn(bool show);

private:
    std::shared_ptr<TimeSetViewController> strong() { return std::static_pointer_cast<TimeSetViewController>(shared_from_this()); }
    void removeChildViews();
    void place(const std::shared_ptr<UIView>& child, NSInteger tag);
    // The periods read, shown in their page while it is the one chosen.
    void showPeriods(const std::shared_ptr<TimeHighSetting>& list, const Replied<TiemPeriodVo>& periods);
    void clearNavigatonItem();
    // Shows the page of the segment: 0 the hour grid, 1 the daily allowance, 2 the periods.
    void showPage(NSInteger page);
    // The page chosen last, shown again by a view built after a memory warning.
    NSInteger page_ = 0;
    ReplyGate periodsRead_;  // a later read of the periods' page makes an earlier one stale

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<TimeSetViewController>;  // its interface file wires them
    void callBackSegmentValueChange(const id& sender);
    void editTimeLenSettingTableView();
    void editTimeHighSettingTableView();
    void deleteALlTimeHighSetting();
    void addTimeHighSettingTableViewValue();
    void timeLenSetting_timeLenViewCallBack(TimeLenSetting* view, const id& unused) override;
    void timeLenSetting_timeCountDown(TimeLenSetting* view, bool counting) override;
    void timeSelectViewController_timeSelectViewCallBack(TimeSelectViewController* picker, double seconds) override;
    void timeHighSettingView_DeletItemCallBack(TimeHighSetting* view, bool deleted) override;
    void AddTimeViewCtrl_addTimeViewCallBack(AddTimeViewCtrl*, const std::shared_ptr<TimeHighSettingDataStruct>&) override {}
};

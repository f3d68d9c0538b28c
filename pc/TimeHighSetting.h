#pragma once
// The weekly periods of the supervised PC: the list page of the time-settings
// tab (add through the period editor, delete one or all, the period switch)
// and the period record the editor fills.

#include <vector>

#include "app/AddTimeViewCtrl.h"
#include "app/PeriodDeletions.h"
#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/ProtectSetting.h"

class TimeHighSetting;

class TimeHighSettingDelegate {
public:
    virtual ~TimeHighSettingDelegate() = default;

protected:
    // The periods page's step.
    friend class TimeHighSetting;
    virtual void timeHighSettingView_DeletItemCallBack(TimeHighSetting* view, bool deleted) = 0;
};

class TimeHighSetting : public UIView,
                        public UITableViewDataSource,
                        public UITableViewDelegate,
                        public AddTimeViewCtrlDelegate {
public:
    static constexpr NSInteger kTableTag = 60001;
    static constexpr NSInteger kSubmissionTag = 60002;
    static std::shared_ptr<TimeHighSetting> initWithFrame(CGRect frame);

    // Held weakly: the host owns this page through its view.
    std::weak_ptr<TimeHighSettingDelegate> delegate;
    void SetParentViewController(UIViewController* host) { host_ = host; }

    void setTableEditByEditTag(bool editing);
    bool isTableViewEdit() const;
    NSInteger getTableViewDataCount() const { return static_cast<NSInteger>(rows_.size()); }
    const std::vector<std::shared_ptr<TimeHighSettingDataStruct>>& rows() const { return rows_; }
    // Appends the record unless an equal one (start, end, days, type) is
    // there; with showErr the refusal is told with timehighsetting_settingexist.
    bool addTableViewDataByDataStruct(const std::shared_ptr<TimeHighSettingDataStruct>& record, bool showErr);
    // Deletes one period on the service; the row goes when the service took it.
    void deleteDataStructFromDataArrayByDataIndex(NSInteger row);
    void reloadTableViewData();
    // Sends every row with "ADPeriod"; when the service refuses them, the
    // period just added (if any) leaves the list again.
    void submissionBtnCallBack(const std::shared_ptr<TimeHighSettingDataStruct>& added);
    // The period bodies: all rows but those whose deletion is on its way
    // (what an addition sends), or one row (nil past the end).
    NSString getSubmissionStr() const;
    NSString getSubmissionStrByIndex(NSInteger row) const;
    // Reads the device's time rule from the service and sets the switch from it.
    void loadTimeType();
    void showOrHiddenSubmission(bool show);
    // timehighsetting_monday ... timehighsetting_sunday for 1 ... 7, else nil.
    static NSString getDateStrByIndex(int day);
    // The day names of a day list, joined by ","; numbers without a name are shown as they are.
    static NSString dayNames(const NSString& days, NSString (*name)(int));

    UISwitch* switchBtn() const { return switchBtn_.get(); }
    UITableView* table() const { return table_.get(); }

    std::optional<NSInteger> numberOfSectionsInTableView(UITableView*) override { return 1; }
    NSInteger tableView_numberOfRowsInSection(UITableView* tv, NSInteger section) override;
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath) override { return 60.0; }
    std::optional<CGFloat> tableView_heightForHeaderInSection(UITableView*, NSInteger) override { return 60.0; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip) override;
    std::optional<bool> tableView_canEditRowAtIndexPath(UITableView* tv, NSIndexPath ip) override;

private:
    std::shared_ptr<TimeHighSetting> strong() { return std::static_pointer_cast<TimeHighSetting>(shared_from_this()); }
    void initUI();
    // Sends "DLPeriod" with the body naming the periods; their rows go once
    // the service took it.
    void submissionDeletInfo(const NSString& body, const PeriodDeletions::Periods& periods);
    void removeRows(const PeriodDeletions::Periods& deleted);
    void applyTimeConfig(const Replied<ProtectSettingReturnMessage>& reply);

    std::vector<std::shared_ptr<TimeHighSettingDataStruct>> rows_;
    UIViewController* host_ = nullptr;
    std::shared_ptr<UITableView> table_;
    std::shared_ptr<UISwitch> switchBtn_;
    bool isSwitchOn = false;
    std::shared_ptr<ReplyGate> switchGate_ = std::make_shared<ReplyGate>();  // the switch's changes
    SendHold adding_;    // the periods sent with one added
    SendHold deleting_;  // the periods deleted (one, or all)
    PeriodDeletions deletions_;  // the periods whose deletion is on its way

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    // The time screen's bar button deletes them all as the list's own does.
    friend class TimeSetViewController;
    void addTimeHighSetting(const id& sender);
    void AddTimeViewCtrl_addTimeViewCallBack(AddTimeViewCtrl* editor,
                                             const std::shared_ptr<TimeHighSettingDataStruct>& record) override;
    void deleteAllHightSeting(const id& sender);
    void switchValueChanged(const id& sender);
    void tableView_commitEditingStyle_forRowAtIndexPath(UITableView* tv, UITableViewCellEditingStyle style,
                                                        NSIndexPath ip) override;
};

#pragma once
// The lock-screen countdown: the parent grants the PC a length of use from
// now, the service is told to lock the screen at its end, four digits HH:MM
// count down once a minute, and the countdown is kept in
// "curCountDownTime.plist" so that it survives the view.

#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"

class TimeLenSetting;

class TimeLenSettingDelegate {
public:
    virtual ~TimeLenSettingDelegate() = default;

protected:
    // The allowance page's steps: its row tapped, its countdown started or ended.
    friend class TimeLenSetting;
    virtual void timeLenSetting_timeLenViewCallBack(TimeLenSetting* view, const id& unused) {}
    virtual void timeLenSetting_timeCountDown(TimeLenSetting* view, bool counting) {}
};

class TimeLenSetting : public UIView, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr NSInteger kTableTag = 20013;
    static constexpr NSInteger kTextTag = 20001;
    static std::shared_ptr<TimeLenSetting> initWithFrame(CGRect frame);
    // The chosen device's Documents/CountDown/DEVICE/curCountDownTime.plist;
    // nil while no device is chosen.
    static NSString countDownFile();

    std::weak_ptr<TimeLenSettingDelegate> delegate;
    NSString timeInfoStr() const { return mTimeInfoStr; }

    void readCurCountDownTimeFromeFile();
    // Writes the file for a grant of that length and tells the service to
    // lock the screen at its end.
    void saveCurCountDownTimeToFile(double seconds);
    void setTimeLabelValue(double seconds);
    void reloadTableVIewDataByTimeValue(double seconds);
    double curCountDownTime() const { return mCurCountDownTime; }
    void setCurCountDownTime(double seconds) { mCurCountDownTime = seconds; }
    void addCountDownTime();
    void deleteCountDownTime();
    void reduceCountDownTimeValue();
    void editTableView(bool editing);
    bool isTableViewEdit() const;
    // The four digits as shown.
    NSString digits() const;
    bool counting() const { return static_cast<bool>(mCountDownTimer); }

    NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger) override { return 1; }
    std::optional<NSInteger> numberOfSectionsInTableView(UITableView*) override { return 1; }
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath) override { return 69.0; }
    std::optional<bool> tableView_canEditRowAtIndexPath(UITableView*, NSIndexPath) override { return true; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip) override;

private:
    std::shared_ptr<TimeLenSetting> strong() { return std::static_pointer_cast<TimeLenSetting>(shared_from_this()); }
    void addTimeLenSettingUI();
    // The file: the length, the whole seconds since the reference date now, the length.
    // A file the disk cannot take is removed, so that no countdown from before
    // comes back in its place.
    static bool writeCountDownFile(double seconds);
    // The end time "yyyy-MM-dd HH:mm" to the service: a lock ("ADCmd") or its removal ("DLCmd").
    // Its outcome is told; a lock the service did not take is withdrawn
    // here too, unless a newer grant or removal has come since.
    void sendTimedLock(const NSString& dueTime, bool add);
    // No countdown: the digits at zero, the row's help, a zero-length file.
    void withdrawCountDown();
    void tellDelegate(bool counting);
    UITableView* table() const;

    NSString mTimeInfoStr;
    std::shared_ptr<UILabel> tmpLable, tmpLable1, tmpLable2, tmpLable3;
    double mFinishTime = 0;
    double mCurCountDownTime = 0;
    std::shared_ptr<NSTimer> mCountDownTimer;
    double mUserSelectTime = 0;
    ReplyGate locks_;  // the timed locks sent, newest last
    SendHold sending_;  // a timed lock on its way

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void tableView_didSelectRowAtIndexPath(UITableView* tv, NSIndexPath ip) override;
    void tableView_commitEditingStyle_forRowAtIndexPath(UITableView* tv, UITableViewCellEditingStyle style,
                                                        NSIndexPath ip) override;
};

#pragma once
// The weekly hour grid: one weekday at a time as 24 hour cells of four
// quarters, loaded from and saved to the service as one week string, and the
// protect mode (lock the screen, cut the network) applied in forbidden time.

#include <atomic>
#include <optional>
#include <vector>

#include "app/CustomAlertView.h"
#include "app/CustomButton.h"
#include "app/TimeHighSettingDataStruct.h"
#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/ProtectSetting.h"
#include "protocol/TimeSetting.h"

class TimeLimitViewControllerDelegate {
public:
    virtual ~TimeLimitViewControllerDelegate() = default;
    virtual void enableRightBarButtonItem() = 0;
};

class TimeLimitViewController : public UIViewController,
                                public UIAlertViewDelegate,
                                public CustomAlertViewDelegate,
                                public CustomButtonDelegate {
public:
    static constexpr NSInteger kFirstHourTag = 1000;
    static constexpr NSInteger kScreenButtonTag = 87600;
    static constexpr NSInteger kNetButtonTag = 87601;
    static constexpr size_t kWeekHours = 168;

    // Outlets of the interface file.
    std::shared_ptr<UIView> disableTimeView;
    std::shared_ptr<UISegmentedControl> daySelected;  // 0 Sunday ... 6 Saturday
    std::shared_ptr<UISwitch> syncWebAndSoft;
    std::shared_ptr<UISegmentedControl> sync;
    // The bar holding both sync controls. A pushed grid shows it under its
    // toolbar; a host that embeds the grid's view puts it where it has room.
    std::shared_ptr<UIView> syncControls;

    std::vector<NSString> timeArray;
    // 168 hour strings, entry day × 24 + hour, days numbered as the segments.
    std::vector<NSString> limitTimeList;
    std::shared_ptr<UIButton> btnScr, btnNet;
    std::atomic<int> index{0};
    std::weak_ptr<TimeLimitViewControllerDelegate> delegate;
    // School mode: the quarters of the shown day's school periods are locked.
    bool shouldLoadSchool() const { return shouldLoadSchool_; }
    void setShouldLoadSchool(bool school) { shouldLoadSchool_ = school; }
    // The day a person chose (0 Sunday ... 6 Saturday); the week loaded
    // shows it, or the service's today while none was chosen. A host that
    // builds the grid anew hands it on.
    std::optional<NSInteger> chosenDay() const { return chosenDay_; }
    void setChosenDay(std::optional<NSInteger> day) { chosenDay_ = day; }

    // A school day: the earliest start and latest end, minutes of the day.
    struct SchoolDay {
        std::optional<int> min, max;
    };

    // The hour string codec: "0" forbidden, "1" allowed.
    static unsigned formatTimeSetFromString(const NSString& text);
    // Type 1 "0110", type 0 "0,1,1,0", any other type "".
    static NSString formatTimeSetFromInt(unsigned stat, int type);
    // The reply's week as 168 hour strings (168 fields, 672 fields, or
    // anything else read field by field); the whole week forbidden when empty.
    static std::vector<NSString> parseWeek(const NSString& gamePeriod);
    // The 839-character week string of the list.
    static NSString weekString(const std::vector<NSString>& list);

    void viewDidLoad() override;
    // Shown again (from under a pushed screen, or with its host): the protect
    // mode is read again, see refreshProtectMode.
    void viewWillAppear(bool animated) override;
    // The save sends the protect mode with the week: it is read again from
    // the service whenever the grid shows again, as another screen may have
    // changed it meanwhile; a choice made here and not saved gives way.
    void refreshProtectMode();
    void loadDataFinished(const Replied<TimeSettingReturnMessage>& result);
    void updateDisableTimeView();
    void commit();
    void reload();
    void goBack();
    void removeLabTime();
    CustomButton* hourCell(int hour) const;

    // Whether the boxes show a mode read from the service or chosen here.
    bool protectModeKnown() const { return modeKnown_; }

    // School periods: stored once each (false for one already there).
    bool addSchoolDataByDataStruct(const std::shared_ptr<TimeHighSettingDataStruct>& record);
    NSInteger getSchoolDataCount() const { return static_cast<NSInteger>(mSchoolData.size()); }
    // The seven days, Monday first, from the school periods.
    void getSchoolSet();
    // The shown day's locks onto the cells.
    void setSchoolSet();
    const std::vector<SchoolDay>& schoolSet() const { return mSchoolSet; }

private:
    std::shared_ptr<TimeLimitViewController> strong() { return std::static_pointer_cast<TimeLimitViewController>(shared_from_this()); }
    void buildToolbar();
    void startLoad();
    void setEntry(int hour, unsigned stat);
    // The service's word on the newest week sent: taken, the week goes to
    // the second grid too when `synced` asks, then the protect mode.
    void weekAnswered(const Replied<TimeSettingReturnMessage>& reply, const NSString& week, bool synced, int second);
    // After a save: the protect mode is sent when one is chosen.
    void updateCommit();
    void uploadProtectSet(int cmdType);
    // `loading`: part of the screen's load, whose box it keeps up.
    void loadProtectSet(bool loading);
    void updateProtectSet(const Replied<ProtectSettingReturnMessage>& reply);
    void notifyDelegate();
    void setModeKnown(bool known);
    void needLoadSchoolSetting();
    void getSchoolData();
    void updateSchoolSet();

    std::shared_ptr<UILabel> labExactTime;
    bool shouldLoadSchool_ = false;
    std::optional<NSInteger> chosenDay_;
    bool appeared_ = false;
    bool modeKnown_ = false;
    // The week's saves and their copies to the second grid: a reply
    // overtaken by a newer save sends nothing after it, so an older week
    // never reaches the second grid after the newer one.
    ReplyGate saves_;
    SendHold saving_;  // Submit's
    std::vector<std::shared_ptr<TimeHighSettingDataStruct>> mSchoolData;
    std::vector<SchoolDay> mSchoolSet;

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void prepareCommit(const id& sender);
    friend struct UINibFile<TimeLimitViewController>;  // its interface file wires them
    void dayValueChanged(const id& sender);
    void CustomButton_Clicked(CustomButton* cell, unsigned stat) override;
    void CustomButton_LongPressed(CustomButton* cell, unsigned stat) override;
    void CustomAlertView_buttonClicked(CustomAlertView* chooser, unsigned stat) override;
    void alertView_clickedButtonAtIndex(UIAlertView* alert, NSInteger buttonIndex) override;
    void toProtectModeScr(const id& sender);
    void toProtectModeNet(const id& sender);
    void switchValueChanged(const id& sender);
    void syncChange(const id& sender);
};

#pragma once
// The daily allowance page of the time-settings tab: hours (0 ... 24) and
// minutes on an endless picker, sent to the service as minutes.

#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIView.h"
#include "protocol/ProtectSetting.h"

class SwTimeLenSetting : public UIView, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    static constexpr NSInteger kPickerTag = 60011;
    static constexpr NSInteger kPickerRows = 16384;
    static constexpr int kWholeDay = 1440;  // the longest allowance, in minutes
    static std::shared_ptr<SwTimeLenSetting> initWithFrame(CGRect frame);

    void reload();
    void updateView(const Replied<ProtectSettingReturnMessage>& reply);
    // Puts a column on the value, near the middle of its rows.
    void pickerViewLoaded(int value, int component);
    // The allowance in minutes the picker shows: 24 hours are 1440 whatever the minutes.
    int selectedAllowance() const;

    UILabel* lblSelectTime() const { return lblSelectTime_.get(); }
    UISwitch* switchBtn() const { return switchBtn_.get(); }
    UIPickerView* picker() const;

    NSInteger numberOfComponentsInPickerView(UIPickerView*) override { return 2; }
    NSInteger pickerView_numberOfRowsInComponent(UIPickerView*, NSInteger) override { return kPickerRows; }
    NSString pickerView_titleForRow_forComponent(UIPickerView* pv, NSInteger row, NSInteger component) override;

private:
    std::shared_ptr<SwTimeLenSetting> strong() { return std::static_pointer_cast<SwTimeLenSetting>(shared_from_this()); }
    void initUI();
    void addPickerLabel(const NSString& text, CGFloat rightX, CGFloat top, CGFloat height);
    void showSelection(int hours, int minutes);

    std::shared_ptr<UILabel> lblSelectTime_;
    std::shared_ptr<UISwitch> switchBtn_;
    bool isSwitchOn = false;
    std::shared_ptr<ReplyGate> switchGate_ = std::make_shared<ReplyGate>();  // the switch's changes
    SendHold saving_;                                                          // the save button's

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void submissionBtnClicked(const id& sender);
    void switchValueChanged(const id& sender);
    void pickerView_didSelectRow_inComponent(UIPickerView* pv, NSInteger row, NSInteger component) override;
};

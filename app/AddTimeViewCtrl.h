#pragma once
// The period editor: a start time, an end time and the weekdays, handed to its
// delegate as one period record; and the weekday chooser it opens.

#include <map>

#include "app/TimeHighSettingDataStruct.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIViewController.h"

class AddTimeViewCtrl;
class addTimeHourSet;

class AddTimeViewCtrlDelegate {
public:
    virtual ~AddTimeViewCtrlDelegate() = default;

protected:
    // The editor's OK tapped: the editor's step.
    friend class AddTimeViewCtrl;
    virtual void AddTimeViewCtrl_addTimeViewCallBack(AddTimeViewCtrl* editor,
                                                     const std::shared_ptr<TimeHighSettingDataStruct>& record) = 0;
};

class AddTimeHourSetDelegate {
public:
    virtual ~AddTimeHourSetDelegate() = default;

protected:
    // The days' OK tapped: the chooser's step.
    friend class addTimeHourSet;
    virtual void AddTimeHourSet_addTimeViewCallBack(addTimeHourSet* chooser, const std::map<NSString, NSString>& days) = 0;
};

class AddTimeViewCtrl : public UIViewController, public AddTimeHourSetDelegate {
public:
    static constexpr NSInteger kPickerTag = 510001, kWeekTag = 510002, kStartTag = 510003, kEndTag = 510004,
                               kStartRowTag = 510005, kEndRowTag = 510006;
    static std::shared_ptr<AddTimeViewCtrl> init();
    void viewDidLoad() override;

    std::weak_ptr<AddTimeViewCtrlDelegate> delegate;
    std::shared_ptr<TimeHighSettingDataStruct> getCurDataStruct() const { return mCurDataStruct; }

    static NSString getDateStrByIndex(int day);

private:
    void initUI();
    void setLabelValue(const NSString& text, double seconds);
    void showAlertByAlertInfo(const NSString& text);
    UIButton* row(NSInteger tag);

    std::shared_ptr<TimeHighSettingDataStruct> mCurDataStruct = std::make_shared<TimeHighSettingDataStruct>();
    double mStartTime = 0, mEndTime = 0;
    // What the page shows, kept with the screen so a page built again shows it.
    NSString mStartText = "00:00", mEndText = "00:00", mWeekText;
    bool mEndRowChosen = false;

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void datePickValueChangeCallBack(const id& sender);
    void FirstImgBtnCallBack(const id& sender);
    void secondImgBtnCallBack(const id& sender);
    void hoverBtnCallBack(const id& sender);
    void AddTimeHourSet_addTimeViewCallBack(addTimeHourSet* chooser, const std::map<NSString, NSString>& days) override;
    void sureBtnCallBack();
    void cancelBtnCallBack();
};

class addTimeHourSet : public UIViewController {
public:
    static constexpr NSInteger kRowTag = 60000, kTickTag = 70000;
    static std::shared_ptr<addTimeHourSet> init();
    void viewDidLoad() override;

    // "0" (Monday) ... "6" -> "1" chosen or "0".
    std::map<NSString, NSString> dateTagValueDic;
    std::weak_ptr<AddTimeHourSetDelegate> delegate;

    void setImageViewShowByDateDictionary(const std::map<NSString, NSString>& days);
    static NSString getDateStrByIndex(int index);

private:
    void initUI();
    void showSelectImageByImageIndex(int index, bool show);

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void BtnCallBack(const id& sender);
    void backBtnCallBack();
};

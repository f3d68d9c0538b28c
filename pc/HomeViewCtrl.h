#pragma once
// The PC home page: the supervised PC's status and today's use, the alert bar
// with its three alert rows, and the one-key commands that cut the network
// or lock the screen and undo either.

#include "app/EquipSelectController.h"
#include "app/OneKeyCommand.h"
#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/HomeInfo.h"
#include "ui/LoadingBoxView.h"

class HomeViewCtrl : public UIViewController, public EquipSelectCtrlDelegate {
public:
    static constexpr NSInteger kAlertBarTag = 210001, kAlertPanelTag = 210002, kOneKeyPanelTag = 210007,
                               kFirstAlertRowTag = 210009, kCutButtonTag = 211010, kLockButtonTag = 211011,
                               kAlertBarButtonTag = 211012, kInfoPanelTag = 212000;

    std::shared_ptr<UIScrollView> mRootScrollView;
    std::shared_ptr<UILabel> mTopAlertClewLabel, mTopAlertDetailClewFirst, mTopAlertDetailClewSecond,
        mTopAlertDetailClewThird, mCurrentOpenRecordFirst, mCurrentOpenRecordSecond, mCurrentOpenRecordFirstTime,
        mCurrentOpenRecordSecondTime, mTodayUserOnline, mTodayUserOpenComputerTime, mTodayUserLastOpenComputerTime,
        mTodayUserComputerTotalTime;
    std::shared_ptr<UIButton> oneKeyCloseNet, oneKeyLockScreen;
    bool mIsCut = false;
    bool mIsLock = false;

    // "%d h %d min" and its shorter forms of a count of minutes.
    static NSString getHourStrByMinStr(const NSString& minutes);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Reads the page; `boxed`: the loading box shows while the read is out.
    void initData(bool boxed);
    void updateView(const std::shared_ptr<HomeInfoReturnMessage>& reply);
    void clearAll();

private:
    std::shared_ptr<HomeViewCtrl> strong() { return std::static_pointer_cast<HomeViewCtrl>(shared_from_this()); }
    void initUI();
    void buildInfoPanel();
    void buildOneKeyPanel();
    void addAlertDetailInfoView();
    void resetAlertBtnImageByShowTag(bool alerts);
    void resetAlertClewViewState(bool open);
    // Opens or closes the alert rows under the bar.
    void showAlertRows(bool open);
    // Sends the command the flag of its kind chooses; the button and flag
    // follow its success.
    void oneKey(OneKeyCommand::Kind kind);
    void oneKeyAnswered(const OneKeyCommand& command, const OneKeyCommand::Outcome& outcome);
    // What the command's outcome tells the parent.
    static NSString oneKeyMessage(const OneKeyCommand& command, const OneKeyCommand::Outcome& outcome);
    // The day's blocked items of a kind, pushed in a list; nothing when there are none.
    void showAlertList(long kind, const Replied<AnalysisReturnMessage>& reply);
    void setButton(UIButton* button, const char* titleKey, bool green);

    std::shared_ptr<LoadingBoxView> loading;
    std::shared_ptr<UIImageView> alertBar_;
    // The alert rows are open: kept off the page, so a page built again
    // after a memory warning opens them as they were.
    bool alertsOpen_ = false;
    // Every load takes a ticket; a reply is applied only when no later load,
    // command or device change came since, so a late reply for an earlier
    // device never fills the page.
    ReplyGate loads_;
    // The device button was tapped: the page slides away showing what it
    // showed and is cleared once it is off screen.
    bool clearWhenGone_ = false;
    // A one-key command on its way holds a second tap of its button; an
    // alert list asked for holds the rows, as one list is pushed at a time.
    SendHold commanding_;
    SendHold listing_;

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void EquipSelectCtrl_DeviceSelecttCallBack(EquipSelectController* chooser, const id& nothing) override;
    void reflasehBtnCallBack(const id& sender);
    void changeBtnCallBack(const id& sender);
    void topAlertClewBtnCallBack(const id& sender);
    void topAlertClewDetailBtnCallBack(const id& sender);
    void onekeyLockScreenCallBack(const id& sender);
    void oneKeyCloseNetCallBack(const id& sender);
};

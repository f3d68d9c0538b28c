#pragma once
// The home page of a supervised phone: its state and today's alerts in the
// top line, the restrict mode, the location map, and the one-key screen lock
// and network cut.

#include "app/EquipSelectController.h"
#include "app/OneKeyCommand.h"
#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/uikit/UIScrollView.h"
#include "protocol/HomeInfo.h"
#include "ui/DetailTextView.h"
#include "ui/LoadingBoxView.h"

class PhoneHomeViewCtrl : public UIViewController, public EquipSelectCtrlDelegate, public CAAnimationDelegate {
public:
    static constexpr NSInteger kAlertImageTag = 210001, kAlertButtonTag = 211012, kAlertDetailTag = 210002,
                               kDetailRowTag = 210009, kOneKeyPanelTag = 210007, kNetButtonTag = 211010,
                               kLockButtonTag = 211011, kRestrictPanelTag = 212002, kRestrictButtonTag = 212011,
                               kLocationPanelTag = 212003, kLocationButtonTag = 212010;
    // How far the panels move down while the alert detail shows.
    static constexpr CGFloat kDetailHeight = 125;
    // The detail rows start just below the 40-point alert line (which ends
    // at 63) rather than over its lower half, so that both stay readable.
    static constexpr CGFloat kDetailTop = 66;

    static std::shared_ptr<PhoneHomeViewCtrl> init();

    bool isShowAlertDetailInfo() const { return mIsShowAlertDetailInfo; }
    void setIsShowAlertDetailInfo(bool show) { mIsShowAlertDetailInfo = show; }
    UIScrollView* scrollView() const { return mRootScrollView.get(); }
    DetailTextView* alertLine() const { return mTopAlertClewLabel.get(); }
    UIButton* netButton() const { return oneKeyCloseNet.get(); }
    UIButton* lockButton() const { return oneKeyLockScreen.get(); }
    UIButton* restrictButton() const;
    UILabel* detailValue(int row) const;
    bool isCut() const { return mIsCut; }
    bool isLock() const { return mIsLock; }
    bool switchOn() const { return isSwitchOn; }
    LoadingBoxView* loadingBox() const { return loading.get(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;
    // Reads the page; `boxed`: the loading box shows while the read is out.
    void initData(bool boxed);
    void updateView(const std::shared_ptr<HomeInfoReturnMessage>& reply);
    void showInfo(const Replied<MessageInfo>& reply);
    void clearAll();
    void resetAlertBtnImageByShowTag(bool show);
    void resetAlertClewViewState(bool shown);

private:
    std::shared_ptr<PhoneHomeViewCtrl> strong() { return std::static_pointer_cast<PhoneHomeViewCtrl>(shared_from_this()); }
    void initUI();
    void addTopAlertView();
    void addAlertDetailInfoView();
    void addRestrictModuleView();
    void addLocationModuleView();
    void addOneKeyOptionView();
    void sendSwitchSet(bool unlimited);
    // The shared steps of the one-key buttons: the refusals, the command
    // chosen by the state, and the outcome told and refreshed.
    void oneKey(OneKeyCommand::Kind kind);
    void oneKeyAnswered(const OneKeyCommand& command, const OneKeyCommand::Outcome& outcome);
    void showAlertList(NSInteger kind, const Replied<AnalysisReturnMessage>& reply);
    void setNetState(bool cut);
    void setLockState(bool locked);
    void setRestrictState(bool on);
    void showNavigationTitle();
    void showAlertDetail(bool open);

    std::shared_ptr<UIScrollView> mRootScrollView;
    bool mIsShowAlertDetailInfo = false;
    // The alert detail the user opened: kept off the view, so a page built
    // again after a memory warning shows it open once the alerts are read.
    bool alertsOpen_ = false;
    std::shared_ptr<LoadingBoxView> loading;
    // The page's reads: a read overtaken by a newer one, a command or another
    // device never puts back the state it read.
    ReplyGate loads_;
    // The device button was tapped: the page slides away showing what it
    // showed and is cleared once it is off screen.
    bool clearWhenGone_ = false;
    // A one-key command on its way holds a second tap of its button; an
    // alert list asked for holds the rows, as one list is pushed at a time.
    SendHold commanding_;
    SendHold listing_;
    std::shared_ptr<DetailTextView> mTopAlertClewLabel;
    std::shared_ptr<UILabel> mTopAlertDetailClewFirst, mTopAlertDetailClewSecond, mTopAlertDetailClewThird;
    std::shared_ptr<UIButton> oneKeyCloseNet, oneKeyLockScreen;
    bool mIsCut = false;
    bool mIsLock = false;
    bool isSwitchOn = false;
    std::shared_ptr<UILabel> lblOneKeyCloseNetInfo, lblOneKeyLockScrInfo, lblRestrictModuleInfo;

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void reflasehBtnCallBack(const id& sender);
    void changeBtnCallBack(const id& sender);
    void EquipSelectCtrl_DeviceSelecttCallBack(EquipSelectController* chooser, const id& nothing) override;
    void switchChanged();
    void onekeyLockScreenCallBack(const id& sender);
    void oneKeyCloseNetCallBack(const id& sender);
    void topAlertClewBtnCallBack(const id& sender);
    // A detail row: today's blocked items of its kind (0 harmful sites, 1
    // forbidden sites, 2 forbidden programs) in a list pushed on the stack;
    // nothing when there are none.
    void topAlertClewDetailBtnCallBack(const id& sender);
    void toLocation();
};

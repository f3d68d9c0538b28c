#pragma once
// The protect mode of the supervised device: what its time configuration
// does in forbidden time, cut the network, lock the screen, or both.

#include "exchange/SendHold.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/ProtectSetting.h"
#include "ui/LoadingBoxView.h"

class ProtectSettingViewController : public UIViewController {
public:
    // Outlets of the interface file.
    std::shared_ptr<UILabel> lblProtectMode, lblCutNet, lblLockScreen, lblInfoTitle, lblInfoline1, lblInfoline2,
        lblInfoline3, lblInfoTips;
    std::shared_ptr<UIButton> btnSave;
    std::shared_ptr<UISwitch> netStop, screenHold;

    bool isNetStop = false;
    bool isScreenHold = false;

    // The mode as CmdType: (cut ? 1 : 0) + (lock ? 2 : 0) - 1.
    static int cmdTypeFor(bool cut, bool lock) { return (cut ? 1 : 0) + (lock ? 2 : 0) - 1; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void updateView(const Replied<ProtectSettingReturnMessage>& reply);

private:
    std::shared_ptr<ProtectSettingViewController> strong()
    {
        return std::static_pointer_cast<ProtectSettingViewController>(shared_from_this());
    }
    void reload();

    std::shared_ptr<LoadingBoxView> loading;
    SendHold saving_;  // the save button's

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<ProtectSettingViewController>;  // its interface file wires them
    void netSettings(const id& sender) { isNetStop = !isNetStop; }
    void screenSettings(const id& sender) { isScreenHold = !isScreenHold; }
    void saveSettings(const id& sender);
    void goBack();
};

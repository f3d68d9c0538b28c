#pragma once
// How often, in minutes, the supervised phone synchronises with the service
// ("SyncTime"): read when the screen loads, saved with its button.

#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/UserSetting.h"
#include "ui/LoadingBoxView.h"

class UserSettingController : public UIViewController {
public:
    // Outlets of the interface file.
    std::shared_ptr<UITextField> textTime;
    std::shared_ptr<UILabel> labMinute, labUpdate;
    std::shared_ptr<UIButton> btnSave;

    LoadingBoxView* loadingBox() const { return loading.get(); }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void reload();
    void updateView(const std::shared_ptr<UserSettingReturnMessage>& reply);

private:
    std::shared_ptr<UserSettingController> strong()
    {
        return std::static_pointer_cast<UserSettingController>(shared_from_this());
    }
    void reSaveSetting(const NSString& minutes);

    std::shared_ptr<LoadingBoxView> loading;
    ReplyGate reads_;  // a save made while the interval is read makes the read stale
    // What the field held when the screen was last left: a view released
    // meanwhile is built again with it, and the interval read then leaves it.
    NSString typed_;
    SendHold saving_;  // the save button's

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<UserSettingController>;  // its interface file wires them
    void saveSetting(const id& sender);
    void goBack();
    void backgroundTap(const id& sender);
};

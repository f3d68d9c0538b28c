#pragma once
// The device chooser: hosts the device list, binds a further device by its
// number, refreshes the list, switches it into edit mode and logs out.

#include <memory>

#include "app/EquipListViewController.h"
#include "exchange/SendHold.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIViewController.h"

class EquipSelectController;

class EquipSelectCtrlDelegate {
public:
    virtual ~EquipSelectCtrlDelegate() = default;

protected:
    // A device tapped in the chooser: the chooser's step.
    friend class EquipSelectController;
    // A device was chosen (the second argument is always nil).
    virtual void EquipSelectCtrl_DeviceSelecttCallBack(EquipSelectController* chooser, const id& nothing) {}
};

class EquipSelectController : public UIViewController,
                              public EquipListDelegate,
                              public UITextFieldDelegate,
                              public UIAlertViewDelegate {
public:
    ~EquipSelectController() override;

    // Outlets of its class's interface file.
    std::shared_ptr<UIBarButtonItem> btnLogout;
    std::shared_ptr<UILabel> lblAdd, lblInfoTitle, lblInfoLine0, lblInfoLine1, lblInfoLine2, lblInfoLine3;
    std::shared_ptr<UITextField> equiBID;
    std::shared_ptr<UINavigationItem> mTmpBar;
    std::shared_ptr<UINavigationBar> bar;
    std::shared_ptr<UIScrollView> scrollView;
    std::shared_ptr<UIButton> btnAdd, btnEdit, btnSwitchAccount;  // send addEquip:, editDeviceList:, goBack

    std::weak_ptr<EquipSelectCtrlDelegate> delegate;
    EquipListViewController* gameView() const { return gameView_.get(); }
    bool mEditTag() const { return mEditTag_; }

    // Observes "PopToRootView" from here on.
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void reload(const id& sender);
    void loadData();
    void showOrHiddenRightBarItem(bool show);
    void sendAddEquip(const NSString& number);
    static constexpr NSInteger kLoginViewTag = 100001;

private:
    void setRightButton(const NSString& titleKey);
    std::shared_ptr<EquipListViewController> gameView_;
    std::shared_ptr<UIViewController> login_;  // keeps the laid-over login screen's controller
    bool mEditTag_ = false;
    SendHold adding_;  // the device number sent to be added

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<EquipSelectController>;  // its interface file wires them
    void edit(const id& sender);
    void editDeviceList(const id& sender);
    void addEquip(const id& sender);
    void logout(const id& sender);
    void popToRootViewCtrl();
    // The interface file's action that lays a fresh login screen over the
    // chooser (its view tagged kLoginViewTag), curling up.
    void goBack();
    void alertView_clickedButtonAtIndex(UIAlertView* alert, NSInteger index) override;
    void EquipListViewController_callBackInfo(EquipListViewController* list, bool hasRows) override;
    std::optional<bool> textField_shouldChangeCharactersInRange_replacementString(UITextField* tf, NSRange range,
                                                                                  const NSString& string) override;
};

// A device row with its user ID and nickname labels; kept for the interface
// files that name it, the device list draws its own rows.
class EquipViewCell : public UITableViewCell {
public:
    std::shared_ptr<UILabel> userId;
    std::shared_ptr<UILabel> nick;
};

#pragma once

#include <array>
// The password change of the logged-in parent: the old password is checked
// against the one kept since login, the new one typed twice, then sent to the
// service; the kept password follows the change.

#include "app/ScreenParts.h"
#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "ui/LoadingBoxView.h"

class UserPassWordEditController : public UIViewController, public UITextFieldDelegate {
public:
    // Outlets of the interface file.
    std::shared_ptr<UILabel> lblPassOld, lblPassNew1, lblPassNew2;
    std::shared_ptr<UIButton> btnOk;
    std::shared_ptr<UITextField> passwordOld, passwordNew1, passwordNew2;

    LoadingBoxView* loading() const { return loading_.get(); }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    // A brief HUD with the text.
    void showInfo(const NSString& text);

    // The message the change ends with, worked out on the worker: the old
    // password is checked against the kept one before anything is sent.
    // `taken` when the service took the new password.
    struct Change {
        NSString message;
        bool taken = false;
    };
    static Change commitPassword(const NSString& oldPassword, const NSString& newPassword);

private:
    std::shared_ptr<LoadingBoxView> loading_;
    // What the three fields held when the screen was last left: a view
    // released meanwhile is built again with it.
    std::array<NSString, 3> typed_;
    std::array<UITextField*, 3> fields() const { return {passwordOld.get(), passwordNew1.get(), passwordNew2.get()}; }
    // The changes sent: the kept password follows the newest alone, so a
    // slow reply to an older change never puts back a password the service
    // no longer has.
    ReplyGate changes_;
    SendHold sending_;  // the commit button's
    KeyboardShift keyboardShift_;

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<UserPassWordEditController>;  // its interface file wires them
    void goBack();
    // Checks the three fields, then sends the change on a worker.
    void commitEditPassword();
    void textFieldDidBeginEditing(UITextField* tf) override;
    std::optional<bool> textFieldShouldReturn(UITextField* tf) override;
    std::optional<bool> textField_shouldChangeCharactersInRange_replacementString(UITextField* tf, NSRange range,
                                                                                  const NSString& string) override;
};

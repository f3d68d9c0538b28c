#pragma once
// Sign-up and password reset by mobile number with an SMS verification code
// that the screen draws itself; the mode follows the title it was opened with.

#include <memory>

#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/MessageInfo.h"
#include "protocol/UserInfo.h"

class RegistViewController : public UIViewController, public UITextFieldDelegate {
public:
    static constexpr NSInteger kNumberTag = 20001, kPasswordTag = 20002, kRepeatTag = 20003, kCodeTag = 20004;

    NSString strTitle_;
    NSString strUsrNumber;

    // Outlets of the interface file.
    std::shared_ptr<UITextField> username, password, password1, randomNumber, phone;
    std::shared_ptr<UILabel> viewTitle, lblUserName, lblPassword, lblRepass, lblValidateCode;
    std::shared_ptr<UIButton> btnGetValidateCode, btnCancel, btnOk;
    std::shared_ptr<UIScrollView> scrollview;

    bool resetMode() const;
    bool signUpMode() const;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    // The code request's answer told, and the code it sent kept.
    void endCodeRequest(const Replied<MessageInfo>& reply, int code);
    // After the sign-up or the reset: "isLogin" NO, and the login back after the delay.
    void backToLogin(NSTimeInterval delay);
    void reset();
    // Non-zero bytes of the text's two-byte form.
    static int stringLength(const NSString& text);

    // A new code from 100000 to 999999.
    static int drawCode();

private:
    UITextField* lastTextField_ = nullptr;
    SendHold sending_;     // the OK button's
    SendHold askingCode_;  // the code button's, per number
    // The OK button's replies and the code's: Cancel makes those on their way stale.
    ReplyGate replies_;
    ReplyGate codeReplies_;
    // The return to the login after a sign-up or reset, while it is pending.
    std::shared_ptr<NSTimer> backToLogin_;

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<RegistViewController>;  // its interface file wires them
    void sendRandomNumber(const id& sender);
    void regist(const id& sender);
    void goBack(const id& sender);
    void textFiledValueChanged(const id& sender);
    void nextTextField(const id& sender);
    void backgroundTap(const id& sender);
    void textFieldDidBeginEditing(UITextField* tf) override;
    std::optional<bool> textFieldShouldReturn(UITextField* tf) override;
    std::optional<bool> textField_shouldChangeCharactersInRange_replacementString(UITextField* tf, NSRange range,
                                                                                  const NSString& string) override;
};

#pragma once
// The forgotten-password screen: asks the service to send the account's
// password for the user name typed on the login screen.

#include <memory>

#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/UserInfo.h"

class FindPassViewController : public UIViewController {
public:
    std::shared_ptr<UITextField> name;  // an outlet the screen does not use
    std::shared_ptr<UIButton> btnRequest, btnBack;
    std::shared_ptr<UILabel> lblExplain;

    void setPhone(const NSString& phone) { mPhone_ = phone; }
    const NSString& phone() const { return mPhone_; }
    void viewWillDisappear(bool animated) override;

private:
    void showOutcome(const Replied<UserInfoReturnMessage>& reply);
    NSString mPhone_;
    SendHold sending_;  // the request button's
    ReplyGate replies_;  // leaving makes the reply on its way stale

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<FindPassViewController>;  // its interface file wires them
    void forgotPassword(const id& sender);
    void goBack(const id& sender);
};

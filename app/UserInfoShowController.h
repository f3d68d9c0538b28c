#pragma once
// The account information as the service returns it: account, phone number,
// e-mail, QQ number, the package and the package's end date. From here the
// parent opens the booked package page and the password change.

#include "exchange/ReplyGate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/UserInfo.h"
#include "ui/LoadingBoxView.h"

class UserInfoShowController : public UIViewController {
public:
    // Outlets of the interface file.
    std::shared_ptr<UILabel> userName, userIphone, userEmail, userQQ, userPack, userPackLeft;
    std::shared_ptr<UILabel> lblUserName, lblUserIphone, lblUserEmail, lblUserPack, lblUserPackLeft, lblInfoTitle, lblInfoline1;
    std::shared_ptr<UIButton> btnTaocan;

    LoadingBoxView* loading() const { return loading_.get(); }
    // Whether a fetch is on its way.
    bool fetching() const { return gate_.busy(); }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    // Fills the labels from the reply.
    void updateView(const std::shared_ptr<UserInfoReturnMessage>& reply);
    // The end date, "yyyy-MM-dd" in the local zone, of a package with that
    // many days left: the last day is today + days - 1.
    static NSString dateSinceNow(const NSString& days);
    // Shows the loading box again and fetches the details again.
    void reload(const id& sender);

private:
    void reload();

    std::shared_ptr<LoadingBoxView> loading_;
    ReplyGate gate_;  // a reload makes the reply of an earlier one stale

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<UserInfoShowController>;  // its interface file wires them
    void showServiceSenior(const id& sender);
    void editPassWord(const id& sender);
    void goBack();
};

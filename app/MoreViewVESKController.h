#pragma once
// The "more" tab: a menu opening the account information, the about screen,
// the invitation of friends and the protect mode, each pushed afresh on the
// tab's navigation stack with the custom tab bar hidden.

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIViewController.h"

class MoreViewVESKController : public UIViewController {
public:
    // Outlets of the interface file.
    std::shared_ptr<UILabel> lblName, lblAboutUs, lblInvite, lblProtectSetting;

    void viewDidLoad() override;

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<MoreViewVESKController>;  // its interface file wires them
    void showUserInfo();
    void showAboutUs();
    void sendToFriends();
    void protectSetting();
};

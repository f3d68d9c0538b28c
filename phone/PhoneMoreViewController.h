#pragma once
// The phone tab set's "more" menu: account, about, invitations, protect
// mode, family numbers, disclaimer and sync interval, each row pushing a
// fresh screen; and the disclaimer it opens.

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewController.h"

class PhoneMoreViewController : public UIViewController {
public:
    // Outlets of the interface file: the rows' captions.
    std::shared_ptr<UILabel> lblName, lblAboutUs, lblInvite, lblProtectSetting, lblRelatives, lblDisclaimer,
        lblSysTimeSetting;

    void viewDidLoad() override;

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<PhoneMoreViewController>;  // its interface file wires them
    void showUserInfo(const id& sender);
    void protectSetting(const id& sender);
    void sendToFriends(const id& sender);
    void telephoneToRelatives(const id& sender);
    void systemSetting(const id& sender);
    void showAboutUs(const id& sender);
    void showNotice(const id& sender);
};

class DisclaimerViewController : public UIViewController {
public:
    // The service's address and hotline as the disclaimer shows them.
    static const char* const kWebAddress;
    static const char* const kHotline;

    // Outlets of the interface file.
    std::shared_ptr<UITextView> disclaimer;
    std::shared_ptr<UILabel> webName, webDesc, teleName, teleDesc, notice;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void initUI();

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void goBack();
};

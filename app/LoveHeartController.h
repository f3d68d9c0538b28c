#pragma once
// The care tab of the start tab set: a menu opening the screen captures of a
// day, the black lists, the relatives' position map and the two service
// package pages.

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIViewController.h"

class LoveHeartController : public UIViewController {
public:
    // Outlets of the interface file.
    std::shared_ptr<UILabel> lblImgBrowser, lblBlacklist, lblRelativesPos, lblFree, lblBooked;

    void viewDidLoad() override;

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<LoveHeartController>;  // its interface file wires them
    void showCapPicture();
    void showBlackList();
    void showServiceSon();
    void showServiceFree();
    void showServiceSenior();
};

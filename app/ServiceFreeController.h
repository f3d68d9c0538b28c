#pragma once
// The free service page: what the free service offers, as its interface file
// shows it. It only goes back.

#include "platform/uikit/UIViewController.h"

class ServiceFreeController : public UIViewController {
public:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void goBack();
};

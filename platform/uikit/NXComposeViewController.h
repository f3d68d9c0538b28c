#pragma once
// MessageUI, headless: composers record what the application gave them and
// stay on screen until the user ends them, which tests do through
// NXUITestDriver::finishComposer (sent, cancelled or failed) or through the
// composer's own Cancel and Send buttons. Every composer
// derives from NXComposeViewController, which keeps the one composer on screen
// and turns the user's ending into the composer's own result and delegate call.

#include <memory>

#include "platform/uikit/UINavigationController.h"

// How the user ended a composer.
enum NXComposeOutcome : NSInteger { NXComposeCancelled = 0, NXComposeSent = 1, NXComposeFailed = 2 };

class NXComposeViewController : public UINavigationController {
public:
    // The composer presented and not yet gone, or nullptr.
    static std::shared_ptr<NXComposeViewController> visibleComposer();

    // The user ends the composer: the subclass tells its delegate, which is
    // expected to dismiss it. A composer is ended once; later calls do nothing.
    void finishWithOutcome(NXComposeOutcome outcome);
    bool isFinished() const { return finished_; }

    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    // Maps the outcome to the composer's result and calls its delegate.
    virtual void deliverOutcome(NXComposeOutcome outcome) = 0;

private:
    bool finished_ = false;
};

/*
 * Holds the process-wide flag for whether mail can be sent, and turns the way a mail composer
 * ended into a result for its delegate.
 */
#include "platform/uikit/MFMailComposeViewController.h"

#include <atomic>

namespace {
std::atomic<bool> gCanSendMail{true};
}  // namespace

const NSString MFMailComposeErrorDomain = "MFMailComposeErrorDomain";

bool MFMailComposeViewController::canSendMail() { return gCanSendMail; }
void MFMailComposeViewController::setCanSendMail(bool can) { gCanSendMail = can; }

void MFMailComposeViewController::deliverOutcome(NXComposeOutcome outcome)
{
    // Cancelled stands unless the outcome is sent or failed; error stays null except for a
    // failure.
    MFMailComposeResult result = MFMailComposeResultCancelled;
    std::shared_ptr<NSError> error;
    if (outcome == NXComposeSent) result = MFMailComposeResultSent;
    if (outcome == NXComposeFailed) {
        result = MFMailComposeResultFailed;
        error = NSError::errorWithDomain(MFMailComposeErrorDomain, MFMailComposeErrorCodeSendFailed, {});
    }
    // Locking keeps the delegate alive during the call; if it is already gone, nobody is told.
    if (auto d = mailComposeDelegate.lock()) d->mailComposeController_didFinishWithResult_error(this, result, error);
}

/*
 * Declares a composer that records a mail's subject, recipients, body and attachments, and hands
 * them back unchanged through its getters. The application fills it in and sets a delegate before
 * presenting it. When the user ends it, the base class calls deliverOutcome once, which reports
 * the result to the delegate.
 */
#pragma once
// The mail composer.

#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/NSException.h"
#include "platform/uikit/NXComposeViewController.h"

enum MFMailComposeResult : NSInteger {
    MFMailComposeResultCancelled = 0,
    MFMailComposeResultSaved = 1,
    MFMailComposeResultSent = 2,
    MFMailComposeResultFailed = 3,
};

extern const NSString MFMailComposeErrorDomain;
enum MFMailComposeErrorCode : NSInteger { MFMailComposeErrorCodeSaveFailed = 0, MFMailComposeErrorCodeSendFailed = 1 };

class MFMailComposeViewController;

// The callback is protected with the composer as a friend, so outside code cannot call it on a
// delegate. Its empty default body lets a delegate leave it out.
class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;

protected:
    // Cancel or Send tapped: the composer's step.
    friend class MFMailComposeViewController;
    // The error is set for the failed result only.
    virtual void mailComposeController_didFinishWithResult_error(MFMailComposeViewController* controller,
                                                                 MFMailComposeResult result,
                                                                 const std::shared_ptr<NSError>& error) {}
};

class MFMailComposeViewController : public NXComposeViewController {
public:
    struct Attachment {
        NSData data;
        NSString mimeType;
        NSString fileName;
    };

    // The base's init template is named in full because this init hides it inside the class.
    static std::shared_ptr<MFMailComposeViewController> init() { return UIViewController::init<MFMailComposeViewController>(); }
    // Whether the device has a mail account (YES unless a test says otherwise).
    static bool canSendMail();
    // The setting is shared by the whole process, so a test that turns it off affects later ones
    // until it is set back.
    static void setCanSendMail(bool can);

    // Weak, so a delegate that owns the composer does not form a cycle with it.
    std::weak_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate;

    void setSubject(const NSString& subject) { subject_ = subject; }
    // Each recipient setter replaces its whole list; nothing is merged or checked for duplicates.
    void setToRecipients(std::vector<NSString> r) { toRecipients_ = std::move(r); }
    void setCcRecipients(std::vector<NSString> r) { ccRecipients_ = std::move(r); }
    void setBccRecipients(std::vector<NSString> r) { bccRecipients_ = std::move(r); }
    void setMessageBody(const NSString& body, bool isHTML)
    {
        messageBody_ = body;
        isHTML_ = isHTML;
    }
    // Appends in call order, so adding the same file twice records two attachments.
    void addAttachmentData(const NSData& data, const NSString& mimeType, const NSString& fileName)
    {
        attachments_.push_back({data, mimeType, fileName});
    }

    // What the composer was given.
    const NSString& subject() const { return subject_; }
    const std::vector<NSString>& toRecipients() const { return toRecipients_; }
    const std::vector<NSString>& ccRecipients() const { return ccRecipients_; }
    const std::vector<NSString>& bccRecipients() const { return bccRecipients_; }
    const NSString& messageBody() const { return messageBody_; }
    bool isHTML() const { return isHTML_; }
    const std::vector<Attachment>& attachments() const { return attachments_; }

protected:
    void deliverOutcome(NXComposeOutcome outcome) override;

private:
    NSString subject_, messageBody_;
    bool isHTML_ = false;
    std::vector<NSString> toRecipients_, ccRecipients_, bccRecipients_;
    std::vector<Attachment> attachments_;
};

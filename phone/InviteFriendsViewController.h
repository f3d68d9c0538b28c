#pragma once
// Inviting friends to the service by SMS: the invitations sent, page by page
// in two segments (all, succeeded), with an invite panel offering a contact
// from the address book or a number typed on a second screen. An invitation
// is recorded on the service once its SMS has gone.

#include <atomic>

#include "exchange/Exchange.h"
#include "exchange/ListPaging.h"
#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/uikit/AddressBook.h"
#include "platform/uikit/MFMessageComposeViewController.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/Invite.h"
#include "ui/LoadingBoxView.h"
#include "ui/MoreRowCell.h"
#include "ui/VerticalPopupPanel.h"

class InviteFriendsViewController : public UIViewController,
                                    public MFMessageComposeViewControllerDelegate,
                                    public UITableViewDelegate,
                                    public UITableViewDataSource,
                                    public ABPeoplePickerNavigationControllerDelegate,
                                    public UITextFieldDelegate {
public:
    static constexpr NSInteger kNumberTag = 90001, kNameTag = 90002, kDateTag = 90003;

    // Outlets of the interface file.
    std::shared_ptr<UILabel> lblPhone, lblName, lblTime, lblCount;
    std::shared_ptr<UIButton> btnAdd, btnByInput, btnByTelephone;
    std::shared_ptr<UISegmentedControl> seg;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<VerticalPopupPanel> _verPanel;

    // The rows: invitations, and at the end possibly the placeholder (nil)
    // standing for the next page.
    std::vector<std::shared_ptr<InviteMessage>> tableData;
    int currentPage = 1;
    int pageNum = 10;
    int currentSeg = 0;
    NSString phoneSelected, friendSelected;

    LoadingBoxView* loadingBox() const { return loading.get(); }
    // Whether a list request is on its way.
    bool fetching() const { return lists_.busy(); }
    bool hasPlaceholder() const { return !tableData.empty() && !tableData.back(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Asks for `currentPage` of the segment; `boxed`: the loading box shows
    // while it is out.
    void reload(const NSString& segment, bool boxed);
    void updateView(const std::shared_ptr<InviteReturnMessage>& reply, int page);
    void sendSMS();
    // An invitation recorded: the list is read again from its first page.
    void refresh(const Replied<MessageInfo>& reply);

    NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger) override
    {
        return static_cast<NSInteger>(tableData.size());
    }
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath) override { return 30.0; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip) override;

private:
    std::shared_ptr<InviteFriendsViewController> strong()
    {
        return std::static_pointer_cast<InviteFriendsViewController>(shared_from_this());
    }
    // Asks for the page after the current one, unless a list request is
    // still on its way (the placeholder is drawn again on every scroll past
    // it) or a page that did not come waits for its back-off; with
    // checkLast, not past the last page.
    void nextPage(bool checkLast);
    // Asks for the page of the segment; `currentPage` becomes it when it came.
    void load(const NSString& segment, int page, bool boxed);
    NSString segmentText() const { return currentSeg == 1 ? "1" : "0"; }
    // The record of the SMS to the contact's number: reserved when the
    // contact is chosen, sent once its composer has sent the SMS, else cancelled.
    Exchange<InviteFriendsViewController> invitationRecord();

    std::shared_ptr<LoadingBoxView> loading;
    std::shared_ptr<MoreRowCell> moreCell_;  // the "next page" row, made with the view
    // The view has loaded and its box shows for the first list asked.
    bool boxFirstList_ = false;
    // The invitations' total: the latest list reply's, never fewer than those listed.
    long long total_ = 0;
    ReplyGate lists_;   // the list asked last is the one shown
    // Whether the user opened the invite panel: kept off the view, so a list
    // built again after a memory warning shows the panel as it was left.
    bool panelOpen_ = false;
    PageCursor pages_;  // when a page that did not come is asked again
    SendHold inviting_;  // the contact's composer, then the record of its SMS

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<InviteFriendsViewController>;  // its interface file wires them
    void callBackSegmentValueChange(const id& sender);
    void inviteBtnClick(const id& sender);
    void addByTelephone();
    void addByInput();
    void peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController* picker) override;
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(ABPeoplePickerNavigationController* picker,
                                                                             const ABRecordRef& person) override;
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
        ABPeoplePickerNavigationController*, const ABRecordRef&, ABPropertyID, int) override
    {
        return false;
    }
    void messageComposeViewController_didFinishWithResult(MFMessageComposeViewController* controller,
                                                          MessageComposeResult result) override;
    void goBack();
    void tableView_didSelectRowAtIndexPath(UITableView* tv, NSIndexPath ip) override;
};

class InviteFriendByManualController : public UIViewController,
                                       public MFMessageComposeViewControllerDelegate,
                                       public UITextFieldDelegate {
public:
    // Outlets of the interface file.
    std::shared_ptr<UITextField> textNumber;
    std::shared_ptr<UILabel> labNumber;
    std::shared_ptr<UIButton> btn;

    NSString phoneSelected;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    void sendSMS();
    void showInfo(const NSString& text);

private:
    // The record of the SMS the add button sends: reserved at the tap, sent
    // once its composer has sent the SMS, else cancelled.
    Exchange<InviteFriendByManualController> invitationRecord();

    std::shared_ptr<LoadingBoxView> loading;
    SendHold sending_;  // the add button's: its composer, then the record of the SMS sent, one at a time

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<InviteFriendByManualController>;  // its interface file wires them
    void add(const id& sender);
    void messageComposeViewController_didFinishWithResult(MFMessageComposeViewController* controller,
                                                          MessageComposeResult result) override;
    void backgroundTap(const id& sender);
    void goBack();
    // A return (the desktop's key: the number pad has none) puts the keyboard
    // away, as a tap beside the field does.
    std::optional<bool> textFieldShouldReturn(UITextField* tf) override;
};

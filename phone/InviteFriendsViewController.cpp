#include "phone/InviteFriendsViewController.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "app/Ulvo.h"
#include "exchange/Exchange.h"
#include "phone/PhoneParts.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UISegmentedControl.h"
#include "protocol/Constant.h"

namespace {

// The count line.
NSString countText(long long total) { return textAroundCount("inviteviewctrl_totalfriend", total, "inviteviewctrl_one"); }

std::shared_ptr<UILabel> heading(CGRect frame)
{
    auto label = UILabel::initWithFrame(frame);
    label->font = UIFont::boldSystemFontOfSize(14);
    label->textColor = UIColor::whiteColor();
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

std::shared_ptr<UILabel> cellLabel(NSInteger tag, CGRect frame)
{
    auto label = heading(frame);
    label->setTag(tag);
    label->font = UIFont::boldSystemFontOfSize(13);
    return label;
}

}  // namespace

// The list's interface file: the segments and the invite button on top, the
// column headings, the list, the count line, and the invite panel with its
// two ways of inviting.
template <>
const bool UINibFile<InviteFriendsViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(InviteFriendsViewController)), [](NSObject* owner) {
    auto* screen = dynamic_cast<InviteFriendsViewController*>(owner);
    auto self = std::static_pointer_cast<NSObject>(owner->shared_from_this());
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(UIColor::colorWithRed(0.1, 0.12, 0.16, 1));
    screen->seg = UISegmentedControl::initWithItems({NSString(""), NSString("")});
    screen->seg->setFrame(CGRectMake(10, 10, 190, 32));
    screen->seg->setSelectedSegmentIndex(0);
    screen->seg->addTarget(self, NX_SEL(InviteFriendsViewController, callBackSegmentValueChange), UIControlEventValueChanged);
    screen->btnAdd = veskButton(CGRectMake(210, 10, 100, 32));
    screen->btnAdd->addTarget(self, NX_SEL(InviteFriendsViewController, inviteBtnClick), UIControlEventTouchUpInside);
    screen->lblPhone = heading(CGRectMake(2, 50, 116, 24));
    screen->lblName = heading(CGRectMake(120, 50, 120, 24));
    screen->lblTime = heading(CGRectMake(242, 50, 76, 24));
    screen->lblTime->textAlignment = UITextAlignmentRight;
    screen->table = UITableView::initWithFrame(CGRectMake(0, 76, 320, 270), UITableViewStylePlain);
    screen->table->setBackgroundColor(UIColor::clearColor());
    screen->table->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(owner->shared_from_this()));
    screen->table->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(owner->shared_from_this()));
    screen->lblCount = heading(CGRectMake(10, 350, 300, 24));
    screen->_verPanel = VerticalPopupPanel::initWithCoder(CGRectMake(160, 44, 150, 90));
    screen->btnByTelephone = veskButton(CGRectMake(10, 8, 130, 34));
    screen->btnByTelephone->addTarget(self, NX_SEL0(InviteFriendsViewController, addByTelephone), UIControlEventTouchUpInside);
    screen->btnByInput = veskButton(CGRectMake(10, 48, 130, 34));
    screen->btnByInput->addTarget(self, NX_SEL0(InviteFriendsViewController, addByInput), UIControlEventTouchUpInside);
    screen->_verPanel->addSubview(screen->btnByTelephone);
    screen->_verPanel->addSubview(screen->btnByInput);
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{screen->seg, screen->btnAdd, screen->lblPhone, screen->lblName,
                                                              screen->lblTime, screen->table, screen->lblCount,
                                                              screen->_verPanel})
        view->addSubview(v);
    return std::vector<id>{view};
}), true);

// The typed number's interface file: caption, field and button; a tap beside
// the field ends editing.
template <>
const bool UINibFile<InviteFriendByManualController>::registered = (UINib::registerNib(NSStringFromClass(typeid(InviteFriendByManualController)), [](NSObject* owner) {
    auto* screen = dynamic_cast<InviteFriendByManualController*>(owner);
    auto self = std::static_pointer_cast<NSObject>(owner->shared_from_this());
    auto view = UIView::initWithFrame<UIControl>(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(UIColor::colorWithRed(0.1, 0.12, 0.16, 1));
    view->addTarget(self, NX_SEL(InviteFriendByManualController, backgroundTap), UIControlEventTouchDown);
    screen->labNumber = heading(CGRectMake(20, 30, 280, 24));
    screen->textNumber = UITextField::initWithFrame(CGRectMake(20, 62, 280, 32));
    screen->textNumber->borderStyle = UITextBorderStyleRoundedRect;
    screen->textNumber->setBackgroundColor(UIColor::whiteColor());
    // The number is digits alone: the number pad, which takes nothing else,
    // typed or pasted.
    screen->textNumber->keyboardType = UIKeyboardTypeNumberPad;
    screen->textNumber->delegate = std::dynamic_pointer_cast<UITextFieldDelegate>(owner->shared_from_this());
    screen->btn = veskButton(CGRectMake(85, 120, 150, 36));
    screen->btn->addTarget(self, NX_SEL(InviteFriendByManualController, add), UIControlEventTouchUpInside);
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{screen->labNumber, screen->textNumber, screen->btn})
        view->addSubview(v);
    return std::vector<id>{view};
}), true);

namespace {

// The invitation SMS to the number, with the screen as the composer's delegate.
std::shared_ptr<MFMessageComposeViewController> invitation(const NSString& number,
                                                           const std::shared_ptr<MFMessageComposeViewControllerDelegate>& delegate)
{
    auto composer = MFMessageComposeViewController::init();
    composer->setBody(L("app_sharetofriends").stringByAppendingString(
        NSString::stringWithFormat("sf=%@~%@", Constant::userName(), number)));
    composer->setRecipients({number});
    composer->navigationBar()->tintColor = UIColor::blackColor();
    composer->setMessageComposeDelegate(delegate);
    return composer;
}

// Records the invitation through the receiver's exchange, which says what
// the reply tells; the reply (or why none came) goes to the step, when one
// is given, on the main thread while the receiver lives.
template <class Exchanging, class Step = exchangesteps::NoStep>
void uploadRecord(Exchanging exchange, const NSString& number, const NSString& name, Step step = {})
{
    exchange.send([number, name] { return Invite::init()->ADShareFriend(number, name); }, std::move(step));
}

// The composer's ending as both screens show it; true when the SMS went.
bool composerSent(UIViewController* screen, MessageComposeResult result)
{
    screen->dismissModalViewControllerAnimated(true);
    if (result == MessageComposeResultCancelled) flash(screen->view().get(), L("inviteviewctrl_sendcancel"));
    if (result == MessageComposeResultFailed) flash(screen->view().get(), L("inviteviewctrl_sendfail"));
    return result == MessageComposeResultSent;
}

}  // namespace

void InviteFriendsViewController::viewDidLoad()
{
    setTitle(L("inviteviewctrl_invitefriend"));
    lblPhone->setText(L("inviteviewctrl_number"));
    lblName->setText(L("inviteviewctrl_name"));
    lblTime->setText(L("familyviewctrl_time"));
    btnAdd->setTitle(L("inviteviewctrl_invitefriends"), UIControlStateNormal);
    btnByInput->setTitle(L("inviteviewctrl_input"), UIControlStateNormal);
    btnByTelephone->setTitle(L("inviteviewctrl_telephone"), UIControlStateNormal);
    seg->setTitle(L("inviteviewctrl_invited"), 0);
    seg->setTitle(L("inviteviewctrl_invitedsuccess"), 1);
    lblCount->setText(countText(0));
    currentPage = 1;
    currentSeg = 0;
    pageNum = 10;
    tableData.clear();
    loading = LoadingBoxView::initWithTitle(L("inviteviewctrl_loading"));
    view()->addSubview(loading);
    loading->setCenter(CGPointMake(view()->bounds().size.width / 2, 250));
    boxFirstList_ = true;
    moreCell_ = MoreRowCell::initWithText(L("app_more"), 60);
    moreCell_->selectionStyle = UITableViewCellSelectionStyleNone;
    navigationItem()->setLeftBarButtonItem(veskBarItem(L("inviteviewctrl_back"), std::static_pointer_cast<NSObject>(strong()),
                                                        NX_SEL0(InviteFriendsViewController, goBack)));
    _verPanel->setBackgroundColor(UIColor::blackColor());
    if (panelOpen_) _verPanel->popup();
}

void InviteFriendsViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Every appearance starts again from the first page: asking the current
    // page again would stack it onto the rows shown.
    currentPage = 1;
    reload(segmentText(), std::exchange(boxFirstList_, false));
}

void InviteFriendsViewController::reload(const NSString& segment, bool boxed) { load(segment, currentPage, boxed); }

void InviteFriendsViewController::load(const NSString& segment, int page, bool boxed)
{
    // A list asked later (another segment, the first page again) makes this one stale.
    if (page == 1) pages_.pulled();
    Exchange exchange(strong());
    if (boxed) exchange.waiting(&InviteFriendsViewController::loading);
    // A later page is the "next page" row's: its spinner turns while the page is out.
    if (page > 1) exchange.waiting([](InviteFriendsViewController& screen) { return screen.moreCell_->spinner(); });
    exchange
        .through(&InviteFriendsViewController::lists_)
        .closing([](InviteFriendsViewController&) { Ulvo::setNetworkActivityIndicatorVisible(false); })
        .retrying([](InviteFriendsViewController& screen) -> PageCursor& { return screen.pages_; },
                  [](InviteFriendsViewController& screen) { screen.table->reloadData(); })
        .send([segment, page, size = pageNum] { return Invite::init()->RQShareFriend(segment, page, size); },
              [page](InviteFriendsViewController& screen, const Replied<InviteReturnMessage>& reply) {
                  if (reply) {
                      screen.pages_.arrived();
                      screen.currentPage = page;
                      screen.updateView(reply.value(), page);
                  } else if (screen.hasPlaceholder()) {
                      // The page is asked again after a while, or on the next pull.
                      screen.pages_.failed();
                  }
              });
}

void InviteFriendsViewController::updateView(const std::shared_ptr<InviteReturnMessage>& reply, int page)
{
    if (page == 1)
        tableData.clear();
    else if (hasPlaceholder())  // only the placeholder goes, never an invitation
        tableData.pop_back();
    std::vector<std::shared_ptr<InviteMessage>> rows;
    for (const auto& row : reply->list())
        if (row) rows.push_back(row);
    // An invitation sent since the last page shifts the service's pages on:
    // one a later page brings again is listed once.
    appendUnlisted(tableData, rows, [](const auto& a, const auto& b) {
        return a && b && a->fID() == b->fID() && a->addTime() == b->addTime();
    });
    // The total counts invitations: never fewer than those listed, which a
    // total left out, no number or below zero would show.
    total_ = std::max(static_cast<long long>(tableData.size()), reply->totalRecord().longLongValue());
    lblCount->setText(countText(total_));
    // A full page may have more after it.
    if (!rows.empty() && static_cast<int>(reply->list().size()) >= pageNum) tableData.push_back(nullptr);
    table->reloadData();
}

void InviteFriendsViewController::nextPage(bool checkLast)
{
    if (lists_.busy() || !pages_.mayAsk()) return;
    const long long lastPage = total_ / pageNum + 1;
    if (checkLast && currentPage > lastPage) {
        flash(view().get(), L("inviteviewctrl_nomoredata"));
        return;
    }
    // The page counter moves when the page has come.
    load(segmentText(), currentPage + 1, true);
}

std::shared_ptr<UITableViewCell> InviteFriendsViewController::tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip)
{
    const size_t row = static_cast<size_t>(ip.row);
    if (row + 1 == tableData.size() && hasPlaceholder()) {
        // One "next page" row serves every page.
        nextPage(true);
        return moreCell_;
    }
    auto cell = tv->dequeueReusableCellWithIdentifier("infoCell");
    if (!cell) {
        cell = UITableViewCell::initWithStyle(UITableViewCellStyleSubtitle, "infoCell");
        cell->contentView()->addSubview(cellLabel(kNumberTag, CGRectMake(2, 0, 116, 30)));
        cell->contentView()->addSubview(cellLabel(kNameTag, CGRectMake(120, 0, 120, 30)));
        auto date = cellLabel(kDateTag, CGRectMake(242, 0, tv->bounds().size.width - 244, 30));
        date->textAlignment = UITextAlignmentRight;
        cell->contentView()->addSubview(date);
    }
    cell->selectionStyle = UITableViewCellSelectionStyleNone;
    const auto& invitation = tableData.at(row);
    static_cast<UILabel*>(cell->viewWithTag(kNumberTag))->setText(invitation->fID());
    static_cast<UILabel*>(cell->viewWithTag(kNameTag))->setText(invitation->fName());
    static_cast<UILabel*>(cell->viewWithTag(kDateTag))->setText(dayOf(invitation->addTime()));
    return cell;
}

void InviteFriendsViewController::tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath ip)
{
    if (static_cast<size_t>(ip.row) + 1 == tableData.size() && hasPlaceholder()) nextPage(false);
}

void InviteFriendsViewController::callBackSegmentValueChange(const id&)
{
    currentSeg = seg->selectedSegmentIndex() == 1 ? 1 : 0;
    currentPage = 1;
    reload(segmentText(), true);
}

void InviteFriendsViewController::inviteBtnClick(const id&)
{
    panelOpen_ = !panelOpen_;
    if (panelOpen_)
        _verPanel->popup();
    else
        _verPanel->hide();
}

void InviteFriendsViewController::addByTelephone()
{
    if (!MFMessageComposeViewController::canSendText()) {
        flash(view().get(), L("inviteviewctrl_cannotsendsms"));
        return;
    }
    auto picker = ABPeoplePickerNavigationController::init();
    picker->setPeoplePickerDelegate(std::static_pointer_cast<InviteFriendsViewController>(strong()));
    picker->displayedProperties = {kABPersonPhoneProperty};
    picker->modalTransitionStyle = 0;
    if (auto* nav = navigationController()) nav->presentModalViewController(picker, true);
}

void InviteFriendsViewController::peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController*)
{
    // The navigation controller presented the picker.
    if (auto* nav = navigationController()) nav->dismissModalViewControllerAnimated(true);
}

bool InviteFriendsViewController::peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
    ABPeoplePickerNavigationController*, const ABRecordRef& person)
{
    // The contact's last number, without its hyphens.
    phoneSelected = "";
    const ABMultiValueRef phones = ABRecordCopyMultiValue(person, kABPersonPhoneProperty);
    for (long i = 0; i < ABMultiValueGetCount(phones); ++i) {
        const NSString number = ABMultiValueCopyValueAtIndex(phones, i);
        phoneSelected = number.isNil() || number.length() == 0 ? number : number.stringByReplacingOccurrencesOfString("-", "");
    }
    std::string name;
    for (ABPropertyID part : {kABPersonLastNameProperty, kABPersonMiddleNameProperty, kABPersonFirstNameProperty}) {
        const NSString text = ABRecordCopyValue(person, part);
        if (!text.isNil()) name += text.str();
    }
    friendSelected = name;
    NX_LOG("phoneSelected %@", phoneSelected);
    NX_LOG("friendSelected %@", friendSelected);
    if (auto* nav = navigationController()) nav->dismissModalViewControllerAnimated(false);
    // One composer for the number, one record for its SMS.
    if (!invitationRecord().reserve()) return false;
    // The composer slides in at once, in place of the picker gone without a
    // slide: until it is in, touches reach nothing, so the second click of a
    // double click on the contact chooses nothing in the list under it.
    sendSMS();
    return false;
}

void InviteFriendsViewController::addByInput()
{
    NSNotificationCenter::defaultCenter()->postNotificationName("hideCustomTabBar", nullptr);
    auto manual = UIViewController::init<InviteFriendByManualController>();
    manual->setHidesBottomBarWhenPushed(true);
    if (auto* nav = navigationController()) nav->pushViewController(manual, true);
}

void InviteFriendsViewController::sendSMS()
{
    presentModalViewController(invitation(phoneSelected, strong()), true);
}

void InviteFriendsViewController::messageComposeViewController_didFinishWithResult(MFMessageComposeViewController*,
                                                                                   MessageComposeResult result)
{
    if (!composerSent(this, result)) {
        invitationRecord().cancel();
        return;
    }
    auto record = invitationRecord().reserved().saying([](InviteFriendsViewController&, const Replied<MessageInfo>& reply) {
        return commandSucceeded(reply) ? NSString() : failureText(reply, "serviceBackMessage_failed");
    });
    uploadRecord(record, phoneSelected, friendSelected, std::mem_fn(&InviteFriendsViewController::refresh));
    loading->setTitle(L("inviteviewctrl_loading"));
}

Exchange<InviteFriendsViewController> InviteFriendsViewController::invitationRecord()
{
    return Exchange(strong()).holding<&InviteFriendsViewController::inviting_>({phoneSelected});
}

void InviteFriendsViewController::refresh(const Replied<MessageInfo>& reply)
{
    if (!commandSucceeded(reply)) return;
    currentPage = 1;
    reload(segmentText(), true);
}

void InviteFriendsViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    bringTabBarBackWhenLeft(this);
}

void InviteFriendsViewController::goBack()
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void InviteFriendByManualController::viewDidLoad()
{
    navigationItem()->title = L("inviteByManual_add");
    labNumber->setText(L("inviteByManual_inputlab"));
    btn->setTitle(L("inviteByManual_OK"), UIControlStateNormal);
    textNumber->placeholder = L("inviteByManual_inputtext");
    loading = LoadingBoxView::initWithTitle(L("inviteByManual_loading"));
    navigationItem()->setLeftBarButtonItem(
        veskBarItem(L("inviteByManual_back"), std::static_pointer_cast<NSObject>(shared_from_this()),
                     NX_SEL0(InviteFriendByManualController, goBack)));
}

void InviteFriendByManualController::viewDidUnload()
{
    phoneSelected = NSString();
    UIViewController::viewDidUnload();
}

void InviteFriendByManualController::add(const id&)
{
    if (!MFMessageComposeViewController::canSendText()) {
        showInfo(L("inviteviewctrl_cannotsendsms"));
        return;
    }
    const NSString typed = textNumber->text().isNil() ? NSString("") : textNumber->text();
    if (typed.stringByReplacingOccurrencesOfString(" ", "").length() != 11) {
        showInfo(L("inviteByManual_warn"));
        return;
    }
    // One composer for the taps before it shows, one record for its SMS.
    if (!invitationRecord().reserve()) return;
    phoneSelected = typed;
    Exchange(std::static_pointer_cast<InviteFriendByManualController>(shared_from_this()))
        .soon([](InviteFriendByManualController& screen) { screen.sendSMS(); });
}

void InviteFriendByManualController::sendSMS()
{
    presentModalViewController(
        invitation(phoneSelected, std::static_pointer_cast<InviteFriendByManualController>(shared_from_this())), true);
}

void InviteFriendByManualController::messageComposeViewController_didFinishWithResult(MFMessageComposeViewController*,
                                                                                      MessageComposeResult result)
{
    if (!composerSent(this, result)) {
        invitationRecord().cancel();
        return;
    }
    auto record = invitationRecord().reserved().saying([](InviteFriendByManualController&, const Replied<MessageInfo>& reply) {
        return resultText(reply, commandSucceeded(reply));
    });
    uploadRecord(record, phoneSelected, NSString(""));
    loading->setTitle(L("inviteByManual_loading"));
}

Exchange<InviteFriendByManualController> InviteFriendByManualController::invitationRecord()
{
    return Exchange(std::static_pointer_cast<InviteFriendByManualController>(shared_from_this()))
        .holding<&InviteFriendByManualController::sending_>({});
}

void InviteFriendByManualController::showInfo(const NSString& text) { flash(view().get(), text); }

void InviteFriendByManualController::backgroundTap(const id&) { textNumber->resignFirstResponder(); }

std::optional<bool> InviteFriendByManualController::textFieldShouldReturn(UITextField* tf)
{
    tf->resignFirstResponder();
    return true;
}

void InviteFriendByManualController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    bringTabBarBackWhenLeft(this);
}

void InviteFriendByManualController::goBack()
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

NX_SCREEN_FACTS(InviteFriendsViewController, {
    .stops = {"invitations", "invite-contacts", "invite-composer"},
    .sends = {sentBy<InviteFriendsViewController>({"ADSHF", "RQSHF"})},
    .sendingControls = {sendingControl<InviteFriendsViewController>("invitation from contacts", "ADSHF", "inviting_"),
                        sendingControl<InviteFriendsViewController>("contact picked again", "ADSHF", "inviting_")},
    .roundTrips = {{"invitations", "ADSHF", "`InviteTest.APickedContactIsInvitedRecordedAndListedOnPageOneWithNoRowLost`"}},
    .keeps = "the page chosen (all, succeeded) and the pages loaded",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab,
    .menuEntry = MenuEntry::MoreInvitation
});

NX_SCREEN_FACTS(InviteFriendByManualController, {
    .stops = {"invite-panel"},
    .reached = "its by-number button",
    .sends = {sentBy<InviteFriendByManualController>({"ADSHF"})},
    .sendingControls = {sendingControl<InviteFriendByManualController>("invitation by number", "ADSHF", "sending_")},
    .keeps = "the number typed",
    .leftBy = "Back, or an invitation sent",
    .noSignalStop = ScreenFacts::kOverATab
});

/*
 * Shows the devices fetched from the service as a table, and turns a tap into a stored choice and
 * a long press or delete control into a signed update. Rows come in through downList, which
 * replaces list_ and redraws; cells, selection and dialogs then read them through itemAt. A long
 * press records longPressIndex_, which the sheet's buttons and the dialog's answer use later.
 * Renames, new numbers and removals share sendUpdate, and a success ends in reload, so the table
 * shows the service's answer and not a local edit. viewDidLoad has to run before a long press,
 * because it builds the sheet.
 */
#include "app/EquipListViewController.h"

#include <algorithm>

#include "app/AppText.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "app/Ulvo.h"
#include "exchange/Exchange.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarStyle.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImage.h"
#include "protocol/Constant.h"
#include "ui/UIImageCategories.h"

namespace {

// A row's line follows the width of the row's content, which the table
// narrows in edit mode for its delete control: a line as wide as the whole
// row would run past the row's rounded end.
std::shared_ptr<UILabel> rowLabel(NSInteger tag)
{
    // The frame stays empty until placeLines sets it. The tag is the only handle kept on the
    // label: placeLines and the cell code find it again with viewWithTag.
    auto l = UILabel::initWithFrame(CGRectZero);
    l->setTag(tag);
    l->setBackgroundColor(UIColor::clearColor());
    l->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return l;
}

// The row's two lines from x 5, or 40 in edit mode (clear of the delete
// control), each ending 5 points short of the row's content.
void placeLines(UITableViewCell& cell, bool editing)
{
    UIView* content = cell.contentView();
    // With a content width of 220 the lines are 210 wide normally and 175 in edit mode. The lower
    // bound of 0 keeps a content view narrower than the margins from giving a negative width.
    const CGFloat x = editing ? 40 : 5, width = std::max<CGFloat>(0, content->bounds().size.width - x - 5);
    content->viewWithTag(EquipListViewController::kLine1Tag)->setFrame(CGRectMake(x, 0, width, editing ? 20 : 21));
    content->viewWithTag(EquipListViewController::kLine2Tag)->setFrame(CGRectMake(x, 21, width, 20));
}

// The picture is scaled to the button's own 258 by 37, so a change of the frame needs the same
// change in the scaled size. The action is called on the target without the button as an argument
// when it was made with NX_SEL0.
std::shared_ptr<UIButton> sheetButton(CGFloat y, const NSString& title, const id& target, SEL action)
{
    auto b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setFrame(CGRectMake(36, y, 258, 37));
    b->setBackgroundImage(scaleToSize(UIImage::imageNamed("addequip_vesk.png"), CGSizeMake(258, 37)), UIControlStateNormal);
    b->setTitle(title, UIControlStateNormal);
    b->setTitle(title, UIControlStateHighlighted);
    b->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    b->setTitleColor(UIColor::blueColor(), UIControlStateHighlighted);
    b->addTarget(target, std::move(action), UIControlEventTouchUpInside);
    return b;
}

}  // namespace

// Gives null for an index outside the list. Callers rely on this for longPressIndex_, which is -1
// when no row was hit and may point past the end once a refetch has returned fewer rows.
std::shared_ptr<EquipTempVO> EquipListViewController::itemAt(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < list_.size() ? list_[index] : nullptr;
}

void EquipListViewController::viewDidLoad()
{
    currentPage_ = 1;
    pageSize_ = 20;
    isEditing_ = false;
    // The sheet is made once here and refilled by each long press, which uses sheet_ without a
    // null check.
    buildSheet();
    view()->setBackgroundColor(UIColor::clearColor());
    tableView()->separatorStyle = UITableViewCellSeparatorStyleNone;
    list_.clear();
    downList();
}

void EquipListViewController::buildSheet()
{
    sheet_ = ZarpeActionSheet::initWithHeight(284, localized("equiplist_editdevice"));
    sheet_->toolBar()->tintColor = UIColor::blackColor();
    sheet_->toolBar()->barStyle = UIBarStyleBlack;
    sheet_->view()->setBackgroundColor(UIColor::blackColor());
    sheet_->setTag(kSheetTag);
}

// The table is redrawn while list_ is empty, so the row count and the cells agree until the reply
// arrives. When the fetch then fails or brings no rows, the table stays empty.
void EquipListViewController::reload()
{
    list_.clear();
    tableView()->reloadData();
    currentPage_ = 1;
    downList();
}

void EquipListViewController::downList()
{
    // The rows change on the main thread, where the table reads them.
    Exchange(strong())
        .through(&EquipListViewController::fetches_)
        .send([] { return EquipList::init()->RQEquipList(); },
              [](EquipListViewController& screen, const Replied<EquipVO>& reply) {
                  // A failed or empty reply leaves list_ as it is. Both callers of downList clear
                  // the list first, so in that case it normally stays empty.
                  if (reply && !reply->list().empty()) screen.list_ = reply->list();
                  // The table is redrawn before the delegate is told, and the delegate is told
                  // after a failure too. The chooser sizes its scroll area from list() in that
                  // call, so list_ must already hold its new rows.
                  screen.updateView();
                  if (auto d = screen.delegate.lock()) d->EquipListViewController_callBackInfo(&screen, !screen.list_.empty());
              });
}

void EquipListViewController::updateView() { tableView()->reloadData(); }

NSInteger EquipListViewController::tableView_numberOfRowsInSection(UITableView* tv, NSInteger section)
{
    return static_cast<NSInteger>(list_.size());
}

std::shared_ptr<UITableViewCell> EquipListViewController::tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip)
{
    // The row number is part of the identifier, so a cell made for row 3 is reused for row 3 only.
    const NSString identifier = NSString::stringWithFormat("GameViewCell%d", static_cast<int>(ip.row));
    auto cell = tv->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = UITableViewCell::initWithStyle(UITableViewCellStyleDefault, identifier);
        cell->setFrame(CGRectMake(0, 0, 220, 41));
        // The recognizer, the background and the two labels are added only when a cell is made.
        // Adding them outside this branch would stack another set on each reuse.
        cell->addGestureRecognizer(UIGestureRecognizer::initWithTarget<UILongPressGestureRecognizer>(
            shared_from_this(), NX_SEL(EquipListViewController, longPress)));
        auto background = UIImageView::initWithImage(UIImage::imageNamed("addequip_vesk.png"));
        cell->setBackgroundView(background);
        // The two lines are made once per cell and refilled at every display.
        cell->contentView()->addSubview(rowLabel(kLine1Tag));
        auto line2 = rowLabel(kLine2Tag);
        line2->font = UIFont::systemFontOfSize(12);
        cell->contentView()->addSubview(line2);
    }
    cell->selectionStyle = UITableViewCellSelectionStyleNone;
    auto item = itemAt(static_cast<int>(ip.row));
    auto* line1 = static_cast<UILabel*>(cell->contentView()->viewWithTag(kLine1Tag));
    auto* line2 = static_cast<UILabel*>(cell->contentView()->viewWithTag(kLine2Tag));
    // Both lines are hidden or shown before the early return, because a reused cell may still
    // carry the text of a device that has left the list.
    line1->setHidden(!item);
    line2->setHidden(!item);
    if (!item) return cell;

    // The lines are placed at every display, not just at creation: setTableViewEdit moves only the
    // rows that have a cell at that moment, and the others get their layout here.
    placeLines(*cell, isEditing_);
    const NSString nick = item->typeNick();
    // The service's nick may be nil, empty or the literal text "(null)"; each of these counts as
    // no nick. A nick "Tom" gives "Tom-" followed by the online or offline text, and without a
    // nick that text stands alone.
    const bool hasNick = !nick.isNil() && nick.length() > 0 && nick != "(null)";
    const bool online = item->isOnline() == "1";
    line1->setText(NSString::stringWithFormat("%@%@", hasNick ? NSString::stringWithFormat("%@-", nick) : NSString(""),
                                              localized(online ? "equiplist_deviceonline" : "equiplist_deviceoffline")));
    // A device whose kind the service left out shows none, never "(null)".
    NSString second = item->typeName().isNil() ? NSString("") : NSString::stringWithFormat("(%@)", item->typeName());
    // The kind of account is appended to the bracketed name, so "123" under "School" reads
    // "(123)-" and the school text. A manager type other than these two adds nothing.
    if (item->managerType() == "School")
        second = NSString::stringWithFormat("%@-%@", second, localized("equiplist_shooluser"));
    else if (item->managerType() == "Home")
        second = NSString::stringWithFormat("%@-%@", second, localized("equiplist_homeuser"));
    line2->setText(second);
    const auto color = online ? UIColor::greenColor() : UIColor::whiteColor();
    line1->textColor = color;
    line2->textColor = color;
    NX_LOG("managerType: %@", item->managerType());
    return cell;
}

// Announces that a device was chosen. The values in the defaults must be stored before this runs.
// The chooser observes "PopToRootView", the last of the three, and answers it by popping its
// navigation stack and telling its own delegate.
void EquipListViewController::postChosen() const
{
    auto center = NSNotificationCenter::defaultCenter();
    center->postNotificationName("reloadTabs", nullptr);
    center->postNotificationName("GotoMainProject", nullptr);
    center->postNotificationName("PopToRootView", nullptr);
}

void EquipListViewController::tableView_didSelectRowAtIndexPath(UITableView* tv, NSIndexPath ip)
{
    if (auto item = itemAt(static_cast<int>(ip.row))) {
        // One change: a kill never leaves one device's ID under another's user
        // ID. The tab set shows without waiting for the disk.
        auto defaults = NSUserDefaults::standardUserDefaults();
        // The choice is stored before the package checks below, so the answer to the package alert
        // has only to post the notifications. The name goes under "DeviceId" and the same field is
        // what the rest of this class uses as the device's number.
        defaults->performChangesWrittenBehind([&] {
            defaults->setValue(item->typeName(), "DeviceId");
            defaults->setValue(item->typeNick(), "NickName");
            defaults->setValue(item->equipType(), "DeviceType");
            defaults->setValue(item->managerType(), "ManagerType");
            Constant::setUserID(item->userID());
        });
        NX_LOG("%@", item->taoCan());
        // School devices skip the package checks altogether. For the others a package state other
        // than "A" ends here with an alert, and no notification is posted.
        if (item->managerType() != "School") {
            if (item->taoCan() != "A") {
                Constant_alert(NSString::stringWithFormat(" %@%@", item->typeName(), localized("equiplist_reachdate")), nullptr);
                return;
            }
            const NSString days = Constant::taocanDays();
            // The days arrive as text. Text that doesn't start with a number has the intValue 0
            // and would pass the test for 10 or less, so the monthly payment text is excluded by
            // name. For example, "7" can bring up the reminder, while "11" goes straight on to
            // postChosen.
            if (days.intValue() <= 10 && !days.isEqualToString(localized("equiplist_monthpay")) && Constant::isShowTaocanAlert()) {
                auto alert = UIAlertView::initWithTitle(
                    localized("equiplist_alertinfo"),
                    textAroundCount("equiplist_daysleft", days, "equiplist_day"),
                    std::dynamic_pointer_cast<UIAlertViewDelegate>(shared_from_this()), localized("equiplist_alertknow"),
                    {localized("equiplist_alertnever")});
                alert->setTag(kPackageAlertTag);
                alert->show();
                // The switch waits for the reminder's answer: alertView_clickedButtonAtIndex calls
                // postChosen for either button.
                return;
            }
        }
    }
    postChosen();
}

void EquipListViewController::longPress(const id& recognizer)
{
    auto* press = dynamic_cast<UIGestureRecognizer*>(recognizer.get());
    // A long press recognizer calls its action again as the finger moves and lifts. Only the first
    // call may act, or the sheet would be refilled and shown again for the same press.
    if (!press || press->state() != UIGestureRecognizerStateBegan) return;
    auto* cell = dynamic_cast<UITableViewCell*>(press->view());
    const auto ip = cell ? tableView()->indexPathForCell(cell) : std::nullopt;
    // A press that maps to no row stores -1. The sheet still opens, but itemAt then gives null, so
    // neither a removal nor a dialog's OK sends anything.
    longPressIndex_ = ip ? static_cast<int>(ip->row) : -1;
    NX_LOG("Long-pressed cell at row %d", longPressIndex_);
    // The subviews are copied first, because removing them changes the list being walked. What
    // goes is the content of the previous long press, whose device line named another row perhaps.
    const auto old = sheet_->view()->subviews();
    for (const auto& v : old) v->removeFromSuperview();
    // The row's user ID signs the request the sheet leads to, when one is
    // sent; the stored one stays that of the chosen device.
    auto self = shared_from_this();
    sheet_->view()->addSubview(sheetButton(10, localized("equiplist_editnick"), self, NX_SEL0(EquipListViewController, showEditNick)));
    sheet_->view()->addSubview(sheetButton(60, localized("equiplist_deletdevice"), self, NX_SEL0(EquipListViewController, deletOneEquip)));
    auto info = whiteLabel(CGRectMake(5, 110, 258, 21), 12);
    info->numberOfLines = 0;
    auto item = itemAt(longPressIndex_);
    info->setText(NSString::stringWithFormat("%@%@", localized("equiplist_selectdevice"), item ? item->typeName() : NSString()));
    sheet_->view()->addSubview(info);
    sheet_->showInView(view()->superview());
}

// Opens the one-field dialog used for both a nick and a number. The tag decides what
// alertView_clickedButtonAtIndex does with the text, so it must be kRenameTag or kNumberTag. The
// field is kept in equiNickName_, which each call replaces and the answer reads.
void EquipListViewController::showDialog(NSInteger tag, const NSString& caption, const NSString& text)
{
    auto alert = UIAlertView::initWithTitle(NSString(""), NSString("\n\n"),
                                            std::dynamic_pointer_cast<UIAlertViewDelegate>(shared_from_this()),
                                            localized("equiplist_alertok"), {localized("equiplist_alertcancel")});
    alert->setTag(tag);
    // Taken before the caption and the field are added, so moveButtonsTo gets only the views the
    // alert made itself. Taken later, it would hand over the field and caption as well.
    const auto buttons = alert->subviews();
    auto label = whiteLabel(CGRectMake(20, 25, 60, 30), 15);
    label->setText(caption);
    equiNickName_ = UITextField::initWithFrame(CGRectMake(80, 25, 180, 30));
    equiNickName_->borderStyle = UITextBorderStyleBezel;
    equiNickName_->setBackgroundColor(UIColor::whiteColor());
    equiNickName_->delegate = std::dynamic_pointer_cast<UITextFieldDelegate>(shared_from_this());
    equiNickName_->setText(text);
    moveButtonsTo(buttons, 100);
    alert->addSubview(label);
    alert->addSubview(equiNickName_);
    alert->show();
    alert->setTransform(CGAffineTransformMakeTranslation(0, -60));
}

// The sheet slides away, as after any answer to it: a double click on one of
// its buttons reaches neither the list under it nor the dialog that follows.
void EquipListViewController::showEditNick()
{
    sheet_->dismissWithClickedButtonIndex(0, true);
    auto item = itemAt(longPressIndex_);
    showDialog(kRenameTag, localized("equiplist_devicenick"), item ? item->typeNick() : NSString(""));
}

// Differs from the rename only in its tag and its starting text: the answer goes out as newIdBody
// through UDEquip.
void EquipListViewController::showEditDevice()
{
    sheet_->dismissWithClickedButtonIndex(0, true);
    auto item = itemAt(longPressIndex_);
    showDialog(kNumberTag, localized("equiplist_devicenumber"), item ? item->typeName() : NSString(""));
}

// Removes the pressed device without a further question, through the same path as the table's own
// delete control.
void EquipListViewController::deletOneEquip()
{
    sheet_->dismissWithClickedButtonIndex(0, true);
    deleteListItemByListIndex(longPressIndex_);
}

void EquipListViewController::sendUpdate(const std::shared_ptr<EquipTempVO>& item, SendHold::Request values,
                                         std::function<Replied<MessageInfo>(const EquipList&)> request,
                                         const NSString& successKey, const NSString& failureKey)
{
    // The user ID is copied out of the row because the worker runs later, when a refetch may have
    // replaced the list. Put first in the hold's values, it keeps the same nick given to two
    // devices from counting as one update, as {id, "nick", "Tom"} differs by its id.
    const NSString rowUserID = item->userID();
    values.insert(values.begin(), rowUserID);
    Exchange(strong())
        .holding<&EquipListViewController::updating_>(std::move(values))
        .closing([](EquipListViewController&) { Ulvo::setNetworkActivityIndicatorVisible(false); })
        .saying([successKey, failureKey](EquipListViewController&, const Replied<MessageInfo>& reply) {
            // A failure is always reported. A nil successKey returns nil text, which is how a
            // removal stays silent when it works.
            if (!commandSucceeded(reply)) return failureText(reply, failureKey);
            return successKey.isNil() ? NSString() : localized(successKey);
        }, ShownOver::Window)
        .send(
            [rowUserID, request] {
                auto list = EquipList::init();
                // The signing ID has to be set before the request is made. It belongs to this one
                // EquipList, so the stored user ID of the chosen device is left alone.
                list->setSigningUserID(rowUserID);
                return request(*list);
            },
            [](EquipListViewController& screen, const Replied<MessageInfo>& reply) {
                // After a failure the rows stay as they are, with no rollback needed, since
                // nothing was changed locally.
                if (commandSucceeded(reply)) screen.reload();
            });
}

// Handles the answers to this class's dialogs, told apart by tag. Index 0 is the title passed
// separately to initWithTitle, here the OK button, and index 1 is the first of the listed titles.
void EquipListViewController::alertView_clickedButtonAtIndex(UIAlertView* alert, NSInteger index)
{
    if (alert->tag() == kPackageAlertTag) {
        // Index 1 is the "never" button, and only it records the time. Both buttons then go on to
        // the chosen device's tab set.
        if (index == 1) Constant::setTaocanAlertLastShowTime(Constant::currentTime());
        if (!list_.empty()) postChosen();
        return;
    }
    if (index != 0) return;
    auto item = itemAt(longPressIndex_);
    if (!item) return;
    // Every space is dropped, inner ones too, before the length is checked and the text is sent:
    // "my tab" becomes "mytab".
    const NSString typed = equiNickName_->text().stringByReplacingOccurrencesOfString(" ", "");
    if (alert->tag() == kRenameTag) {
        if (stringLengthCount(typed) > kNickLimit) {
            flash(keyWindow(), localized("equiplist_devicenickNametoolong"));
            return;
        }
        // Typed text goes through the writer, which escapes markup characters.
        const NSString body = EquipList::nickBody(item->typeName(), typed);
        sendUpdate(item, {"nick", typed}, [body](const EquipList& e) { return e.RQEditEquipNick(body); }, "serviceBackMessage_ok",
                   "serviceBackMessage_failed");
    } else if (alert->tag() == kNumberTag) {
        const NSString body = EquipList::newIdBody(item->typeName(), typed);
        sendUpdate(item, {"number", typed}, [body](const EquipList& e) { return e.UDEquip(body); }, "serviceBackMessage_ok",
                   "serviceBackMessage_failed");
    }
}

// Shared by the sheet and the table's delete control. The row isn't taken out here; it goes when
// sendUpdate succeeds and refetches, so a refused removal leaves it visible.
void EquipListViewController::deleteListItemByListIndex(int index)
{
    auto item = itemAt(index);
    if (!item) return;
    const NSString number = item->typeName();
    // The device whose number equals the signed-in user name can't be removed from its own
    // account's list.
    if (number.isEqualToString(Constant::userName())) {
        Constant_alert(localized("equiplist_shouldnotdeleteself"), nullptr);
        return;
    }
    sendUpdate(item, {"removal", number}, [number](const EquipList& e) { return e.RQDELdevice(number); }, NSString(),
               "equipListView_failed");
}

void EquipListViewController::tableView_commitEditingStyle_forRowAtIndexPath(UITableView* tv, UITableViewCellEditingStyle style,
                                                                             NSIndexPath ip)
{
    if (style == UITableViewCellEditingStyleDelete) deleteListItemByListIndex(static_cast<int>(ip.row));
}

void EquipListViewController::setTableViewEdit(bool editing)
{
    // Set before any cell is touched, because cells displayed from now on take their layout from
    // it.
    isEditing_ = editing;
    UITableView* tv = tableView();
    for (NSInteger row = 0; row < static_cast<NSInteger>(list_.size()); ++row) {
        auto cell = tv->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        // Rows out of sight have no cell and are skipped. The test comes before beginAnimations,
        // so a skipped row never leaves an animation block open.
        if (!cell) continue;
        UIView::beginAnimations(NSString(), nullptr);
        UIView::setAnimationDuration(0.3);
        UIView::setAnimationDelegate(shared_from_this());
        placeLines(*cell, editing);
        cell->contentView()->viewWithTag(kLine2Tag)->setNeedsDisplay();
        UIView::commitAnimations();
        NX_LOG("indexPath %d:", static_cast<int>(row));
    }
    // The table switches last, after the lines have their new frames. When it then narrows the
    // content, the labels' flexible width shrinks them along with it.
    tv->setEditing(editing, true);
}

int EquipListViewController::stringLengthCount(const NSString& text)
{
    if (text.isNil() || text.length() == 0) return 0;
    int nonZero = 0;
    // Each UTF-16 unit adds one for each of its two bytes that isn't zero, and the sum is halved,
    // rounding up. "abc" gives 3 and so 2; a character such as U+4E2D gives 2 and so 1. Against
    // kNickLimit, twenty ASCII letters count 10 and pass, and twenty-one count 11 and are refused.
    for (char16_t unit : text.utf16()) nonZero += ((unit & 0xff) != 0) + ((unit >> 8) != 0);
    return (nonZero + 1) / 2;
}

std::optional<bool> EquipListViewController::textField_shouldChangeCharactersInRange_replacementString(UITextField* tf,
                                                                                                       NSRange range,
                                                                                                       const NSString& string)
{
    return acceptsTyping(tf, range);
}

// The hold is named here as text, so renaming updating_ in the class calls for the same change in
// both entries.
NX_SCREEN_FACTS(EquipListViewController, {
    .stops = {"chooser"},
    .reached = "its list",
    .sends = {sentBy<EquipListViewController>({"RQManageUser", "UDManageUser", "DLManageUser", "UDEquip"})},
    .sendingControls = {sendingControl<EquipListViewController>("rename", "UDManageUser", "updating_"),
                        sendingControl<EquipListViewController>("device removal", "DLManageUser", "updating_")},
    .roundTrips = {{"device renamed, removed", "UDManageUser, DLManageUser",
                    "`DevicesTest.ARenamedAndARemovedDeviceStaySoAfterARefreshAndANewLogin`"},
                   {"a device's number", "UDEquip",
                    "`DevicesTest.ANewNumberGivenToADeviceIsListedAfterTheChangeAndAfterANewLogin` (the list's "
                    "`showEditDevice`: no control of the sheet opens it)"}},
    .keeps = "the devices listed and the row chosen",
    .notWarned = "it lies in the device chooser, which the login lays inside its own view",
    .leftBy = "with its chooser",
    .signalStops = {SignalStop::Chooser, SignalStop::Sheet}
});

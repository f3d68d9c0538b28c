#include "phone/FamilyViewController.h"

#include <functional>

#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "exchange/Exchange.h"
#include "phone/PhoneParts.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "ui/StringRegex.h"

namespace {

// A refused entry shows this long.
constexpr NSTimeInterval kRefusalShown = 0.5;

std::shared_ptr<UILabel> caption(CGRect frame)
{
    auto label = UILabel::initWithFrame(frame);
    label->font = UIFont::boldSystemFontOfSize(14);
    label->textColor = UIColor::whiteColor();
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

}  // namespace

// The interface file: the column captions, the list, the tip line and the
// add button.
template <>
const bool UINibFile<FamilyViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(FamilyViewController)), [](NSObject* owner) {
    auto* screen = dynamic_cast<FamilyViewController*>(owner);
    auto self = std::static_pointer_cast<NSObject>(owner->shared_from_this());
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(UIColor::colorWithRed(0.1, 0.12, 0.16, 1));
    screen->lblPhone = caption(CGRectMake(2, 10, 116, 24));
    screen->lblName = caption(CGRectMake(120, 10, 120, 24));
    screen->lblTime = caption(CGRectMake(242, 10, 76, 24));
    screen->lblTime->textAlignment = UITextAlignmentRight;
    screen->table = UITableView::initWithFrame(CGRectMake(0, 40, 320, 260), UITableViewStylePlain);
    screen->table->setBackgroundColor(UIColor::clearColor());
    screen->table->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(owner->shared_from_this()));
    screen->table->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(owner->shared_from_this()));
    screen->lblCount = caption(CGRectMake(10, 305, 300, 40));
    screen->lblCount->font = UIFont::systemFontOfSize(12);
    screen->lblCount->numberOfLines = 0;
    screen->btnAdd = veskButton(CGRectMake(85, 355, 150, 36));
    screen->btnAdd->addTarget(self, NX_SEL(FamilyViewController, addBtnClick), UIControlEventTouchUpInside);
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{screen->lblPhone, screen->lblName, screen->lblTime,
                                                              screen->table, screen->lblCount, screen->btnAdd})
        view->addSubview(v);
    return std::vector<id>{view};
}), true);

namespace {

std::shared_ptr<UILabel> cellLabel(NSInteger tag, CGRect frame)
{
    auto label = UILabel::initWithFrame(frame);
    label->setTag(tag);
    label->setBackgroundColor(UIColor::clearColor());
    label->font = UIFont::boldSystemFontOfSize(13);
    label->textColor = UIColor::whiteColor();
    return label;
}

std::shared_ptr<UILabel> alertCaption(CGRect frame, const char* key)
{
    auto label = whiteLabel(frame, 12);
    label->textAlignment = UITextAlignmentRight;
    label->setText(L(key));
    return label;
}

}  // namespace

void FamilyViewController::viewDidLoad()
{
    setTitle(L("pmoreviewctrl_relativescalls"));
    lblPhone->setText(L("familyviewctrl_phone"));
    lblName->setText(L("familyviewctrl_name"));
    lblTime->setText(L("familyviewctrl_time"));
    lblCount->setText(L("familyviewctrl_tips"));
    btnAdd->setTitle(L("familyviewctrl_addphone"), UIControlStateNormal);
    tableData.clear();
    reload();
    const id self = std::static_pointer_cast<NSObject>(strong());
    navigationItem()->setLeftBarButtonItem(veskBarItem(L("familyviewctrl_back"), self, NX_SEL0(FamilyViewController, goBack)));
    navigationItem()->setRightBarButtonItem(
        veskBarItem(L("familyviewctrl_refresh"), self, NX_SEL0(FamilyViewController, toReload)));
}

void FamilyViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    bringTabBarBackWhenLeft(this);
}

void FamilyViewController::goBack()
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void FamilyViewController::toReload() { reload(); }

void FamilyViewController::reload()
{
    const NSString body = Family::numbersBody();
    // A list read before a newer read or a change of the parent's is
    // dropped.
    Exchange(strong())
        .through(&FamilyViewController::reads_)
        .waiting(L("familyviewctrl_loading"))
        .send([body] { return Family::init()->RQFamilyPhone(body); },
              [](FamilyViewController& screen, const Replied<FamilyReturnMessage>& reply) {
                  if (reply) screen.updateView(reply.value());
              });
}

void FamilyViewController::updateView(const std::shared_ptr<FamilyReturnMessage>& reply)
{
    lblCount->setText(L("familyviewctrl_tips"));
    tableData.clear();
    for (const auto& row : reply->list())
        if (row && row->isDel() == NSString("0")) tableData.push_back(row);
    table->reloadData();
}

std::shared_ptr<UITableViewCell> FamilyViewController::tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip)
{
    auto cell = tv->dequeueReusableCellWithIdentifier("infoCell");
    if (!cell) {
        cell = UITableViewCell::initWithStyle(UITableViewCellStyleSubtitle, "infoCell");
        auto press = UIGestureRecognizer::initWithTarget<UILongPressGestureRecognizer>(
            std::static_pointer_cast<NSObject>(strong()), NX_SEL(FamilyViewController, cellLongPress));
        cell->addGestureRecognizer(press);
        const CGFloat width = tv->bounds().size.width;
        cell->contentView()->addSubview(cellLabel(kNumberTag, CGRectMake(2, 0, 116, 30)));
        cell->contentView()->addSubview(cellLabel(kNameTag, CGRectMake(120, 0, 120, 30)));
        auto date = cellLabel(kDateTag, CGRectMake(242, 0, width - 244, 30));
        date->textAlignment = UITextAlignmentRight;
        cell->contentView()->addSubview(date);
    }
    cell->selectionStyle = UITableViewCellSelectionStyleNone;
    const auto& row = tableData.at(static_cast<size_t>(ip.row));
    if (row->type() != NSString("0")) {
        auto school = UIView::initWithFrame(CGRectMake(0, 0, tv->bounds().size.width, 30));
        school->setBackgroundColor(UIColor::blueColor());
        cell->setBackgroundView(school);
        school->setFrame(CGRectMake(0, 0, tv->bounds().size.width, 30));  // the row's height, not a new cell's
    } else {
        cell->setBackgroundView(nullptr);
    }
    static_cast<UILabel*>(cell->viewWithTag(kNumberTag))->setText(row->phoneNo());
    static_cast<UILabel*>(cell->viewWithTag(kNameTag))->setText(row->phoneName());
    const NSString day = dayOf(row->updateTime());
    NX_LOG("time:%@", day);
    static_cast<UILabel*>(cell->viewWithTag(kDateTag))->setText(day);
    return cell;
}

void FamilyViewController::addBtnClick(const id&)
{
    auto alert = UIAlertView::initWithTitle(L("familyviewctrl_addphone"), L("\n\n\n\n"),
                                            std::dynamic_pointer_cast<UIAlertViewDelegate>(strong()),
                                            L("familyviewctrl_ok"), {L("familyviewctrl_cancel")});
    alert->setTag(kAddAlertTag);
    const auto buttons = alert->subviews();
    alert->addSubview(alertCaption(CGRectMake(20, 45, 60, 30), "familyviewctrl_phonenumber"));
    alert->addSubview(alertCaption(CGRectMake(20, 80, 60, 30), "familyviewctrl_nametitle"));
    auto field = [this](CGRect frame, const char* placeholder) {
        auto f = UITextField::initWithFrame(frame);
        f->borderStyle = UITextBorderStyleRoundedRect;
        f->setBackgroundColor(UIColor::whiteColor());
        f->placeholder = L(placeholder);
        f->delegate = std::dynamic_pointer_cast<UITextFieldDelegate>(strong());
        return f;
    };
    phoneNo_ = field(CGRectMake(80, 45, 180, 30), "familyviewctrl_inputphone");
    // A family number is digits alone, with no sign or blank: the number pad.
    phoneNo_->keyboardType = UIKeyboardTypeNumberPad;
    phoneName_ = field(CGRectMake(80, 80, 180, 30), "familyviewctrl_inputname");
    alert->addSubview(phoneNo_);
    alert->addSubview(phoneName_);
    moveButtonsTo(buttons, 100);
    alert->show();
    alert->setTransform(CGAffineTransformMakeTranslation(0, -60));
}

std::optional<bool> FamilyViewController::textField_shouldChangeCharactersInRange_replacementString(
    UITextField* tf, NSRange range, const NSString& string)
{
    // Judged on the text before the change, as the other screens' fields are:
    // a character, an emoji or a paste is taken while the field is shorter
    // than the limit, so typing stops at it; a change that replaces or
    // deletes characters is always taken.
    return tf->text().length() < kFieldLimit || range.length != 0;
}

void FamilyViewController::alertView_clickedButtonAtIndex(UIAlertView* alert, NSInteger index)
{
    if (index == 1) return;
    if (alert->tag() == kAddAlertTag) {
        addRecord();
    } else if (alert->tag() == kDeleteAlertTag && index == 0) {
        flash(view().get(), L("familyviewctrl_sending"));
        upload(false, Family::deleteNumberBody(strSelectTel));
    }
}

void FamilyViewController::addRecord()
{
    const NSString number = phoneNo_ ? phoneNo_->text() : NSString();
    const NSString name = phoneName_ ? phoneName_->text() : NSString();
    const char* refusal = nullptr;
    if (number.isNil() || number.length() == 0 || !isMatchedByRegex(number, "^[0-9]{7,11}$"))
        refusal = "familyviewctrl_phonenumbererr";
    else if (name.isNil() || name.length() == 0)
        refusal = "familyviewctrl_nameempty";
    if (refusal) {
        flash(view().get(), L(refusal), kRefusalShown);
        return;
    }
    flash(view().get(), L("familyviewctrl_sending"));
    upload(true, Family::addNumberBody(number, name));
}

void FamilyViewController::upload(bool add, const NSString& body)
{
    Exchange(strong())
        .holding<&FamilyViewController::changing_>({add ? "add" : "delete", body})
        .saying([](FamilyViewController&, const Replied<MessageInfo>& reply) {
            return commandSucceeded(reply) ? NSString() : failureText(reply, "serviceBackMessage_failed");
        })
        .send(
            [add, body] {
                auto family = Family::init();
                return add ? family->ADFamilyPhone(body) : family->DLFamilyPhone(body);
            },
            std::mem_fn(&FamilyViewController::refresh));
}

void FamilyViewController::refresh(const Replied<MessageInfo>& reply)
{
    if (commandSucceeded(reply)) reload();
}

void FamilyViewController::cellLongPress(const id& recognizer)
{
    auto press = std::dynamic_pointer_cast<UIGestureRecognizer>(recognizer);
    if (!press || press->state() != UIGestureRecognizerStateBegan) return;
    auto* cell = dynamic_cast<UITableViewCell*>(press->view());
    if (!cell) return;
    // A cell that no longer shows a row of the list (one left over from an
    // earlier reload) asks nothing.
    const auto at = table->indexPathForCell(cell);
    if (!at || at->row < 0 || static_cast<size_t>(at->row) >= tableData.size()) return;
    const auto& row = tableData[static_cast<size_t>(at->row)];
    strSelectTel = static_cast<UILabel*>(cell->viewWithTag(kNumberTag))->text();
    auto self = std::dynamic_pointer_cast<UIAlertViewDelegate>(strong());
    std::shared_ptr<UIAlertView> alert;
    if (row->type() == NSString("0")) {
        alert = UIAlertView::initWithTitle(L("familyviewctrl_info"),
                                           NSString::stringWithFormat("%@%@ ?", L("familyviewctrl_suretodelete"), strSelectTel),
                                           self, L("familyviewctrl_ok"), {L("familyviewctrl_cancel")});
        alert->setTag(kDeleteAlertTag);
    } else {
        alert = UIAlertView::initWithTitle(L("familyviewctrl_info"),
                                           NSString::stringWithFormat("%@%@ %@", L("familyviewctrl_schoolnumber"), strSelectTel,
                                                                      L("familyviewctrl_cannotdelete")),
                                           self, L("familyviewctrl_ok"), {});
        alert->setTag(kSchoolAlertTag);
    }
    alert->show();
}

NX_SCREEN_FACTS(FamilyViewController, {
    .stops = {"family-numbers", "family-add", "family-added"},
    .sends = {sentBy<FamilyViewController>({"RQFamilyPhone", "ADFamilyPhone", "DLFamilyPhone"})},
    .sendingControls = {sendingControl<FamilyViewController>("family number add", "ADFamilyPhone", "changing_"),
                        sendingControl<FamilyViewController>("family number delete", "DLFamilyPhone", "changing_")},
    .roundTrips = {{"family numbers added, deleted", "ADFamilyPhone, DLFamilyPhone",
                    "`PhoneMoreTest.FamilyNumbersAddedAndDeletedStaySoWhenTheScreenIsOpenedAgain`; also "
                    "`PhoneMoreTest.FamilyNumbersListAddAndRefuse`, "
                    "`PhoneMoreTest.ALongPressDeletesAFamilyNumberButNeverASchoolNumber`; a number added "
                    "in the window scripts/client opens, against the double it brings: "
                    "`SavesTest.AChangeSavedInTheWindowComesBackWhenReopened/FamilyNumber`"}},
    .keeps = "the numbers listed",
    .leftBy = "Back",
    .signalStops = {SignalStop::FamilyNumbers, SignalStop::FamilyNumbersLoading}
});

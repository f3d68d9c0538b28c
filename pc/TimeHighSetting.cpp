#include "pc/TimeHighSetting.h"

#include <algorithm>
#include <functional>

#include "app/AppText.h"
#include "app/ScreenKit.h"
#include "exchange/Exchange.h"
#include "platform/uikit/UIBarStyle.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIToolbar.h"
#include "protocol/TimeInfo.h"
#include "protocol/TimeSettingConstant.h"

namespace {
// A change of the list the service did not take says so; one it took says nothing.
NSString refusalText(TimeHighSetting&, const Replied<MessageInfo>& reply)
{
    return commandSucceeded(reply) ? NSString() : resultText(reply, false);
}
}  // namespace

std::shared_ptr<TimeHighSetting> TimeHighSetting::initWithFrame(CGRect frame)
{
    auto page = UIView::initWithFrame<TimeHighSetting>(frame);
    page->initUI();
    return page;
}

void TimeHighSetting::initUI()
{
    auto self = std::static_pointer_cast<NSObject>(strong());
    auto info = UILabel::initWithFrame(CGRectMake(0, 0, 320, 63));
    info->setText(L("timehighsetting_info"));
    info->font = UIFont::systemFontOfSize(12);
    info->textColor = UIColor::whiteColor();
    info->setBackgroundColor(UIColor::clearColor());
    info->numberOfLines = 3;
    addSubview(info);

    table_ = UITableView::initWithFrame(CGRectMake(0, 65, bounds().size.width, 180), UITableViewStylePlain);
    table_->setTag(kTableTag);
    table_->setDataSource(strong());
    table_->setDelegate(strong());
    table_->separatorColor = UIColor::clearColor();
    table_->setBackgroundColor(UIColor::clearColor());
    addSubview(table_);

    auto toolbar = UIToolbar::initWithFrame(CGRectMake(0, 250, 320, 48));
    toolbar->barStyle = UIBarStyleBlack;
    auto inUse = UILabel::initWithFrame(CGRectMake(0, 0, 60, 21));
    inUse->setText(L("timehighsetting_inuse"));
    inUse->font = UIFont::boldSystemFontOfSize(12);
    inUse->textColor = UIColor::whiteColor();
    inUse->setBackgroundColor(UIColor::clearColor());
    switchBtn_ = UISwitch::initWithFrame(CGRectZero);
    switchBtn_->addTarget(self, NX_SEL(TimeHighSetting, switchValueChanged), UIControlEventValueChanged);
    toolbar->setItems({UIBarButtonItem::initWithCustomView(inUse), UIBarButtonItem::initWithCustomView(switchBtn_),
                       UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr, SEL()),
                       tintedBarItem(UIColor::colorWithRed(0, 0.85, 0, 1), L("timehighsetting_add"), self,
                                     NX_SEL(TimeHighSetting, addTimeHighSetting), 70),
                       tintedBarItem(UIColor::colorWithRed(0.85, 0, 0, 1), L("timehighsetting_deleteall"), self,
                                     NX_SEL(TimeHighSetting, deleteAllHightSeting), 70)});
    addSubview(toolbar);
    showOrHiddenSubmission(false);
}

void TimeHighSetting::setTableEditByEditTag(bool editing) { table_->setEditing(editing, true); }

bool TimeHighSetting::isTableViewEdit() const { return table_->editing(); }

bool TimeHighSetting::addTableViewDataByDataStruct(const std::shared_ptr<TimeHighSettingDataStruct>& record, bool showErr)
{
    for (const auto& row : rows_) {
        if (row->sameAs(*record)) {
            if (showErr) Constant_alert(L("timehighsetting_settingexist"), nullptr);
            return false;
        }
    }
    rows_.push_back(record);
    reloadTableViewData();
    return true;
}

void TimeHighSetting::reloadTableViewData()
{
    table_->reloadData();
    const int type = TimeSettingConstant::timeType().intValue();
    isSwitchOn = !TimeSettingConstant::timeType().isNil() && (type == 2 || type == 4);
    switchBtn_->setOn(isSwitchOn);
}

// ---- Bodies ----------------------------------------------------------------------

// An addition sends the list whole: a period whose deletion is on its way
// stays out of it, or the service would store it again.
NSString TimeHighSetting::getSubmissionStr() const
{
    const auto kept = deletions_.kept(rows_);
    return periodsBody(kept, 0, kept.size());
}

NSString TimeHighSetting::getSubmissionStrByIndex(NSInteger row) const
{
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return NSString();
    return periodsBody(rows_, static_cast<size_t>(row), static_cast<size_t>(row) + 1);
}

// ---- Adding and deleting ----------------------------------------------------------------

void TimeHighSetting::addTimeHighSetting(const id&)
{
    auto editor = AddTimeViewCtrl::init();
    editor->delegate = strong();
    if (host_ && host_->navigationController()) host_->navigationController()->pushViewController(editor, true);
}

void TimeHighSetting::AddTimeViewCtrl_addTimeViewCallBack(AddTimeViewCtrl*,
                                                          const std::shared_ptr<TimeHighSettingDataStruct>& record)
{
    const bool added = addTableViewDataByDataStruct(record, true);
    submissionBtnCallBack(added ? record : nullptr);
}

void TimeHighSetting::submissionBtnCallBack(const std::shared_ptr<TimeHighSettingDataStruct>& added)
{
    const NSString body = getSubmissionStr();
    Exchange(strong())
        .holding<&TimeHighSetting::adding_>({body})
        .saying(refusalText)
        .send([body] { return TimeInfo::shareTimeInfo()->ADTimePeriod(body); },
              [added](TimeHighSetting& page, const Replied<MessageInfo>& reply) {
                  if (commandSucceeded(reply)) return;
                  // The list shows what the service has: a period it refused leaves again.
                  auto at = std::find(page.rows_.begin(), page.rows_.end(), added);
                  if (!added || at == page.rows_.end()) return;
                  page.rows_.erase(at);
                  page.reloadTableViewData();
              });
}

void TimeHighSetting::submissionDeletInfo(const NSString& body, const PeriodDeletions::Periods& periods)
{
    if (body.isNil() || body.length() == 0) {
        flash(this, L("timehighsetting_nodata"));
        return;
    }
    const bool sent = Exchange(strong())
                          .holding<&TimeHighSetting::deleting_>({body})
                          .saying(refusalText)
                          .closing([body](TimeHighSetting& page) { page.deletions_.ended(body); })
                          .send([body] { return TimeInfo::shareTimeInfo()->DELTimePeriodList(body); },
                                [periods](TimeHighSetting& page, const Replied<MessageInfo>& reply) {
                                    if (commandSucceeded(reply)) page.removeRows(periods);
                                    page.table_->reloadData();
                                });
    if (sent) deletions_.going(body, periods);
}

// The rows are found again by what they say: the list may have changed while
// the deletion was on its way.
void TimeHighSetting::removeRows(const PeriodDeletions::Periods& deleted)
{
    PeriodDeletions::removeFrom(rows_, deleted);
    if (!rows_.empty()) return;
    setTableEditByEditTag(false);
    showOrHiddenSubmission(false);
}

void TimeHighSetting::deleteDataStructFromDataArrayByDataIndex(NSInteger row)
{
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
    submissionDeletInfo(getSubmissionStrByIndex(row), {rows_[static_cast<size_t>(row)]});
}

// Every row the list shows goes, those already on their way included: the
// same delete-all tapped again while it is on its way sends nothing more.
void TimeHighSetting::deleteAllHightSeting(const id&) { submissionDeletInfo(periodsBody(rows_, 0, rows_.size()), rows_); }

// ---- The period switch ----------------------------------------------------------------

void TimeHighSetting::switchValueChanged(const id&)
{
    const bool wasOn = isSwitchOn;
    isSwitchOn = !isSwitchOn;
    // A refused change puts the switch back to the rule the service kept, so
    // the next tap asks for what the switch then shows.
    sendTimeTypeSwitch<TimeHighSetting>(strong(), switchGate_, 2, isSwitchOn, [wasOn](TimeHighSetting& page) {
        page.isSwitchOn = wasOn;
        page.switchBtn_->setOn(wasOn);
    });
}

// The switch shows this device's rule as the service keeps it: the stored
// type may be another device's, or older than a change made elsewhere.
// The read goes through the switch's gate: a tap made while it is on its way
// is newer than what it read, so its reply is dropped.
void TimeHighSetting::loadTimeType()
{
    Exchange(strong())
        .through(switchGate_)
        .send([] { return ProtectSetting::init()->RQTimeConfig(); }, std::mem_fn(&TimeHighSetting::applyTimeConfig));
}

void TimeHighSetting::applyTimeConfig(const Replied<ProtectSettingReturnMessage>& reply)
{
    if (!reply || reply->timeType().isNil()) return;
    TimeSettingConstant::setCmdType(reply->cmdType());
    TimeSettingConstant::setTimeType(reply->timeType());
    TimeSettingConstant::setTimeLength(reply->timeLength());
    TimeSettingConstant::setUnlimited(reply->unlimited());
    const int type = reply->timeType().intValue();
    isSwitchOn = type == 2 || type == 4;
    switchBtn_->setOn(isSwitchOn);
}

void TimeHighSetting::showOrHiddenSubmission(bool show)
{
    if (auto* submission = viewWithTag(kSubmissionTag)) submission->setHidden(!show);
}

// ---- Table -------------------------------------------------------------------------

NSString TimeHighSetting::getDateStrByIndex(int day)
{
    static const char* const keys[] = {"timehighsetting_monday", "timehighsetting_tuesday", "timehighsetting_wednesday",
                                       "timehighsetting_thursday", "timehighsetting_friday", "timehighsetting_saturday",
                                       "timehighsetting_sunday"};
    return day >= 1 && day <= 7 ? L(keys[day - 1]) : NSString();
}

NSString TimeHighSetting::dayNames(const NSString& days, NSString (*name)(int))
{
    std::string out;
    if (days.isNil()) return "";
    for (const auto& part : days.componentsSeparatedByString(",")) {
        if (part.length() == 0) continue;
        NSString dayName = name(part.intValue());
        if (!out.empty()) out += ',';
        out += dayName.isNil() ? part.str() : dayName.str();
    }
    return out;
}

NSInteger TimeHighSetting::tableView_numberOfRowsInSection(UITableView*, NSInteger)
{
    if (!rows_.empty()) showOrHiddenSubmission(true);
    return static_cast<NSInteger>(rows_.size());
}

std::shared_ptr<UITableViewCell> TimeHighSetting::tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip)
{
    auto cell = tv->dequeueReusableCellWithIdentifier("timerCell");
    if (!cell) {
        cell = UITableViewCell::initWithStyle(UITableViewCellStyleSubtitle, "timerCell");
        cell->setBackgroundView(UIImageView::initWithImage(UIImage::imageNamed("middle_round")));
    }
    const auto& record = *rows_[ip.row];
    cell->textLabel()->font = UIFont::boldSystemFontOfSize(20);
    cell->textLabel()->textColor = UIColor::lightGrayColor();
    cell->textLabel()->setText(NSString::stringWithFormat("%@ -- %@", record.titleStr(), record.titleStr_1()));
    cell->detailTextLabel()->font = UIFont::boldSystemFontOfSize(18);
    cell->detailTextLabel()->textColor = UIColor::lightGrayColor();
    cell->detailTextLabel()->setText(dayNames(record.detailStr(), &getDateStrByIndex));
    return cell;
}

std::optional<bool> TimeHighSetting::tableView_canEditRowAtIndexPath(UITableView*, NSIndexPath ip)
{
    if (rows_.empty() || ip.row < 0 || static_cast<size_t>(ip.row) >= rows_.size()) return true;
    return rows_[ip.row]->type() != "1";
}

void TimeHighSetting::tableView_commitEditingStyle_forRowAtIndexPath(UITableView* tv, UITableViewCellEditingStyle style,
                                                                     NSIndexPath ip)
{
    if (style != UITableViewCellEditingStyleDelete) return;
    deleteDataStructFromDataArrayByDataIndex(ip.row);
    tv->reloadData();
}

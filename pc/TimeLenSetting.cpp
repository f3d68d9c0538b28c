/*
 * Shows a countdown to the screen lock, keeps it on disk for each device and asks the service to
 * add or remove the lock. A new view builds its labels and table, then reads the file and resumes
 * what is left of an earlier grant. A grant goes to the file and to the service, while a repeating
 * timer takes a minute off the shown time. The remaining time, the granted length and the row's
 * text are shared by all these steps, so the text must be set before the table reloads. A refused
 * lock or a deleted row brings everything back to zero, the file included.
 */
#include "pc/TimeLenSetting.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/ScreenKit.h"
#include "exchange/Exchange.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPropertyList.h"
#include "platform/uikit/UIImage.h"
#include "protocol/MessageExchange.h"
#include "protocol/TimeInfo.h"

namespace {

// The offset is in seconds from now, by this device's clock. The same helper gives the service its
// due time and the row its "HH:mm", so both come from one calculation.
NSString formattedNow(double offset, const char* format)
{
    auto formatter = NSDateFormatter::init();
    formatter->setDateFormat(format);
    return formatter->stringFromDate(NSDate::dateWithTimeIntervalSinceNow(offset));
}

std::shared_ptr<UILabel> digitLabel(CGRect frame)
{
    auto label = UILabel::initWithFrame(frame);
    label->font = UIFont::boldSystemFontOfSize(40);
    label->textColor = UIColor::whiteColor();
    label->textAlignment = UITextAlignmentCenter;
    label->setBackgroundColor(UIColor::clearColor());
    label->setText("0");
    return label;
}

}  // namespace

// The order matters: resuming writes to the labels and the table, which must exist by then. The
// delegate is not set yet at this point, so what the read tells it reaches nobody; counting()
// shows the host whether a countdown resumed.
std::shared_ptr<TimeLenSetting> TimeLenSetting::initWithFrame(CGRect frame)
{
    auto view = UIView::initWithFrame<TimeLenSetting>(frame);
    view->addTimeLenSettingUI();
    view->readCurCountDownTimeFromeFile();
    return view;
}

NSString TimeLenSetting::countDownFile()
{
    // A countdown granted to one PC is that PC's alone: each device has its
    // own file, in a folder named after it (any character that could leave
    // the folder written as %XX).
    const NSString device = MessageExchange::deviceId();
    // The result is also nil when the platform names no documents folder, so callers must be ready
    // for nil even with a device chosen.
    auto folders = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
    if (folders.empty() || device.isNil() || device.length() == 0) return NSString();
    std::string folder;
    // The bytes are taken as unsigned because isalnum is undefined for negative values and %02X
    // would print more than two digits for them. An id "a/b" becomes "a%2Fb"; "%" itself becomes
    // "%25", so two different ids cannot end up with the same folder name.
    for (const unsigned char c : device.str()) {
        if (std::isalnum(c) || c == '-' || c == '_') {
            folder += static_cast<char>(c);
        } else {
            // Exactly enough for the percent sign, two hex digits and the closing zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            folder += escaped;
        }
    }
    return folders[0]
        .stringByAppendingPathComponent("CountDown")
        .stringByAppendingPathComponent(folder)
        .stringByAppendingPathComponent("curCountDownTime.plist");
}

void TimeLenSetting::addTimeLenSettingUI()
{
    const CGFloat width = bounds().size.width;
    auto title = UILabel::initWithFrame(CGRectMake(10, 5, 300, 24));
    title->setText(L("timelensetting_lockscreencountdown"));
    title->font = UIFont::boldSystemFontOfSize(16);
    title->textColor = UIColor::lightGrayColor();
    title->setBackgroundColor(UIColor::clearColor());
    addSubview(title);

    auto background = UIImageView::initWithImage(UIImage::imageNamed("time_bg"));
    background->setFrame(CGRectMake(0, 40, width, 100));
    addSubview(background);

    // On a view 320 wide the tiles start at 35, 90, 180 and 235. Each is 50 wide, so the second
    // ends at 140 and leaves 40 points before the third, which the colon fills.
    const CGFloat tileX[] = {width / 2 - 125, width / 2 - 70, width / 2 + 20, width / 2 + 75};
    // In reading order: tens of hours, hours, tens of minutes, minutes. setTimeLabelValue and
    // digits() rely on this order.
    std::shared_ptr<UILabel>* labels[] = {&tmpLable, &tmpLable1, &tmpLable2, &tmpLable3};
    for (int i = 0; i < 4; ++i) {
        auto tile = UIImageView::initWithImage(UIImage::imageNamed("timeshow_vesk"));
        tile->setFrame(CGRectMake(tileX[i], 65, 50, 70));
        addSubview(tile);
        *labels[i] = digitLabel(tile->frame());
        addSubview(*labels[i]);
    }
    auto colon = UILabel::initWithFrame(CGRectMake(width / 2 - 20, 65, 40, 70));
    colon->setText(":");
    colon->font = UIFont::boldSystemFontOfSize(60);
    colon->textColor = UIColor::whiteColor();
    colon->textAlignment = UITextAlignmentCenter;
    colon->setBackgroundColor(UIColor::clearColor());
    addSubview(colon);

    mTimeInfoStr = L("timelensetting_info");
    auto table = UITableView::initWithFrame(CGRectMake(0, 180, width, 69), UITableViewStylePlain);
    table->setTag(kTableTag);
    table->separatorColor = UIColor::clearColor();
    table->setBackgroundColor(UIColor::clearColor());
    // strong() needs the view to be owned by a shared_ptr already, so this setup cannot move into
    // a constructor.
    table->setDataSource(strong());
    table->setDelegate(strong());
    addSubview(table);
    table->reloadData();
}

// The table is not kept in a field but found by its tag. Callers use the result unchecked, so
// addTimeLenSettingUI must have run and the tag must stay on the table.
UITableView* TimeLenSetting::table() const { return dynamic_cast<UITableView*>(const_cast<TimeLenSetting*>(this)->viewWithTag(kTableTag)); }

// ---- The file ----------------------------------------------------------------------

bool TimeLenSetting::writeCountDownFile(double seconds)
{
    // The start is stored as a moment, not as time left, so the file need not be rewritten every
    // minute: the reader works out what has passed.
    const auto now = static_cast<long long>(NSDate::date().timeIntervalSinceReferenceDate());
    PlistValue entries(std::vector<NSString>{NSString::stringWithFormat("%f", seconds),
                                            NSString::stringWithFormat("%lld", now),
                                            NSString::stringWithFormat("%f", seconds)});
    const NSString file = countDownFile();
    if (file.isNil()) return false;
    auto files = NSFileManager::defaultManager();
    files->createDirectoryAtPath(file.stringByDeletingLastPathComponent(), true);
    if (entries.writeToFile(file, true)) return true;
    // A removal needs no room: the view shows the new length now, and a later
    // view resumes nothing rather than a countdown replaced or removed.
    files->removeItemAtPath(file);
    return false;
}

void TimeLenSetting::readCurCountDownTimeFromeFile()
{
    // Only the file this view writes is read: three strings, else nothing resumes.
    auto entries = PlistValue::arrayWithContentsOfFile(countDownFile()).stringArray();
    // A missing file ends here as well, since it yields no array of three strings.
    if (!entries || entries->size() != 3) {
        tellDelegate(false);
        return;
    }
    mUserSelectTime = (*entries)[2].intValue();
    mFinishTime = (*entries)[1].intValue();
    const long long now = static_cast<long long>(NSDate::date().timeIntervalSinceReferenceDate());
    const long long elapsed = now - (*entries)[1].longLongValue();
    const double length = (*entries)[0].intValue();
    // A length of 3600 read 600 seconds after the grant leaves 3000, shown as 00:50; after 3550
    // seconds only 50 are left and nothing resumes. A zero-length file fails the length test, and
    // a start later than the clock's present time fails the elapsed test.
    if (elapsed >= 1 && length >= 1) {
        mCurCountDownTime = length - static_cast<double>(elapsed);
        if (mCurCountDownTime >= 60) {
            // The timer starts before the display is refreshed, because the refresh tells the
            // delegate, and counting() should be true by then.
            addCountDownTime();
            reloadTableVIewDataByTimeValue(mCurCountDownTime);
            return;
        }
    }
    tellDelegate(false);
}

// Neither the digits nor the timer change here; reloadTableVIewDataByTimeValue and
// addCountDownTime do that. The lock is sent even if the file could not be written.
void TimeLenSetting::saveCurCountDownTimeToFile(double seconds)
{
    writeCountDownFile(seconds);
    mUserSelectTime = seconds;
    mFinishTime = seconds;
    // A grant of 5400 seconds at 14:10 sends a due time of 15:40 on the same day.
    sendTimedLock(formattedNow(seconds, "yyyy-MM-dd HH:mm"), true);
}

void TimeLenSetting::sendTimedLock(const NSString& dueTime, bool add)
{
    // The result shows for every reply; only the newest withdraws. The same
    // lock asked again while it is on its way (the same length granted twice
    // within the minute) sends nothing.
    Exchange(strong())
        .through(&TimeLenSetting::locks_)
        .holding<&TimeLenSetting::sending_>({dueTime, add ? "ADCmd" : "DLCmd"})
        .telling([](TimeLenSetting& view, const Replied<MessageInfo>& reply) {
            flash(&view, resultText(reply, commandSucceeded(reply)));
        })
        .send(
            [dueTime, add] {
                auto info = TimeInfo::init();
                return add ? info->setTimeLen(dueTime) : info->delTimeLen(dueTime);
            },
            [add](TimeLenSetting& view, const Replied<MessageInfo>& reply) {
                // A countdown the PC will never follow is not shown.
                if (add && !commandSucceeded(reply)) view.withdrawCountDown();
            });
}

// Undoes a grant on this side only; no removal is sent, because the service did not take the lock.
// The zero length written to the file fails the test in readCurCountDownTimeFromeFile, so a later
// view does not bring the countdown back.
void TimeLenSetting::withdrawCountDown()
{
    deleteCountDownTime();
    mCurCountDownTime = 0;
    mUserSelectTime = 0;
    mFinishTime = 0;
    setTimeLabelValue(0);
    mTimeInfoStr = L("timelensetting_info");
    table()->setEditing(false, false);
    table()->reloadData();
    writeCountDownFile(0);
    tellDelegate(false);
}

// ---- Showing -------------------------------------------------------------------------

void TimeLenSetting::setTimeLabelValue(double seconds)
{
    // Negative values show as 00:00 and leftover seconds are cut off. For 45296 seconds the digits
    // are 1, then 12 - 10 = 2, then 2096 / 600 = 3, then 34 % 10 = 4, which reads 12:34.
    const long long s = seconds > 0 ? static_cast<long long>(seconds) : 0;
    tmpLable->setText(NSString::stringWithFormat("%lld", s / 36000));
    tmpLable1->setText(NSString::stringWithFormat("%lld", s / 3600 - 10 * (s / 36000)));
    tmpLable2->setText(NSString::stringWithFormat("%lld", (s % 3600) / 600));
    tmpLable3->setText(NSString::stringWithFormat("%lld", ((s % 3600) / 60) % 10));
}

NSString TimeLenSetting::digits() const
{
    return NSString::stringWithFormat("%@%@:%@%@", tmpLable->text(), tmpLable1->text(), tmpLable2->text(), tmpLable3->text());
}

void TimeLenSetting::reloadTableVIewDataByTimeValue(double seconds)
{
    // The granted length comes from mUserSelectTime, which must be set beforehand, while the
    // argument is the time left. With one hour granted and 3000 seconds left at 14:10, the row
    // names 1 hour 0 minutes and 15:00, and the digits show 00:50.
    const long long granted = static_cast<long long>(mUserSelectTime);
    mTimeInfoStr = NSString::stringWithFormat("%@%lld%@%lld%@%@%@", L("timelensetting_youallowtousepc"), granted / 3600,
                                              L("timelensetting_hour"), granted % 3600 / 60, L("timelensetting_minpcwillat"),
                                              formattedNow(seconds, "HH:mm"), L("timelensetting_minlockscreen"));
    setTimeLabelValue(seconds);
    table()->reloadData();
    tellDelegate(true);
}

void TimeLenSetting::tellDelegate(bool counting)
{
    if (auto d = delegate.lock()) d->timeLenSetting_timeCountDown(this, counting);
}

// ---- The minute timer ------------------------------------------------------------------

void TimeLenSetting::addCountDownTime()
{
    // A timer still running would go on beside the new one, and the two would take two minutes off
    // for each one that passes.
    deleteCountDownTime();
    mCountDownTimer = Exchange(strong()).after(60, [](TimeLenSetting& view) { view.reduceCountDownTimeValue(); }, true);
}

void TimeLenSetting::deleteCountDownTime()
{
    // Dropping the pointer alone would not stop a scheduled timer, as the run loop holds it too.
    // The reset then makes counting() false.
    if (mCountDownTimer) mCountDownTimer->invalidate();
    mCountDownTimer.reset();
}

void TimeLenSetting::reduceCountDownTimeValue()
{
    // 3000 becomes 2940 and shows 00:49. At zero or below the timer stops and the row returns to
    // its help text.
    mCurCountDownTime -= 60;
    if (mCurCountDownTime <= 0) {
        deleteCountDownTime();
        setTimeLabelValue(0);
        mTimeInfoStr = L("timelensetting_info");
        table()->reloadData();
    } else {
        setTimeLabelValue(mCurCountDownTime);
    }
}

void TimeLenSetting::editTableView(bool editing) { table()->setEditing(editing, true); }

bool TimeLenSetting::isTableViewEdit() const { return table()->editing(); }

// ---- The row -------------------------------------------------------------------------

std::shared_ptr<UITableViewCell> TimeLenSetting::tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath)
{
    auto cell = tv->dequeueReusableCellWithIdentifier("timerCell");
    if (!cell) {
        cell = UITableViewCell::initWithStyle(UITableViewCellStyleSubtitle, "timerCell");
        cell->setBackgroundView(UIImageView::initWithImage(UIImage::imageNamed("timecommit_vesk")));
        cell->selectionStyle = UITableViewCellSelectionStyleNone;
        auto label = UILabel::initWithFrame(CGRectMake(7, 0, tv->bounds().size.width - 48, 69));
        label->setTag(kTextTag);
        label->font = UIFont::boldSystemFontOfSize(15);
        label->numberOfLines = 3;
        label->setBackgroundColor(UIColor::clearColor());
        cell->addSubview(label);
    }
    // Set outside the block above so that a reused cell also gets the current text.
    if (auto* label = dynamic_cast<UILabel*>(cell->viewWithTag(kTextTag))) label->setText(mTimeInfoStr);
    return cell;
}

void TimeLenSetting::tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath)
{
    if (auto d = delegate.lock()) d->timeLenSetting_timeLenViewCallBack(this, nullptr);
}

void TimeLenSetting::tableView_commitEditingStyle_forRowAtIndexPath(UITableView* tv, UITableViewCellEditingStyle style,
                                                                    NSIndexPath)
{
    if (style != UITableViewCellEditingStyleDelete) return;
    // From zero the next step goes to -60 and so takes the ending branch at once: timer stopped,
    // digits at zero, help text back.
    mCurCountDownTime = 0;
    reduceCountDownTimeValue();
    tv->setEditing(false, true);
    // The removal keeps the file at a zero length and withdraws the lock; it
    // sends no new lock, which would lock the PC at once.
    mUserSelectTime = 0;
    mFinishTime = 0;
    writeCountDownFile(0);
    sendTimedLock(formattedNow(mFinishTime, "yyyy-MM-dd HH:mm"), false);
    tellDelegate(false);
}

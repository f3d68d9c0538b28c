/*
 * Shows a week of allowed and forbidden quarter hours one day at a time, lets them be edited, and
 * saves them with the protect mode. A load runs as a chain: the week, then the school periods in
 * school mode, then the mode, each step started by the answer before it. `limitTimeList` is the
 * state in the middle: parseWeek fills it, the cells show one day of it, each edit goes back
 * through setEntry, and commit joins it into one string. A save is a chain too: the week, its copy
 * when synced, then the mode. Requests work on copied values, and their answers come back to the
 * screen's methods.
 */
#include "app/TimeLimitViewController.h"

#include <functional>

#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "exchange/Exchange.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UIBarStyle.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIToolbar.h"
#include "protocol/Constant.h"
#include "protocol/TimeInfo.h"

// The interface file: the day selector above the grid. The sync switch and
// the choice of the grid a synced save also goes to sit side by side in one
// bar of their own, which the screen places where there is room for it:
// the day selector, six rows of 34 points and the toolbar at y 250 fill the
// 291-point page that the hosts embed.
template <>
const bool UINibFile<TimeLimitViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(TimeLimitViewController)), [](NSObject* owner) {
    // The owner must be a TimeLimitViewController already held by a shared pointer: the outlets
    // are filled through this cast, and the control targets come from its `shared_from_this()`.
    auto* screen = dynamic_cast<TimeLimitViewController*>(owner);
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 291));
    screen->daySelected = UISegmentedControl::initWithItems({"", "", "", "", "", "", ""});
    screen->daySelected->setFrame(CGRectMake(4, 4, 312, 30));
    screen->daySelected->segmentedControlStyle = UISegmentedControlStyleBar;
    screen->disableTimeView = UIView::initWithFrame(CGRectMake(0, 40, 320, 204));
    screen->syncControls = UIView::initWithFrame(CGRectMake(0, 0, 300, 30));
    screen->syncWebAndSoft = UISwitch::initWithFrame(CGRectMake(0, 1, 0, 0));
    screen->sync = UISegmentedControl::initWithItems({"", ""});
    screen->sync->setFrame(CGRectMake(104, 0, 196, 30));
    screen->sync->segmentedControlStyle = UISegmentedControlStyleBar;
    // viewDidLoad copies this selection into `index`. With no segment selected the control would
    // report -1, and weekAnswered takes any value but 0 for the web sites' grid.
    screen->sync->setSelectedSegmentIndex(0);
    screen->syncControls->addSubview(screen->syncWebAndSoft);
    screen->syncControls->addSubview(screen->sync);
    auto self = std::static_pointer_cast<NSObject>(owner->shared_from_this());
    screen->daySelected->addTarget(self, NX_SEL(TimeLimitViewController, dayValueChanged), UIControlEventValueChanged);
    screen->syncWebAndSoft->addTarget(self, NX_SEL(TimeLimitViewController, switchValueChanged), UIControlEventValueChanged);
    screen->sync->addTarget(self, NX_SEL(TimeLimitViewController, syncChange), UIControlEventValueChanged);
    // Only the day selector and the cell area go into the view. `syncControls` has no superview
    // yet, which is what viewWillAppear tests before it places the bar itself.
    view->addSubview(screen->daySelected);
    view->addSubview(screen->disableTimeView);
    return std::vector<id>{view};
}), true);

namespace {

// A missing reply and a reply with any code but "0" count alike as not taken.
bool weekTaken(const Replied<TimeSettingReturnMessage>& reply) { return reply && reply->code() == "0"; }

}  // namespace

// ---- The codec ----------------------------------------------------------------

unsigned TimeLimitViewController::formatTimeSetFromString(const NSString& text)
{
    // Bit i stands for quarter i of the hour, and a set bit means forbidden. Both "0,1,1,0" and
    // "0110" give 1 + 8 = 9, a single "0" gives 15, and nil gives 15 as well. A text of any other
    // length, the empty one included, leaves 0, which is wholly allowed.
    unsigned stat = 0;
    if (text.isNil()) {
        stat = 15;
    } else if (text.length() > 6) {
        auto fields = text.componentsSeparatedByString(",");
        if (fields.size() >= 4)
            for (unsigned i = 0; i < 4; ++i)
                if (fields[i] == "0") stat |= 1u << i;
    } else if (text.length() == 1) {
        stat = text == "0" ? 15 : 0;
    } else if (text.length() == 4) {
        for (unsigned i = 0; i < 4; ++i)
            if (text.characterAtIndex(i) == u'0') stat |= 1u << i;
    }
    NX_LOG("string %@ to time %i", text, stat);
    return stat;
}

NSString TimeLimitViewController::formatTimeSetFromInt(unsigned stat, int type)
{
    if (type != 0 && type != 1) return "";
    // The inverse of formatTimeSetFromString: 9 has bits 0 and 3 set, so type 1 writes "0110".
    // Both types read back to the same number, which is why list entries may be in either form.
    std::string out;
    for (unsigned i = 0; i < 4; ++i) {
        if (type == 0 && i > 0) out += ',';
        out += (stat & (1u << i)) ? '0' : '1';
    }
    NX_LOG("time %i to string %@", stat, NSString(out));
    return out;
}

std::vector<NSString> TimeLimitViewController::parseWeek(const NSString& gamePeriod)
{
    std::vector<NSString> list;
    if (!gamePeriod.isNil() && gamePeriod.length() > 0) {
        auto fields = gamePeriod.componentsSeparatedByString(",");
        NX_LOG("arr count:%i", static_cast<int>(fields.size()));
        // With one field for each hour, the fields are kept as they came, whether "0" or "0110";
        // the codec reads both when a cell is painted or the week is saved.
        if (fields.size() == kWeekHours) {
            list = fields;
        } else if (fields.size() == 4 * kWeekHours) {
            // With one field for each quarter, four neighbours make an hour: hour 2 takes fields 8
            // to 11.
            for (size_t k = 0; k < kWeekHours; ++k)
                list.push_back(NSString::stringWithFormat("%@,%@,%@,%@", fields[4 * k], fields[4 * k + 1],
                                                          fields[4 * k + 2], fields[4 * k + 3]));
        } else {
            // For any other count, only a field that is exactly "0" forbids its hour. Hours past
            // the last field become "1111", so a short week is filled up as allowed, not as
            // forbidden.
            for (size_t k = 0; k < kWeekHours; ++k)
                list.push_back(k < fields.size() && fields[k] == "0" ? "0000" : "1111");
        }
    }
    // Every path returns 168 entries, which the index day × 24 + hour relies on.
    if (list.empty()) list.assign(kWeekHours, "0,0,0,0");
    return list;
}

NSString TimeLimitViewController::weekString(const std::vector<NSString>& list)
{
    std::string out;
    // Entries pass through the number and back, so mixed forms leave as four digits each. 168 × 4
    // digits and 167 commas make the 839 characters. No entry comes out empty, so the test for an
    // empty `out` holds back the comma before the first one only.
    for (const auto& entry : list) {
        if (!out.empty()) out += ',';
        out += formatTimeSetFromInt(formatTimeSetFromString(entry), 1).str();
    }
    return out;
}

// ---- Building and loading ---------------------------------------------------------

void TimeLimitViewController::viewDidLoad()
{
    view()->setBackgroundColor(UIColor::clearColor());
    const char* days[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
    for (NSUInteger i = 0; i < 7; ++i)
        daySelected->setTitle(L(NSString::stringWithFormat("timelimitviewctrl_%s", days[i]).UTF8String()), i);
    // The grid a synced save goes to a second time: segment 1 the web sites',
    // segment 0 the programs' (where the first save goes as well).
    sync->setTitle(L("LimitViewctrl_softforbidden"), 0);
    sync->setTitle(L("LimitViewctrl_webforbidden"), 1);
    syncWebAndSoft->setOn(Constant::isSyncTimeAndSoftTimeSetting());
    index = static_cast<int>(sync->selectedSegmentIndex());

    // Whole points keep the columns even: a width of 320 gives 80. Cell 5 then lies at x 80, y 34,
    // the second column of the second row.
    const CGFloat w = static_cast<CGFloat>(static_cast<int>(disableTimeView->bounds().size.width * 0.25));
    timeArray = NSString("00:00,01:00,02:00,03:00,04:00,05:00,06:00,07:00,08:00,09:00,10:00,11:00,12:00,13:00,14:00,"
                         "15:00,16:00,17:00,18:00,19:00,20:00,21:00,22:00,23:00")
                    .componentsSeparatedByString(",");
    // Until a week arrives the list stays empty, and updateDisableTimeView, setEntry and commit
    // all test its size before they use it.
    limitTimeList.clear();
    for (int i = 0; i < 24; ++i) {
        auto cell = CustomButton::initWithFrame(CGRectMake(w * (i % 4), 34 * (i / 4), w, 34));
        // The tag is the link between a cell and its hour: hourCell adds the offset to find the
        // cell, and the edit callbacks subtract it to find the hour.
        cell->setTag(kFirstHourTag + i);
        cell->setDelegate(strong());
        cell->setTitle(timeArray[i], UIControlStateNormal);
        cell->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
        cell->setTitleLabelFont(UIFont::systemFontOfSize(13));
        disableTimeView->addSubview(cell);
    }
    buildToolbar();

    // A value given to setShouldLoadSchool before the view loads is overwritten here. Set
    // afterwards, it is read when the week's answer arrives, in needLoadSchoolSetting.
    shouldLoadSchool_ = false;
    startLoad();

    // The hint lies over the lower part of the last row of hours, y 230 to 250, so it is taken
    // away again after a delay.
    labExactTime = UILabel::initWithFrame(CGRectMake(20, 230, 280, 20));
    labExactTime->font = UIFont::systemFontOfSize(14);
    labExactTime->setText(L("timelimitviewctrl_exactTime"));
    labExactTime->textColor = UIColor::whiteColor();
    labExactTime->setBackgroundColor(UIColor::blackColor());
    labExactTime->textAlignment = UITextAlignmentCenter;
    labExactTime->adjustsFontSizeToFitWidth = true;
    view()->addSubview(labExactTime);
    Exchange(strong()).after(5.0, [](TimeLimitViewController& screen) { screen.removeLabTime(); });
}

void TimeLimitViewController::buildToolbar()
{
    auto toolbar = UIToolbar::initWithFrame(CGRectMake(0, 250, 320, 48));
    toolbar->barStyle = UIBarStyleBlack;
    auto self = std::static_pointer_cast<NSObject>(strong());
    auto check = [&](NSInteger tag, SEL action) {
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        b->setFrame(CGRectMake(0, 0, 20, 21));
        b->setBackgroundImage(UIImage::imageNamed("auto_login"), UIControlStateNormal);
        b->setBackgroundImage(UIImage::imageNamed("auto_login_yes"), UIControlStateSelected);
        b->setTag(tag);
        b->addTarget(self, action, UIControlEventTouchUpInside);
        return b;
    };
    // A caption gets the same action as its box, so a tap on the text toggles the box too.
    auto caption = [&](const char* key, SEL action) {
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        b->setFrame(CGRectMake(0, 0, 80, 21));
        b->setTitle(L(key), UIControlStateNormal);
        b->titleLabel()->font = UIFont::systemFontOfSize(13);
        b->addTarget(self, action, UIControlEventTouchUpInside);
        return UIBarButtonItem::initWithCustomView(b);
    };
    btnScr = check(kScreenButtonTag, NX_SEL(TimeLimitViewController, toProtectModeScr));
    btnNet = check(kNetButtonTag, NX_SEL(TimeLimitViewController, toProtectModeNet));
    // This reaches into both boxes to dim them, so it has to follow their creation.
    setModeKnown(false);  // until it is read
    toolbar->setItems({UIBarButtonItem::initWithCustomView(btnScr),
                       caption("protectsettingviewctrl_lockscreen", NX_SEL(TimeLimitViewController, toProtectModeScr)),
                       UIBarButtonItem::initWithCustomView(btnNet),
                       caption("protectsettingviewctrl_cutnet", NX_SEL(TimeLimitViewController, toProtectModeNet)),
                       UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr, SEL()),
                       tintedBarItem(UIColor::colorWithRed(0, 0.85, 0, 1), L("timelimitviewctrl_submit"), self,
                                     NX_SEL(TimeLimitViewController, prepareCommit), 80)});
    view()->addSubview(toolbar);
}

// The loading box stays from the week's read through the school periods'
// to the protect mode's: each of them shows it while it is out.
void TimeLimitViewController::startLoad()
{
    Exchange(strong())
        .waiting(L("timelimitviewctrl_loading"))
        .send([] { return TimeSetting::init()->gamePeriod(); }, std::mem_fn(&TimeLimitViewController::loadDataFinished));
}

void TimeLimitViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Pushed, the grid has the whole screen: the sync bar goes under the toolbar.
    if (navigationController() && !syncControls->superview()) {
        syncControls->setFrame(CGRectMake(10, 306, 300, 30));
        view()->addSubview(syncControls);
    }
    // `appeared_` tells the first showing from later ones; without it the first would read the
    // mode beside the load that viewDidLoad started.
    if (appeared_) refreshProtectMode();  // the first load reads it already
    appeared_ = true;
}

void TimeLimitViewController::refreshProtectMode() { loadProtectSet(false); }

void TimeLimitViewController::loadDataFinished(const Replied<TimeSettingReturnMessage>& result)
{
    // Without a reply the list and the cells stay as they are, and the chain ends here: neither
    // the school periods nor the protect mode is read.
    if (!result) return;
    limitTimeList = parseWeek(result->gamePeriod());
    // The PC's today is the service's, whatever the phone's clock says.
    const NSDate day = Constant::stringToDate(Constant::serverToday()).value_or(NSDate::date());
    auto today = NSCalendar::currentCalendar()->components(NSWeekdayCalendarUnit, day);
    // The calendar counts weekdays from 1 for Sunday and the segments from 0, so a Wednesday, 4,
    // selects segment 3. A chosen day comes before today.
    daySelected->setSelectedSegmentIndex(chosenDay_.value_or(today.weekday() - 1));
    updateDisableTimeView();
    // In this same pass of the run loop, where the week's box was just let
    // go: the next read's box takes its place before a frame could show it
    // going, and the grid never looks loaded while a box is still to come.
    needLoadSchoolSetting();
    notifyDelegate();
}

void TimeLimitViewController::notifyDelegate()
{
    if (auto d = delegate.lock()) d->enableRightBarButtonItem();
}

void TimeLimitViewController::dayValueChanged(const id&)
{
    // Remembering the choice lets a later load stay on this day. Edits already lie in
    // `limitTimeList`, so changing the day loses none of them.
    chosenDay_ = daySelected->selectedSegmentIndex();
    updateDisableTimeView();
    setSchoolSet();
}

void TimeLimitViewController::updateDisableTimeView()
{
    const NSInteger day = daySelected->selectedSegmentIndex();
    // The control gives -1 when no segment is selected. Otherwise the day picks 24 entries in a
    // row: Tuesday, segment 2, at 13 hours is entry 2 × 24 + 13 = 61.
    if (day < 0 || day > 6 || limitTimeList.size() < kWeekHours) return;
    for (int h = 0; h < 24; ++h)
        if (auto* cell = hourCell(h)) cell->setButtonState(formatTimeSetFromString(limitTimeList[day * 24 + h]));
}

CustomButton* TimeLimitViewController::hourCell(int hour) const
{
    return dynamic_cast<CustomButton*>(disableTimeView->viewWithTag(kFirstHourTag + hour));
}

// ---- Editing -------------------------------------------------------------------

void TimeLimitViewController::setEntry(int hour, unsigned stat)
{
    const NSInteger day = daySelected->selectedSegmentIndex();
    // Before a whole week is loaded there is no entry to write, so the edit does not reach the
    // list.
    if (day < 0 || day > 6 || hour < 0 || hour > 23 || limitTimeList.size() < kWeekHours) return;
    limitTimeList[day * 24 + hour] = formatTimeSetFromInt(stat, 1);
}

void TimeLimitViewController::CustomButton_Clicked(CustomButton* cell, unsigned)
{
    // 15 means that all four quarters are locked, so a tap has nothing to change.
    if (cell->editableStat() == 15) return;
    cell->setAllEditableButtonState();
    // The state is read from the cell after the change; the list must get the new state, or the
    // next repaint would undo the tap.
    setEntry(static_cast<int>(cell->tag() - kFirstHourTag), cell->stat());
}

void TimeLimitViewController::CustomButton_LongPressed(CustomButton* cell, unsigned stat)
{
    auto chooser = CustomAlertView::init(std::static_pointer_cast<UIAlertViewDelegate>(strong()));
    chooser->mdelegate = std::static_pointer_cast<CustomAlertViewDelegate>(strong());
    // The chooser answers later through the delegate and carries only this tag to say which cell
    // it was opened for.
    chooser->setTag(cell->tag());
    chooser->editableState = cell->editableStat();
    chooser->setButtonSelectedWithState(stat);
    chooser->show();
}

void TimeLimitViewController::CustomAlertView_buttonClicked(CustomAlertView* chooser, unsigned stat)
{
    NX_LOG("state:%i", stat);
    // The day is not carried along: setEntry writes to the day selected when the answer comes. The
    // cell and the list are changed together so that they agree.
    auto* cell = dynamic_cast<CustomButton*>(disableTimeView->viewWithTag(chooser->tag()));
    if (!cell) return;
    cell->setButtonState(stat);
    setEntry(static_cast<int>(chooser->tag() - kFirstHourTag), stat);
}

void TimeLimitViewController::alertView_clickedButtonAtIndex(UIAlertView*, NSInteger buttonIndex)
{
    if (buttonIndex == 0) Constant::setIsPromptTimeEdit(true);
}

// ---- Saving ----------------------------------------------------------------------

void TimeLimitViewController::prepareCommit(const id&) { commit(); }

void TimeLimitViewController::commit()
{
    flash(view().get(), L("timelimitviewctrl_submitting"));
    if (limitTimeList.size() < kWeekHours) return;
    // Everything the worker needs is read here, on the main thread.
    const NSString week = weekString(limitTimeList);
    const bool synced = syncWebAndSoft->on();
    const int second = index;
    // The same week tapped again while it is on its way sends nothing more.
    Exchange(strong())
        .through(&TimeLimitViewController::saves_)
        .holding<&TimeLimitViewController::saving_>(
            {week, synced ? NSString("1") : NSString("0"), NSString::stringWithFormat("%d", second)})
        // A week the service did not take is told, sync or not, and never
        // ends with the protect mode's "ok".
        .saying([](TimeLimitViewController&, const Replied<TimeSettingReturnMessage>& reply) {
            // An empty text leaves a taken week without a message at this point; updateCommit
            // tells the outcome at the end of the chain.
            return weekTaken(reply) ? NSString() : resultText(reply, false);
        })
        .send(
            [week] { return TimeSetting::init()->UDGamePeriod(week); },
            [week, synced, second](TimeLimitViewController& screen, const Replied<TimeSettingReturnMessage>& reply) {
                screen.weekAnswered(reply, week, synced, second);
            });
}

void TimeLimitViewController::weekAnswered(const Replied<TimeSettingReturnMessage>& reply, const NSString& week,
                                           bool synced, int second)
{
    // A week that was not taken stops the chain, so neither the second grid nor the protect mode
    // is sent after it.
    if (!weekTaken(reply)) return;
    if (!synced) return updateCommit();
    // Through the saves' gate: a newer save on its way tells its own result
    // and sends the protect mode itself.
    Exchange(strong())
        .through(&TimeLimitViewController::saves_)
        .send(
            [week, second] {
                auto request = TimeSetting::init();
                return second != 0 ? request->UDUrlPeriod(week) : request->UDGamePeriod(week);
            },
            [](TimeLimitViewController& screen, const Replied<TimeSettingReturnMessage>&) { screen.updateCommit(); });
}

void TimeLimitViewController::updateCommit()
{
    if (!modeKnown_) {
        // A mode the screen never received is not the parent's choice: the
        // week goes alone, and the service keeps the mode it has; the
        // week's outcome passes.
        flash(view().get(), L("timelimitviewctrl_editsuccess"));
    } else if (btnNet->selected() || btnScr->selected()) {
        // The boxes become one number: network alone 1 + 0 - 1 = 0, screen alone 0 + 2 - 1 = 1,
        // both 1 + 2 - 1 = 2. updateProtectSet reads the same numbers back, so the two must change
        // together. Neither box would give -1, which the branch above keeps out.
        uploadProtectSet((btnNet->selected() ? 1 : 0) + (btnScr->selected() ? 2 : 0) - 1);
    } else {
        flash(view().get(), L("protectsettingviewctrl_limitonemode"));
    }
    // The delegate is told in all three cases, and does not wait for the answer to the protect
    // mode.
    notifyDelegate();
}

void TimeLimitViewController::uploadProtectSet(int cmdType)
{
    // The week is saved: that is what the box says while the mode goes.
    Exchange exchange(strong());
    sendTimeConfig(exchange.waiting(L("timelimitviewctrl_editsuccess")), ProtectSetting::protectModeBody(cmdType));
}

// ---- Protect mode ------------------------------------------------------------------

void TimeLimitViewController::loadProtectSet(bool loading)
{
    Exchange exchange(strong());
    if (loading) exchange.waiting(L("timelimitviewctrl_loading"));
    loadTimeConfig(exchange, &TimeLimitViewController::updateProtectSet);
}

void TimeLimitViewController::updateProtectSet(const Replied<ProtectSettingReturnMessage>& reply)
{
    // A read that did not come, was refused or names no mode (a missing or
    // unknown CmdType) leaves the mode unknown: both boxes empty and dimmed,
    // and a save sends no mode until the parent chooses one.
    const std::optional<int> mode = protectModeOf(reply);
    const int v = mode.value_or(-1);
    // Screen is set for 1 and 2, network for 0 and 2. The test of `mode` keeps both boxes empty
    // when there is none; the -1 serves the log.
    btnScr->setSelected(mode && v > 0);
    btnNet->setSelected(mode && v % 2 == 0);
    setModeKnown(mode.has_value());
    NX_LOG("cmdType %i", v);
    NX_LOG("isNetStop %i", btnNet->selected() ? 1 : 0);
    NX_LOG("isScreenHold %i", btnScr->selected() ? 1 : 0);
}

void TimeLimitViewController::setModeKnown(bool known)
{
    modeKnown_ = known;
    for (UIButton* box : {btnScr.get(), btnNet.get()}) box->setAlpha(known ? 1 : 0.4);
}

void TimeLimitViewController::toProtectModeScr(const id&)
{
    NX_LOG("toProtectModeScr");
    // From an unknown mode both boxes are empty, so the first tap selects just this one and a save
    // would send 1. A second tap leaves a known mode with neither box set, for which updateCommit
    // shows a message and sends no mode.
    btnScr->setSelected(!btnScr->selected());
    setModeKnown(true);  // the parent's choice, from what the boxes show
}

void TimeLimitViewController::toProtectModeNet(const id&)
{
    NX_LOG("toProtectModeNet");
    btnNet->setSelected(!btnNet->selected());
    setModeKnown(true);
}

// ---- The rest ---------------------------------------------------------------------

void TimeLimitViewController::switchValueChanged(const id&) { Constant::isSyncTimeAndSoftTimeSetting(syncWebAndSoft->on()); }

void TimeLimitViewController::syncChange(const id&)
{
    // weekAnswered's target follows `index`, so it is updated before the reload. The week read
    // then replaces the list, along with hours painted but not saved.
    index = static_cast<int>(sync->selectedSegmentIndex());
    reload();
}

void TimeLimitViewController::reload() { startLoad(); }

void TimeLimitViewController::goBack()
{
    // An embedded grid without a navigation controller has nothing to pop.
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void TimeLimitViewController::removeLabTime()
{
    if (labExactTime) labExactTime->removeFromSuperview();
}

// ---- School locks --------------------------------------------------------------------

namespace {

// Minutes of the day of an "HH:mm" time; nothing when it does not read so.
std::optional<int> minutesOfDay(const NSString& text)
{
    auto parts = text.isNil() ? std::vector<NSString>{} : text.componentsSeparatedByString(":");
    // "07:30" gives 7 × 60 + 30 = 450. The range ends at "23:59", 1439; "24:00" gives nothing.
    if (parts.size() != 2 || parts[0].length() == 0 || parts[1].length() == 0) return std::nullopt;
    const int h = parts[0].intValue(), m = parts[1].intValue();
    if (h < 0 || h > 23 || m < 0 || m > 59) return std::nullopt;
    return h * 60 + m;
}

}  // namespace

void TimeLimitViewController::needLoadSchoolSetting()
{
    // Either way the load ends with the protect mode: directly here, or by way of getSchoolData
    // and updateSchoolSet.
    if (!shouldLoadSchool_) {
        loadProtectSet(true);
        return;
    }
    // While the set is empty setSchoolSet returns at once, so changing the day during the read
    // applies no old locks.
    mSchoolSet.clear();
    getSchoolData();
}

void TimeLimitViewController::getSchoolData()
{
    using School = std::vector<std::shared_ptr<TimeHighSettingDataStruct>>;
    Exchange(strong()).waiting(L("timelimitviewctrl_loading")).send(
        [] {
            School school;
            if (auto reply = TimeInfo::shareTimeInfo()->RQTimePeriodList()) {
                for (const auto& period : reply->list()) {
                    // Only periods of type "1" count as school periods. The list is gathered
                    // without touching the screen, and a missing reply yields an empty one, so the
                    // chain still goes on.
                    if (period->type() != "1") continue;
                    school.push_back(TimeHighSettingDataStruct::fromPeriod(*period));
                }
            }
            return school;
        },
        [](TimeLimitViewController& screen, const School& school) {
            for (const auto& record : school) screen.addSchoolDataByDataStruct(record);
            screen.updateSchoolSet();
        });
}

bool TimeLimitViewController::addSchoolDataByDataStruct(const std::shared_ptr<TimeHighSettingDataStruct>& record)
{
    // Each load adds to the same store, so without this test a reload would hold every period
    // twice.
    for (const auto& held : mSchoolData)
        if (held->sameAs(*record)) return false;
    mSchoolData.push_back(record);
    return true;
}

void TimeLimitViewController::updateSchoolSet()
{
    // School mode may have been switched off while the periods were on their way, so it is tested
    // again before the locks are set.
    if (shouldLoadSchool_) {
        getSchoolSet();
        setSchoolSet();
    }
    loadProtectSet(true);
}

void TimeLimitViewController::getSchoolSet()
{
    if (mSchoolData.empty()) return;
    std::vector<std::shared_ptr<TimeHighSettingDataStruct>> days[7];
    for (const auto& period : mSchoolData) {
        if (period->detailStr().isNil()) continue;
        // A period counts for each day it names: "1,3" puts it under Monday, index 0, and
        // Wednesday, index 2.
        for (const auto& part : period->detailStr().componentsSeparatedByString(",")) {
            const int day = part.intValue();
            if (part.length() > 0 && day >= 1 && day <= 7) days[day - 1].push_back(period);  // others have no day
        }
    }
    mSchoolSet.clear();
    for (const auto& periods : days) {
        SchoolDay day;
        // The first period stored for a day decides whether the day is a holiday; if it is, the
        // day stays without times and locks nothing.
        if (!periods.empty() && periods.front()->holiday() != "1") {
            for (const auto& p : periods) {
                // The periods of a day merge into one span, gaps included: 08:00 to 11:30 and
                // 13:00 to 16:45 give 480 to 1005. A time that cannot be read is passed over.
                if (auto start = minutesOfDay(p->titleStr()); start && (!day.min || *start < *day.min)) day.min = start;
                if (auto end = minutesOfDay(p->titleStr_1()); end && (!day.max || *end > *day.max)) day.max = end;
            }
        }
        // Days without periods are added too, since setSchoolSet needs all seven and finds them by
        // position.
        mSchoolSet.push_back(day);
    }
}

void TimeLimitViewController::setSchoolSet()
{
    const NSInteger segment = daySelected->selectedSegmentIndex();
    if (mSchoolSet.size() < 7 || segment < 0 || segment > 6) return;
    // The segments begin with Sunday and the set with Monday: segment 0 takes entry 6, and segment
    // 1 takes entry 0.
    const SchoolDay& day = mSchoolSet[segment == 0 ? 6 : segment - 1];
    for (int h = 0; h < 24; ++h) {
        unsigned lock = 0;
        if (day.min && day.max) {
            // For 480 to 1005 this gives 8, 0, 16 and 45: hour 8 is locked from its minute 0,
            // hours 9 to 15 wholly, and hour 16 up to minute 45. An end at 16:00 would leave hour
            // 16 free.
            const int sh = *day.min / 60, sm = *day.min % 60, eh = *day.max / 60, em = *day.max % 60;
            if (h == sh && h == eh)  // a span inside one hour locks only what lies between its ends
                lock = CustomButton::getStatByMinute(sm, true) & (em == 0 ? 15u : CustomButton::getStatByMinute(em, false));
            else if (h == sh)
                lock = CustomButton::getStatByMinute(sm, true);
            else if (h > sh && h < eh)
                lock = 15;
            else if (h == eh)
                lock = em == 0 ? 0 : CustomButton::getStatByMinute(em, false);
        }
        // Hours outside the span are written as well, with 0, which clears the locks left by the
        // day shown before.
        if (auto* cell = hourCell(h)) cell->setButtonEditableState(lock);
    }
}

NX_SCREEN_FACTS(TimeLimitViewController, {
    .stops = {"pc-time-hours"},
    .reached = "the PC time tab's and the phone's grids",
    .sends = {sentBy<TimeLimitViewController>({"RQGamePeriod", "UDGamePeriod", "UDUrlPeriod",
                                               "RQPeriod", "UDTimeConfig", "RQTimeConfig"})},
    .sendingControls = {sendingControl<TimeLimitViewController>("PC hour grid", "UDGamePeriod", "saving_"),
                        sendingControl<TimeLimitViewController>("phone hour grid", "UDGamePeriod", "saving_")},
    .roundTrips = {{"PC weekly grid, no sync", "UDGamePeriod", "`TimeTab.PaintedHoursAreSavedAndComeBackOnReload`"},
                   {"PC weekly grid, sync on (tab)", "UDGamePeriod + UDUrlPeriod",
                    "`TimeTab.TheSyncControlsInTheBarSendASavedWeekToTheWebGridToo`"}},
    .keeps = "the hours painted and not yet sent",
    .leftBy = "with the screen it lies in",
    .signalStops = {SignalStop::PhoneTime}
});

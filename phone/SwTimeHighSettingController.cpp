/*
 * Shows a phone's weekly time settings in two sides: home embeds a grid screen, school lists
 * periods under seven weekdays. mTableViewData is the flat list of periods; dispatchData derives
 * mTableSectionData from it, and the table reads the sections, so a change to the list shows once
 * dispatchData and reloadTableViewData have run. Requests go through Exchange. School-side
 * refreshes, additions and deletions supersede periodsGate_, so an older list reply cannot undo
 * them. adding_ and deleting_ hold repeated requests, and deletions_ keeps periods being deleted
 * out of an addition's body.
 */
#include "phone/SwTimeHighSettingController.h"

#include <algorithm>

#include "app/AppText.h"
#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "exchange/Exchange.h"
#include "phone/PhoneParts.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "ui/UIBarButtonItemTint.h"

namespace {

// The school protect mode is asked for this long after the periods.
constexpr NSTimeInterval kSchoolModeDelay = 0.1;

// A period as a row of a weekday section.
class PeriodRow : public ArraySectionItem {
public:
    // Shares the period with the screen's list instead of copying it. A deletion relies on this:
    // it finds the list entry by comparing pointers.
    explicit PeriodRow(std::shared_ptr<TimeHighSettingDataStruct> period) : period_(std::move(period)) {}
    NSString titleStr() const override { return period_->titleStr(); }
    NSString titleStr_1() const override { return period_->titleStr_1(); }
    NSString remark() const override { return period_->remark(); }
    // Writes through to the shared period, so a period that stands under several weekdays changes
    // its remark in those rows together.
    void setRemark(const NSString& remark) override { period_->setRemark(remark); }
    const std::shared_ptr<TimeHighSettingDataStruct>& period() const { return period_; }

private:
    std::shared_ptr<TimeHighSettingDataStruct> period_;
};

// The text is left empty here and set in viewDidLoad. lblSchoolTitle starts from this style too,
// and the builder then gives it its own colour and size.
std::shared_ptr<UILabel> legend(CGRect frame)
{
    auto label = UILabel::initWithFrame(frame);
    label->font = UIFont::boldSystemFontOfSize(13);
    label->textColor = UIColor::whiteColor();
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

// Nil, empty, "0" and "(null)", the text Foundation prints for a nil object, count as no holiday;
// another value such as "1" counts as one.
bool marksHoliday(const NSString& holiday)
{
    return !holiday.isNil() && holiday.length() > 0 && holiday != NSString("(null)") && holiday != NSString("0");
}

}  // namespace

// The interface file: the home/school choice and the legend on top, the two
// side containers below, the toolbar at the bottom.
template <>
const bool UINibFile<SwTimeHighSettingController>::registered = (UINib::registerNib(NSStringFromClass(typeid(SwTimeHighSettingController)), [](NSObject* owner) {
    auto* screen = dynamic_cast<SwTimeHighSettingController*>(owner);
    auto self = std::static_pointer_cast<NSObject>(owner->shared_from_this());
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(UIColor::colorWithRed(0.1, 0.12, 0.16, 1));
    // The two blank titles fix the number of segments; viewDidLoad writes the words. Segment 0 is
    // home and segment 1 is school, and the rest of the code tests the index as zero or not zero.
    screen->seg = UISegmentedControl::initWithItems({NSString(""), NSString("")});
    screen->seg->setFrame(CGRectMake(20, 20, 280, 32));
    screen->seg->setSelectedSegmentIndex(0);
    screen->seg->addTarget(self, NX_SEL(SwTimeHighSettingController, segValueChanged), UIControlEventValueChanged);
    screen->lblHomeTitle = legend(CGRectMake(10, 8, 300, 20));
    screen->ivHomeAllow = UIImageView::initWithFrame(CGRectMake(10, 38, 24, 18));
    screen->ivHomeAllow->setImage(UIImage::imageNamed("TimeHour_midle"));
    screen->lblHomeAllow = legend(CGRectMake(40, 36, 100, 22));
    screen->ivHomeForbidden = UIImageView::initWithFrame(CGRectMake(160, 38, 24, 18));
    screen->ivHomeForbidden->setImage(UIImage::imageNamed("TimeHour_midle_down"));
    screen->lblHomeForbidden = legend(CGRectMake(190, 36, 100, 22));
    // Despite their names, setHomeView and setSchoolView are views, not setters. Neither is added
    // to the page here, because switchView puts in the one chosen.
    screen->setHomeView = UIView::initWithFrame(CGRectMake(0, 70, 320, 290));
    screen->setSchoolView = UIView::initWithFrame(CGRectMake(0, 70, 320, 290));
    screen->lblSchoolTitle = legend(CGRectMake(10, 0, 300, 24));
    screen->lblSchoolTitle->textColor = UIColor::colorWithRed(1, 0.81, 0, 1);
    screen->lblSchoolTitle->font = UIFont::boldSystemFontOfSize(12);
    // The table ends above the toolbar.
    screen->tableView_ = UITableView::initWithFrame(CGRectMake(0, 26, 320, 227), UITableViewStylePlain);
    screen->tableView_->setBackgroundColor(UIColor::clearColor());
    screen->tableView_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(owner->shared_from_this()));
    screen->tableView_->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(owner->shared_from_this()));
    screen->setSchoolView->addSubview(screen->lblSchoolTitle);
    screen->setSchoolView->addSubview(screen->tableView_);
    // The top edge matches the end of the table: the container starts at 70, the table 26 below
    // that, and 70 + 26 + 227 = 323. Moving one of these means moving the others.
    screen->toolBar = UIView::initWithFrame<UIToolbar>(CGRectMake(0, 323, 320, 44));
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{screen->seg, screen->lblHomeTitle, screen->ivHomeAllow,
                                                              screen->lblHomeAllow, screen->ivHomeForbidden,
                                                              screen->lblHomeForbidden, screen->toolBar})
        view->addSubview(v);
    return std::vector<id>{view};
}), true);

// Read from the user defaults at each call. It decides whether the home/school choice is offered;
// which side is on show is a different question, answered by showsSchool.
bool SwTimeHighSettingController::isSchool() const
{
    return NSUserDefaults::standardUserDefaults()->stringForKey("ManagerType") == NSString("School");
}

void SwTimeHighSettingController::viewDidLoad()
{
    seg->setTitle(L("timehightctrl_home"), 0);
    seg->setTitle(L("timehightctrl_school"), 1);
    lblHomeTitle->setText(L("timehightctrl_yellocoulduse"));
    lblHomeAllow->setText(L("timehightctrl_allow"));
    lblHomeForbidden->setText(L("timehightctrl_forbidden"));
    lblSchoolTitle->setText(L("timehightctrl_allowoutsidetimeset"));
    navigationItem()->setRightBarButtonItem(veskBarItem(L("timehightctrl_refresh"), std::static_pointer_cast<NSObject>(strong()),
                                                         NX_SEL0(SwTimeHighSettingController, refreshTimeHighSetting)));
    // The buttons are put in place while the bar stays hidden; refreshTimeHighSetting shows the
    // bar once the school side is chosen.
    showOrHideToolBarItem(true);
    showOrHideToolBar(false);
    // The tags must be set before switchView below, which finds the container to remove by its
    // tag.
    setHomeView->setTag(kHomeViewTag);
    setSchoolView->setTag(kSchoolViewTag);
    seg->setTag(kSegTag);
    setHomeView->setFrame(CGRectMake(0, 70, 320, 290));
    setSchoolView->setFrame(CGRectMake(0, 70, 320, 290));
    navigationItem()->title = L(isSchool() ? "timehightctrl_highsetting" : "timehightctrl_timesetting");
    showOrHiddenSeg(isSchool());
    // A newly built control starts at segment 0, so the side remembered in side_ is put back
    // before the page is chosen from it.
    seg->setSelectedSegmentIndex(side_);
    // The chosen side's page is in the view from the start, so a view built
    // again gets its table scrolled back.
    switchView(side_);
    tableView_->sectionHeaderHeight = 5;
    tableView_->sectionFooterHeight = 0;
    tableView_->setEditing(true, true);
    // The table is in editing mode whenever it holds periods: the days'
    // title rows must still open and close their sections.
    tableView_->allowsSelectionDuringEditing = true;
}

// Runs on the first showing and again on return from the pushed editor. That second refresh can
// read the list while an addition is still on its way, the case addData's reply step deals with.
void SwTimeHighSettingController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    refreshTimeHighSetting();
}

void SwTimeHighSettingController::segValueChanged(const id&) { refreshTimeHighSetting(); }

// The segmented control and the home legend share the strip above the containers, so one is hidden
// whenever the other shows.
void SwTimeHighSettingController::showOrHiddenSeg(bool shown)
{
    seg->setHidden(!shown);
    for (UIView* v : std::initializer_list<UIView*>{lblHomeTitle.get(), lblHomeAllow.get(), lblHomeForbidden.get(),
                                                    ivHomeAllow.get(), ivHomeForbidden.get()})
        v->setHidden(shown);
}

void SwTimeHighSettingController::showOrHideToolBar(bool shown) { toolBar->setHidden(!shown); }

void SwTimeHighSettingController::showOrHideToolBarItem(bool shown)
{
    if (!shown) {
        toolBar->setItems({});
        return;
    }
    const id self = std::static_pointer_cast<NSObject>(strong());
    auto add = barButtonItemWithTint(UIColor::colorWithRed(0, 0.85, 0, 1), L("timehightctrl_addsetting"), self,
                                     NX_SEL0(SwTimeHighSettingController, addTimeHighSetting));
    auto deleteAll = barButtonItemWithTint(UIColor::colorWithRed(0.85, 0, 0, 1), L("timehightctrl_deleteall"), self,
                                           NX_SEL0(SwTimeHighSettingController, deleteAllHightSeting));
    add->width = deleteAll->width = 70;
    // The flexible space takes up the free width and pushes both buttons to the right end of the
    // bar.
    toolBar->setItems({UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr, SEL{}),
                       add, deleteAll});
}

// A container that is not in the page is not found, and nothing happens. Removal does not destroy
// it, since the screen's own pointer still holds it.
void SwTimeHighSettingController::removeViewByTag(NSInteger tag)
{
    if (UIView* v = view()->viewWithTag(tag)) v->removeFromSuperview();
}

// Calling this for the side already shown is harmless: UIKit moves a subview added again to the
// front. For the same reason the toolbar must be raised afterwards, as the containers span 70 to
// 360 and would cover it from 323 down.
void SwTimeHighSettingController::switchView(NSInteger index)
{
    removeViewByTag(index ? kHomeViewTag : kSchoolViewTag);
    view()->addSubview(index ? setSchoolView : setHomeView);
    view()->bringSubviewToFront(toolBar.get());
}

void SwTimeHighSettingController::refreshTimeHighSetting()
{
    // The side is also kept in side_, which outlasts the view, so that viewDidLoad can restore it.
    const NSInteger index = side_ = seg->selectedSegmentIndex();
    switchView(index);
    // The add and delete-all items serve the school side's periods.
    showOrHideToolBar(index != 0);
    if (index != 0) {
        // The gate is superseded before the list is emptied, so a reply still on its way cannot
        // add its periods to the new list. The table is reloaded straight after the emptying, so
        // it does not go on showing rows whose sections are gone.
        periodsGate_.supersede();
        destroyTableViewDataArray();
        reloadTableViewData();
        getData();
        // The protect mode follows a moment later, on the run loop's clock.
        Exchange(strong()).after(kSchoolModeDelay, [](SwTimeHighSettingController& screen) { screen.getSchoolModeSetting(); });
        return;
    }
    // The previous grid goes first; otherwise two views with the same tag would lie on top of each
    // other.
    if (UIView* old = setHomeView->viewWithTag(kTimeLimitTag)) old->removeFromSuperview();
    // The grid screen is made anew at each home refresh, so the day chosen in the old one is
    // carried across; the first time there is none.
    const std::optional<NSInteger> day = homeGrid_ ? homeGrid_->chosenDay() : std::nullopt;
    homeGrid_ = UIViewController::init<TimeLimitViewController>();
    // The day is handed over before view() is first asked for, because that call loads the grid's
    // view.
    homeGrid_->setChosenDay(day);
    homeGrid_->view()->setFrame(CGRectMake(0, 0, 320, 292));
    homeGrid_->view()->setTag(kTimeLimitTag);
    homeGrid_->setShouldLoadSchool(isSchool());
    setHomeView->addSubview(homeGrid_->view());
}

// The side is captured when the request goes out, so the reply is sorted for the side that asked
// even if the user has switched since. The callers empty the list beforehand, as showPeriods adds
// to what is there.
void SwTimeHighSettingController::getData()
{
    // Which periods are kept is read now, on the main thread.
    const bool school = showsSchool();
    // A list read before a later refresh or change of the parent's is no
    // longer the truth: it would bring a deleted period back.
    Exchange(strong())
        .through(&SwTimeHighSettingController::periodsGate_)
        .waiting(L("timehightctrl_loading"))
        .send([] { return TimeInfo::shareTimeInfo()->RQTimePeriodList(); },
              [school](SwTimeHighSettingController& screen, const Replied<TiemPeriodVo>& reply) {
                  screen.showPeriods(reply, school);
              });
}

// A hidden control means there is no choice of sides, which counts as home.
bool SwTimeHighSettingController::showsSchool() const { return !seg->hidden() && seg->selectedSegmentIndex() != 0; }

// A failed reply adds nothing, but the sections are still rebuilt, so the table shows the seven
// days, empty after a refresh.
void SwTimeHighSettingController::showPeriods(const Replied<TiemPeriodVo>& reply, bool school)
{
    if (reply) {
        for (const auto& p : reply->list()) {
            if (!p) continue;
            NX_LOG("sttm:%@ week:%@ , count:%d\n", p->sttm(), p->week(), static_cast<int>(reply->list().size()));
            // Type "1" marks a school period. The comparison keeps the ones of the side asked for:
            // with school true, a period of type "0" gives false != true and is skipped; with
            // school false it stays.
            if ((p->type() == NSString("1")) != school) continue;
            // Duplicates within the reply are dropped without an alert, since the user did not
            // enter them.
            addTableViewDataByDataStruct(TimeHighSettingDataStruct::fromPeriod(*p), false);
        }
    }
    dispatchData();
    reloadTableViewData();
}

// Sorts the flat list into weekdays and rebuilds the sections from it. A period is not copied: one
// valid on several days is shared by a row under each of them.
void SwTimeHighSettingController::dispatchData()
{
    std::vector<std::vector<std::shared_ptr<TimeHighSettingDataStruct>>> days(kWeekdays);
    for (const auto& period : periods()) {
        // detailStr holds day numbers separated by commas, 1 for Monday to 7 for Sunday. Nil
        // counts as empty and puts the period under no day.
        const std::string week = period->detailStr().isNil() ? std::string() : period->detailStr().str();
        size_t start = 0;
        while (start <= week.size()) {
            // The last piece has no comma after it, so the search result is clamped to the length.
            // For "1,3" the first pass reads "1" up to position 1, the second starts at 2 and ends
            // at 3 with "3", and start then becomes 4, past the length of 3, which ends the loop.
            const size_t comma = std::min(week.find(',', start), week.size());
            const NSString piece(week.substr(start, comma - start));
            const int day = piece.intValue();
            // Empty pieces and numbers outside 1 to 7 are dropped, which keeps the index within
            // the seven days. Day 3 goes to days[2].
            if (piece.length() > 0 && day >= 1 && day <= kWeekdays) days[static_cast<size_t>(day - 1)].push_back(period);
            start = comma + 1;
        }
    }
    // A new set of seven sections: overlapping refreshes never add up.
    keepOpenDays();
    // The open flags live in the sections dropped here, so they have to be saved before this
    // point.
    mTableSectionData.clear();
    for (int i = 0; i < kWeekdays; ++i) {
        const auto& day = days[static_cast<size_t>(i)];
        std::vector<std::shared_ptr<ArraySectionItem>> rows;
        for (const auto& period : day) rows.push_back(std::make_shared<PeriodRow>(period));
        auto section = ArraySectionController::initWithArray(std::move(rows), strong());
        // The first period of a day decides whether its title carries the holiday mark; a day
        // without periods has none.
        section->setHoliday(!day.empty() && marksHoliday(day.front()->holiday()) ? L("timehightctrl_holiday") : NSString(""));
        section->setTitle(getDateStrByIndex(i + 1));
        section->setTitleTextColor(UIColor::whiteColor());
        section->setTitleAlternativeTextColor(UIColor::whiteColor());
        section->setUseOnlyWhiteImages(true);
        section->setOpen(openDays_[static_cast<size_t>(i)]);
        NSLog("arrayController.title %@", section->title());
        mTableSectionData.push_back(section);
    }
}

// Takes the weekday counted from 1, Monday, to 7, Sunday; a number outside that range gives a nil
// string. dispatchData counts from 0 and therefore adds one.
NSString SwTimeHighSettingController::getDateStrByIndex(int index)
{
    static const char* const keys[] = {"timehightctrl_monday",   "timehightctrl_tuesday", "timehightctrl_wednesday",
                                       "timehightctrl_thursday", "timehightctrl_friday",  "timehightctrl_saturday",
                                       "timehightctrl_sunday"};
    return index >= 1 && index <= kWeekdays ? L(keys[index - 1]) : NSString();
}

void SwTimeHighSettingController::getSchoolModeSetting() { loadTimeConfig(strong(), &SwTimeHighSettingController::updateSchoolModeSetting); }

// Without a reply the title keeps what it last said.
void SwTimeHighSettingController::updateSchoolModeSetting(const Replied<ProtectSettingReturnMessage>& reply)
{
    if (!reply) return;
    // 0 names the network cut, 1 the screen lock and 2 both, joined by a plus sign. Other numbers
    // bring back the general title set in viewDidLoad.
    const int mode = reply->cmdType1().intValue();
    NX_LOG("cmdType1 %i", mode);
    const NSString now = L("timehightctrl_nowschoolprotectmode");
    switch (mode) {
    case 0: lblSchoolTitle->setText(NSString::stringWithFormat("%@%@", now, L("timehightctrl_closenet"))); break;
    case 1: lblSchoolTitle->setText(NSString::stringWithFormat("%@%@", now, L("timehightctrl_lockscreen"))); break;
    case 2:
        lblSchoolTitle->setText(
            NSString::stringWithFormat("%@%@+%@", now, L("timehightctrl_closenet"), L("timehightctrl_lockscreen")));
        break;
    default: lblSchoolTitle->setText(L("timehightctrl_allowoutsidetimeset"));
    }
}

// Gives callers a list to read even when none is held. The result is a reference, so it must not
// be used after the list has been changed or reset.
const std::vector<std::shared_ptr<TimeHighSettingDataStruct>>& SwTimeHighSettingController::periods() const
{
    static const std::vector<std::shared_ptr<TimeHighSettingDataStruct>> none;
    return mTableViewData ? *mTableViewData : none;
}

// Leaves an existing list alone, so it can be called before each addition.
void SwTimeHighSettingController::initTableViewDataArray()
{
    if (!mTableViewData) mTableViewData.emplace();
}

// With no sections there is nothing to copy, and the flags keep their last values. A refresh
// depends on that: destroyTableViewDataArray saves them and clears the sections, and dispatchData
// calls this again before the new ones exist.
void SwTimeHighSettingController::keepOpenDays()
{
    for (size_t i = 0; i < mTableSectionData.size() && i < openDays_.size(); ++i) openDays_[i] = mTableSectionData[i]->isOpen();
}

// The open flags are saved first, because clearing the sections would lose them.
void SwTimeHighSettingController::destroyTableViewDataArray()
{
    keepOpenDays();
    mTableViewData.reset();
    mTableSectionData.clear();
}

// An index outside the list is ignored. Editing mode ends with the last period, as there is
// nothing left to delete.
void SwTimeHighSettingController::deleteDataStructFromDataArrayByDataIndex(NSInteger index)
{
    if (index < 0 || index >= getTableViewDataCount()) return;
    mTableViewData->erase(mTableViewData->begin() + index);
    if (mTableViewData->empty()) setTableEditByEditTag(false);
}

// Adds the period unless an equal one, by sameAs, is already held, and tells the caller which
// happened. The alert is for periods entered by the user; lists read from the service pass false.
bool SwTimeHighSettingController::addTableViewDataByDataStruct(const std::shared_ptr<TimeHighSettingDataStruct>& period,
                                                               bool showErr)
{
    initTableViewDataArray();
    for (const auto& held : *mTableViewData)
        if (held->sameAs(*period)) {
            if (showErr) Constant_alert(L("timehightctrl_settingexist"), nullptr);
            return false;
        }
    mTableViewData->push_back(period);
    return true;
}

// Editing mode is what offers the delete controls, so it follows from whether periods are held.
void SwTimeHighSettingController::reloadTableViewData()
{
    tableView_->reloadData();
    tableView_->setEditing(getTableViewDataCount() > 0, false);
}

// An addition sends the list whole: a period whose deletion is on its way
// stays out of it, or the service would store it again.
NSString SwTimeHighSettingController::getSubmissionStr() const
{
    // When nothing is left after leaving those out, the result is a nil string rather than an
    // empty body.
    const auto kept = deletions_.kept(periods());
    return kept.empty() ? NSString() : periodsBody(kept, 0, kept.size());
}

NSString SwTimeHighSettingController::getSubmissionStrByIndex(NSInteger index) const
{
    if (index < 0 || index >= getTableViewDataCount()) return NSString();
    // The last argument is the end of the range and is not itself included: index 2 passes 2 and 3
    // and so covers one period.
    return periodsBody(periods(), static_cast<size_t>(index), static_cast<size_t>(index) + 1);
}

// The delegate is set before the push, so the finished period comes back through
// AddTimeViewCtrl_addTimeViewCallBack.
void SwTimeHighSettingController::addTimeHighSetting()
{
    auto editor = AddTimeViewCtrl::init();
    editor->delegate = strong();
    if (auto* nav = navigationController()) nav->pushViewController(editor, true);
}

void SwTimeHighSettingController::AddTimeViewCtrl_addTimeViewCallBack(AddTimeViewCtrl*,
                                                                     const std::shared_ptr<TimeHighSettingDataStruct>& record)
{
    // The editor composes every period as a home one; added from the school
    // side it is a school period, or it would be listed on neither side.
    if (record && showsSchool()) record->setType("1");
    // The period must join the list before the next line, because getSubmissionStr composes the
    // body from that list. An equal period already held brings up the alert and nothing is sent.
    if (!addTableViewDataByDataStruct(record, true)) return;
    addData(getSubmissionStr());
}

void SwTimeHighSettingController::addData(const NSString& body)
{
    // The list's mark as the addition goes (a held tap changes nothing).
    auto mark = std::make_shared<ReplyGate::Ticket>();
    const bool sent = Exchange(strong()).holding<&SwTimeHighSettingController::adding_>({body}).send(
        [body] {
            // This step works on its own copy of the body and does not touch the screen; the
            // screen is handed to the reply step below.
            auto reply = TimeInfo::shareTimeInfo()->ADTimePeriod(body);
            if (commandSucceeded(reply)) NX_LOG("ADTimePeriod:%@", reply->desc());
            return reply;
        },
        [mark](SwTimeHighSettingController& screen, const Replied<MessageInfo>& reply) {
            const bool added = commandSucceeded(reply);
            // A list read while the addition was on its way (the refresh when
            // the editor goes) may predate it: the side is read again. A
            // refused addition changed nothing, so that read stands.
            if (added && !screen.periodsGate_.isNewest(*mark) && screen.showsSchool()) {
                // The same order as in refreshTimeHighSetting: earlier reads lose their claim,
                // then the list is emptied, then it is read again.
                screen.periodsGate_.supersede();
                screen.destroyTableViewDataArray();
                screen.reloadTableViewData();
                screen.getData();
            }
            // The outcome last, over the read's loading box, so that it is
            // seen: it depends on the read this step may send.
            flash(screen.view().get(), resultText(reply, added));
        });
    // The ticket exists only after the send, when the reply step has already been made, so it
    // travels through the shared mark. Taking it also invalidates list reads sent before the
    // addition.
    if (sent) *mark = periodsGate_.supersede();
}

// Every period listed goes, those already on their way included: the same
// delete-all tapped again while it is on its way sends nothing more.
void SwTimeHighSettingController::deleteAllHightSeting() { deleteAll(periods()); }

// The periods are captured by value, so the reply step removes exactly the ones that were sent,
// not others that joined the list in the meantime. An empty list gives a nil body, which
// sendDelete answers with the no-data notice.
void SwTimeHighSettingController::deleteAll(const PeriodDeletions::Periods& periods)
{
    const NSString body = periods.empty() ? NSString() : periodsBody(periods, 0, periods.size());
    sendDelete(body, periods, [periods](SwTimeHighSettingController& screen) { screen.deleteAllComplete(periods); });
}

// The list may have been reset or read again since the deletion was sent. That is why its presence
// is checked and the deleted periods are taken out one set from another, instead of clearing
// everything.
void SwTimeHighSettingController::deleteAllComplete(const PeriodDeletions::Periods& deleted)
{
    if (mTableViewData) PeriodDeletions::removeFrom(*mTableViewData, deleted);
    if (getTableViewDataCount() == 0) setTableEditByEditTag(false);
    dispatchData();
    reloadTableViewData();
}

// An index outside the list leads to a nil body and a null period, and sendDelete stops at the nil
// body. lastIndex is kept as a first guess for deleteOneComplete.
void SwTimeHighSettingController::deleteOneKey(NSInteger index)
{
    lastIndex = index;
    const bool held = index >= 0 && index < getTableViewDataCount();
    deleteOne(getSubmissionStrByIndex(index), held ? periods()[static_cast<size_t>(index)] : nullptr);
}

// The completion carries the period itself, because its index may no longer be right when the
// reply arrives.
void SwTimeHighSettingController::deleteOne(const NSString& body, const std::shared_ptr<TimeHighSettingDataStruct>& period)
{
    sendDelete(body, period ? PeriodDeletions::Periods{period} : PeriodDeletions::Periods{},
               [period](SwTimeHighSettingController& screen) { screen.deleteOneComplete(period); });
}

// Uses lastIndex if the period there still equals the deleted one, and searches otherwise. Say
// lastIndex is 3 but a new read moved the period to 1: the check at 3 fails, the search finds 1,
// and that entry goes. If it is no longer listed, the table is left as it is.
void SwTimeHighSettingController::deleteOneComplete(const std::shared_ptr<TimeHighSettingDataStruct>& deleted)
{
    if (!deleted) return;
    const auto& held = periods();
    NSInteger at = lastIndex;
    if (at < 0 || at >= getTableViewDataCount() || !held[static_cast<size_t>(at)]->sameAs(*deleted)) {
        auto found = std::find_if(held.begin(), held.end(), [&](const auto& p) { return p->sameAs(*deleted); });
        if (found == held.end()) return;
        at = found - held.begin();
    }
    deleteDataStructFromDataArrayByDataIndex(at);
    dispatchData();
    reloadTableViewData();
}

// The common path of single and whole deletions: it refuses an empty body, sends at most one
// deletion per body at a time, and runs the completion after success.
void SwTimeHighSettingController::sendDelete(const NSString& body, const PeriodDeletions::Periods& periods,
                                             std::function<void(SwTimeHighSettingController&)> completion)
{
    NX_LOG("deleteData info: %@", body);
    if (body.isNil() || body.length() == 0) {
        flash(view().get(), L("timehightctrl_nodata"));
        return;
    }
    // The same periods deleted again while their deletion is on its way
    // send nothing more.
    const bool sent = Exchange(strong())
                          .holding<&SwTimeHighSettingController::deleting_>({body})
                          .saying([](SwTimeHighSettingController&, const Replied<MessageInfo>& reply) {
                              return resultText(reply, commandSucceeded(reply));
                          })
                          .closing([body](SwTimeHighSettingController& screen) { screen.deletions_.ended(body); })
                          .send(
                              [body] {
                                  auto reply = TimeInfo::shareTimeInfo()->DELTimePeriodList(body);
                                  if (commandSucceeded(reply)) NX_LOG("删除%@", reply->desc());
                                  return reply;
                              },
                              [completion = std::move(completion)](SwTimeHighSettingController& screen,
                                                                   const Replied<MessageInfo>& reply) {
                                  // A deletion the service did not take keeps the table's rows.
                                  if (commandSucceeded(reply)) completion(screen);
                              });
    if (!sent) return;
    // Both steps belong to a deletion that was really sent. Superseding drops list replies that
    // could still contain the periods, and going records them under the body until ended is called
    // with the same body; in between, getSubmissionStr leaves them out.
    periodsGate_.supersede();
    deletions_.going(body, periods);
}

// The table can ask while the sections are cleared, as during a refresh, so a section that does
// not exist has no rows.
NSInteger SwTimeHighSettingController::tableView_numberOfRowsInSection(UITableView*, NSInteger section)
{
    return section >= 0 && static_cast<size_t>(section) < mTableSectionData.size()
               ? mTableSectionData[static_cast<size_t>(section)]->numberOfRow()
               : 0;
}

std::shared_ptr<UITableViewCell> SwTimeHighSettingController::tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath ip)
{
    if (ip.section < 0 || static_cast<size_t>(ip.section) >= mTableSectionData.size()) return nullptr;
    return mTableSectionData[static_cast<size_t>(ip.section)]->cellForRow(ip.row);
}

// The section decides what a tap means; a title row opens or closes its day.
void SwTimeHighSettingController::tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath ip)
{
    if (ip.section >= 0 && static_cast<size_t>(ip.section) < mTableSectionData.size())
        mTableSectionData[static_cast<size_t>(ip.section)]->didSelectCellAtRow(ip.row);
}

void SwTimeHighSettingController::tableView_commitEditingStyle_forRowAtIndexPath(UITableView*,
                                                                            UITableViewCellEditingStyle style,
                                                                            NSIndexPath ip)
{
    // Row 0 is the day's title and cannot be deleted. The periods follow it, so row 1 stands for
    // rows[0].
    if (style != UITableViewCellEditingStyleDelete || ip.row < 1 || ip.section < 0 ||
        static_cast<size_t>(ip.section) >= mTableSectionData.size())
        return;
    const auto& rows = mTableSectionData[static_cast<size_t>(ip.section)]->content();
    if (static_cast<size_t>(ip.row - 1) >= rows.size()) return;
    // The section hands back its general item type; the cast recovers the row that knows its
    // period.
    auto* row = dynamic_cast<PeriodRow*>(rows[static_cast<size_t>(ip.row - 1)].get());
    if (!row) return;
    const auto& held = periods();
    // Rows share their period with the list, so comparing pointers finds the entry. A period for
    // days 1 and 3 is one entry, and deleting it under Wednesday therefore removes it from Monday
    // too.
    auto at = std::find(held.begin(), held.end(), row->period());
    if (at != held.end()) deleteOneKey(at - held.begin());
}

// The sending controls name the members deleting_ and adding_ as text, so renaming either member
// means changing the string here as well.
NX_SCREEN_FACTS(SwTimeHighSettingController, {
    .stops = {"phone-periods", "phone-school-monday", "phone-period-deleted"},
    .sends = {sentBy<SwTimeHighSettingController>({"RQPeriod", "ADPeriod", "DLPeriod", "RQTimeConfig"})},
    .sendingControls = {sendingControl<SwTimeHighSettingController>("school periods deleted", "DLPeriod", "deleting_"),
                        sendingControl<SwTimeHighSettingController>("school period add", "ADPeriod", "adding_")},
    .roundTrips = {{"phone weekly grid (home side)", "UDGamePeriod",
                    "`PhonePeriodsTest.AnHourForbiddenOnTheHomeSideIsSavedAndShownOnReturn`"},
                   {"phone school period added, deleted", "ADPeriod, DLPeriod",
                    "`PhonePeriodsTest.APeriodAddedOnTheSchoolSideIsSentAndListedAsASchoolPeriod`"},
                   {"phone school periods deleted all", "DLPeriod",
                    "`PhonePeriodsTest.DeletingAllClearsTheDaysAndAnEmptyListHasNothingToDelete`"},
                   {"phone periods, change during refresh", "DLPeriod",
                    "`PhonePeriodsTest.APeriodDeletedWhileAnEarlierRefreshIsOnItsWayStaysDeleted`"},
                   {"phone school period added while a deletion is on its way", "ADPeriod, DLPeriod",
                    "`SchoolPeriodAddedWhileDeleting.TheAdditionNeverBringsTheDeletedPeriodsBack/*` (one or all "
                    "deleted, the deletion taken or refused)"}},
    .keeps = "the side chosen (home, school) and the day's periods",
    .leftBy = "another tab",
    .signalStops = {SignalStop::PhoneTime},
    .tab = Tab{.sets = {TabSet::Phone}, .place = 1, .image = "sjsz_g_vesk", .itemTitle = "tabbar_timeset",
               .navigationTitle = "tabbar_record"}
});

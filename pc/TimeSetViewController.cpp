#include "pc/TimeSetViewController.h"

#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "exchange/Exchange.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "protocol/TimeInfo.h"

namespace {

const CGRect kChildFrame = CGRectMake(0, 70, 320, 291);

}  // namespace

// The interface file: the segmented control above the pages.
template <>
const bool UINibFile<TimeSetViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(TimeSetViewController)), [](NSObject* owner) {
    auto* screen = dynamic_cast<TimeSetViewController*>(owner);
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 367));
    view->setBackgroundColor(UIColor::colorWithRed(0.1, 0.12, 0.16, 1));
    screen->seg = UISegmentedControl::initWithItems({"", "", ""});
    screen->seg->setFrame(CGRectMake(10, 20, 300, 36));
    screen->seg->setSelectedSegmentIndex(0);
    screen->seg->addTarget(std::static_pointer_cast<NSObject>(owner->shared_from_this()),
                           NX_SEL(TimeSetViewController, callBackSegmentValueChange), UIControlEventValueChanged);
    view->addSubview(screen->seg);
    return std::vector<id>{view};
}), true);

void TimeSetViewController::viewDidLoad()
{
    navigationItem()->title = L("timesetviewctrl_timeset");
    seg->setTitle(L("timesetviewctrl_timerangeset"), 0);
    seg->setTitle(L("timesetviewctrl_timelenset"), 1);
    seg->setTitle(L("timesetviewctrl_periodset"), 2);
    seg->setSelectedSegmentIndex(page_);
    showPage(page_);
}

void TimeSetViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // The grid is a page of this screen, not on the stack: it hears of the
    // return from here. Its first load reads the mode already.
    if (appeared_)
        if (auto* hours = dynamic_cast<TimeHourSetting*>(view()->viewWithTag(kHourTag))) hours->grid()->refreshProtectMode();
    appeared_ = true;
}

void TimeSetViewController::callBackSegmentValueChange(const id&)
{
    clearNavigatonItem();
    page_ = seg->selectedSegmentIndex();
    showPage(page_);
}

void TimeSetViewController::showPage(NSInteger page)
{
    switch (page) {
    case 2:
        showHightSetting();
        break;
    case 0:
        showSettingTimeHour();
        break;
    default:
        showSettingTimeLen();
        break;
    }
}

void TimeSetViewController::clearNavigatonItem()
{
    navigationItem()->setLeftBarButtonItem(nullptr);
    navigationItem()->setRightBarButtonItem(nullptr);
    navigationItem()->titleView = nullptr;
}

void TimeSetViewController::removeChildViews()
{
    for (NSInteger tag : {kAllowanceTag, kHourTag, kPeriodTag})
        if (auto* child = view()->viewWithTag(tag)) child->removeFromSuperview();
}

void TimeSetViewController::place(const std::shared_ptr<UIView>& child, NSInteger tag)
{
    child->setTag(tag);
    child->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(child);
}

void TimeSetViewController::showSettingTimeHour()
{
    removeChildViews();
    auto hours = TimeHourSetting::initWithFrame(kChildFrame);
    place(hours, kHourTag);
    // The page fills the tab down to the tab bar; the navigation bar, free on
    // this page, carries the grid's sync controls in place of the title.
    navigationItem()->titleView = hours->grid()->syncControls;
}

void TimeSetViewController::showSettingTimeLen()
{
    removeChildViews();
    place(SwTimeLenSetting::initWithFrame(kChildFrame), kAllowanceTag);
}

void TimeSetViewController::showHightSetting()
{
    removeChildViews();
    auto list = TimeHighSetting::initWithFrame(kChildFrame);
    list->delegate = strong();
    list->setTag(kPeriodTag);
    list->setBackgroundColor(UIColor::clearColor());
    Exchange(strong())
        .through(&TimeSetViewController::periodsRead_)
        .waiting(L("timesetviewctrl_loading"))
        .send([] { return TimeInfo::shareTimeInfo()->RQTimePeriodList(); },
              [list](TimeSetViewController& screen, const Replied<TiemPeriodVo>& periods) { screen.showPeriods(list, periods); });
}

void TimeSetViewController::showPeriods(const std::shared_ptr<TimeHighSetting>& list, const Replied<TiemPeriodVo>& periods)
{
    // Another page chosen meanwhile, or the view released by a memory
    // warning (which reads the page again when it loads), shows no list.
    if (page_ != 2 || !isViewLoaded()) return;
    if (periods) {
        for (const auto& period : periods->list()) {
            auto record = TimeHighSettingDataStruct::fromPeriod(*period);
            list->addTableViewDataByDataStruct(record, false);
            NX_LOG("%@  %@ , %d", record->titleStr(), record->detailStr(), static_cast<int>(list->getTableViewDataCount()));
        }
    }
    view()->addSubview(list);
    list->reloadTableViewData();
    list->loadTimeType();
    list->SetParentViewController(this);
    list->setTableEditByEditTag(true);
}

// ---- Bar buttons --------------------------------------------------------------------

void TimeSetViewController::addTimeHightNavigationBarItem()
{
    auto self = std::static_pointer_cast<NSObject>(strong());
    auto* list = dynamic_cast<TimeHighSetting*>(view()->viewWithTag(kPeriodTag));
    const bool hasRows = list && list->getTableViewDataCount() > 0;
    if (hasRows && list->isTableViewEdit())
        navigationItem()->setLeftBarButtonItem(
            veskBarItem(L("timesetviewctrl_deleteall"), self, NX_SEL0(TimeSetViewController, deleteALlTimeHighSetting)));
    else
        navigationItem()->setLeftBarButtonItem(
            veskBarItem(L("timesetviewctrl_add"), self, NX_SEL0(TimeSetViewController, addTimeHighSettingTableViewValue)));
    if (hasRows) {
        navigationItem()->setRightBarButtonItem(
            veskBarItem(L("timesetviewctrl_edit"), self, NX_SEL0(TimeSetViewController, editTimeHighSettingTableView)));
    } else {
        navigationItem()->setRightBarButtonItem(nullptr);
        mIsEditTimeHighSetTableView = false;
        if (list) list->showOrHiddenSubmission(false);
    }
}

void TimeSetViewController::editTimeHighSettingTableView()
{
    mIsEditTimeHighSetTableView = !mIsEditTimeHighSetTableView;
    if (auto* list = dynamic_cast<TimeHighSetting*>(view()->viewWithTag(kPeriodTag)))
        list->setTableEditByEditTag(mIsEditTimeHighSetTableView);
    addTimeHightNavigationBarItem();
}

// The period editor (and the countdown picker) report back to the views of
// this page: releasing them under the editor would drop the period added,
// or send a list not yet read again in place of the service's.
void TimeSetViewController::didReceiveMemoryWarning()
{
    auto* nav = navigationController();
    if (nav && nav->topViewController().get() != this) return;
    UIViewController::didReceiveMemoryWarning();
}

void TimeSetViewController::deleteALlTimeHighSetting()
{
    if (auto* list = dynamic_cast<TimeHighSetting*>(view()->viewWithTag(kPeriodTag))) list->deleteAllHightSeting(nullptr);
}

void TimeSetViewController::addTimeHighSettingTableViewValue()
{
    auto editor = AddTimeViewCtrl::init();
    editor->delegate = strong();
    if (auto* nav = navigationController()) nav->pushViewController(editor, true);
}

void TimeSetViewController::timeHighSettingView_DeletItemCallBack(TimeHighSetting*, bool) { addTimeHightNavigationBarItem(); }

// ---- The countdown view's host side ---------------------------------------------------------

void TimeSetViewController::timeLenSetting_timeLenViewCallBack(TimeLenSetting*, const id&)
{
    auto picker = TimeSelectViewController::init();
    picker->setDelegate(strong());
    if (auto* nav = navigationController()) nav->pushViewController(picker, true);
}

void TimeSetViewController::timeLenSetting_timeCountDown(TimeLenSetting*, bool counting) { isShowNavigationEditBtn(counting); }

void TimeSetViewController::isShowNavigationEditBtn(bool show)
{
    if (show)
        navigationItem()->setRightBarButtonItem(veskBarItem(L("timesetviewctrl_edit"), std::static_pointer_cast<NSObject>(strong()),
                                                              NX_SEL0(TimeSetViewController, editTimeLenSettingTableView)));
    else
        navigationItem()->setRightBarButtonItem(nullptr);
}

void TimeSetViewController::editTimeLenSettingTableView()
{
    auto* countDown = dynamic_cast<TimeLenSetting*>(view()->viewWithTag(kCountDownTag));
    if (!countDown) return;
    // The row leaves editing on its own when the countdown is removed: the
    // button turns from what the row shows, never from a remembered state.
    mIsEditTimeLenSetTableView = !countDown->isTableViewEdit();
    countDown->editTableView(mIsEditTimeLenSetTableView);
}

void TimeSetViewController::timeSelectViewController_timeSelectViewCallBack(TimeSelectViewController*, double seconds)
{
    setCountDownTimeShow(seconds);
}

void TimeSetViewController::setCountDownTimeShow(double seconds)
{
    auto* countDown = dynamic_cast<TimeLenSetting*>(view()->viewWithTag(kCountDownTag));
    if (!countDown) return;
    countDown->setTimeLabelValue(seconds);
    countDown->saveCurCountDownTimeToFile(seconds);
    countDown->reloadTableVIewDataByTimeValue(seconds);
    countDown->setCurCountDownTime(seconds);
    countDown->addCountDownTime();
}

NX_SCREEN_FACTS(TimeSetViewController, {
    .stops = {"pc-time-hours", "pc-time-quarters", "pc-time-daily", "pc-time-periods"},
    .sends = {sentBy<TimeLenSetting>({"ADCmd", "DLCmd"}),
              sentBy<TimeSetViewController>({"RQPeriod"}),
              sentBy<TimeHighSetting>({"ADPeriod", "DLPeriod", "RQTimeConfig", "UDTimeConfig"}),
              sentBy<SwTimeLenSetting>({"RQTimeConfig", "UDTimeConfig"})},
    .sendingControls = {sendingControl<SwTimeLenSetting>("daily allowance", "UDTimeConfig", "saving_"),
                        sendingControl<TimeLenSetting>("timed lock", "ADCmd", "sending_"),
                        sendingControl<TimeHighSetting>("PC period add", "ADPeriod", "adding_"),
                        sendingControl<TimeHighSetting>("PC periods deleted", "DLPeriod", "deleting_"),
                        sendingControl<TimeHighSetting>("PC period switch", "UDTimeConfig")},
    .roundTrips = {{"PC daily allowance", "UDTimeConfig", "`TimeTab.DailyAllowanceIsSavedAndShownAgainOnReturn`"},
                   {"PC periods added, edited, deleted (home)", "ADPeriod, DLPeriod",
                    "`TimeTab.PeriodsAreAddedEditedAndDeletedAndARefusedAddLeavesTheList`"},
                   {"PC period added while a deletion is on its way", "ADPeriod, DLPeriod",
                    "`PeriodAddedWhileDeleting.TheAdditionNeverBringsTheDeletedPeriodsBack/*` (one or all deleted, "
                    "the deletion taken or refused)"},
                   {"PC school periods", "DLPeriod",
                    "set by the school; the PC list refuses to swipe one away (same test); its delete-all sends them "
                    "with the rest, as it always did, and the list keeps what the service kept: "
                    "`TimeTab.DeleteAllSendsTheSchoolsPeriodsTooAndARefusalKeepsEveryRow`"},
                   {"PC period switch", "UDTimeConfig (TimeType)",
                    "`TimeTab.ThePeriodSwitchShowsAndChangesTheChosenPCsOwnRule`"},
                   {"PC lock-screen countdown granted, removed", "ADCmd (Type 0), DLCmd",
                    "`CountDown.StartsIsStoredSurvivesARestartAndIsRemoved`"}},
    .keeps = "the page chosen (hours, daily, periods) and what each shows",
    .leftBy = "another tab",
    .noSignalStop = ScreenFacts::kATab,
    .tab = Tab{.sets = {TabSet::Start, TabSet::PC}, .place = 1, .image = "sjsz_g_vesk", .itemTitle = "tabbar_timeset",
               .navigationTitle = "tabbar_record"}
});

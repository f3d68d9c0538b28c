/*
 * Shows a month calendar with a search button, checks the chosen day against the service's day and
 * passes an accepted one to the delegate. The calendar's callbacks copy its month and day into
 * shown_, which outlives the view, and initUI puts them back into a newly built calendar. The
 * search button reads the day from the calendar itself, found by its tag, and daysBefore decides
 * whether it lies in the window. The asking page and its kind are handed back untouched, so they
 * must be set before the search is tapped.
 */
#include "pc/RequestTimeSelect.h"

#include "app/AppText.h"
#include "app/ScreenFacts.h"
#include "app/Ulvo.h"
#include "pc/TypeStatisticsPage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/Constant.h"
#include "protocol/ServiceTime.h"
#include "ui/MonthCalendarView.h"

std::shared_ptr<RequestTimeSelect> RequestTimeSelect::init()
{
    return UIViewController::init<RequestTimeSelect>();
}

// Built whenever the view loads, so the page comes back whole after a
// memory warning released it under the records it opened.
void RequestTimeSelect::loadView()
{
    auto page = UIView::initWithFrame(CGRectMake(0, 0, 320, 480));
    page->setBackgroundColor(UIColor::blackColor());
    page->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    setView(page);
}

void RequestTimeSelect::viewDidLoad()
{
    UIViewController::viewDidLoad();
    initUI();
}

void RequestTimeSelect::initUI()
{
    auto self = std::static_pointer_cast<NSObject>(shared_from_this());
    setTitle(localized("requestTimeselect_recordsearch"));
    auto back = Ulvo::customBackButton(localized("requestTimeselect_back"), "button_vesk", NSString(), NSString());
    back->addTarget(self, NX_SEL(RequestTimeSelect, backBtnCallBack), UIControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::initWithCustomView(back));

    auto calendar = MonthCalendarView::initWithFrame(CGRectMake(0, 0, 320, 275));
    calendar->setTag(kCalendarTag);
    calendar->setBackgroundColor(UIColor::lightGrayColor());
    // The month goes in before the day, since moving to another month drops the chosen day. The
    // delegate is set only after both, so restoring them cannot call back into shown_. On the
    // first load the calendar's own dates are taken instead.
    if (shown_) {
        calendar->setCurrentMonthDate(shown_->month);
        calendar->setCurrentSelectDate(shown_->day);
    } else {
        shown_ = Shown{calendar->currentMonthDate(), calendar->currentSelectDate()};
    }
    calendar->setCalendarViewDelegate(std::static_pointer_cast<RequestTimeSelect>(self));
    view()->addSubview(calendar);

    auto image = UIImage::imageNamed("green_big_vesk.png");
    auto search = UIButton::buttonWithType(UIButtonTypeCustom);
    search->setBackgroundImage(image, UIControlStateNormal);
    // The button is as wide as its picture; if the picture does not load, 270 keeps it inside the
    // 320-wide page.
    search->setFrame(CGRectMake(25, 310, image ? image->size().width : 270, 45));
    search->setTitle(localized("requestTimeselect_searchreacord"), UIControlStateNormal);
    search->titleLabel()->font = UIFont::boldSystemFontOfSize(18);
    search->addTarget(self, NX_SEL(RequestTimeSelect, sureBtnCallBack), UIControlEventTouchUpInside);
    view()->addSubview(search);
    searchButton_ = search;
}

// Moving to another month lets the chosen day go; the calendar has done so
// by the time it tells.
void RequestTimeSelect::beforeMonthChange_willto(MonthCalendarView* calendar, CFGregorianDate month)
{
    shown_ = Shown{month, calendar->currentSelectDate()};
}

// Nothing needs moving when a month takes more or fewer rows: the search button stays at y = 310,
// below the calendar's 275.
void RequestTimeSelect::monthChanged_viewLeftTop_height(CFGregorianDate, CGPoint, CGFloat) {}

void RequestTimeSelect::selectDateChanged(CFGregorianDate date)
{
    // Only the day changes here; the month was stored by beforeMonthChange_willto.
    if (shown_) shown_->day = date;
}

void RequestTimeSelect::backBtnCallBack(const id&)
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Past days count positive and future ones negative: 2024-03-08 against a service day of
// 2024-03-10 gives 2, and 2024-03-11 gives -1. There is no result either when neither the
// service's day nor the local one parses.
std::optional<long> RequestTimeSelect::daysBefore(const NSString& day, const NSString& serviceTime)
{
    auto chosen = serviceDayFromString(day);
    if (!chosen) return std::nullopt;
    auto service = serviceDayFromString(serviceTime);
    if (!service) service = serviceDayFromString(Constant::currentTime());
    if (!service) return std::nullopt;
    return static_cast<long>((*service - *chosen).count());
}

void RequestTimeSelect::sureBtnCallBack(const id&)
{
    auto* calendar = dynamic_cast<MonthCalendarView*>(view()->viewWithTag(kCalendarTag));
    if (!calendar) return;
    const NSString day = calendar->getCurSelectData();
    const auto days = daysBefore(day, Constant::serverDay());
    // With a window of 3 the differences 0, 1 and 2 pass; 3 and -1 bring the alert, as does a day
    // that does not parse. The picker then stays open for another choice.
    if (!days || *days < 0 || *days > kWindowDays - 1) {
        Constant_alert(textAroundCount("requestTimeselect_infostart", kWindowDays, "requestTimeselect_infoend"), nullptr);
        return;
    }
    // The delegate is held weakly, so it is locked for the length of the call; if it is gone, the
    // tap does nothing.
    if (auto d = delegate())
        d->RequestTimeSelectView_callBackCtrl_callBackInfo_callBackCtrlType(this, mPreCtrlView, day, mPreCtrlType);
}

NX_SCREEN_FACTS(RequestTimeSelect, {
    .stops = {"range-picker"},
    .sendingControls = {sendingControl<TypeStatisticsPage>("category records search", "RQUrlAccess", "searching_")},
    .keeps = "the day picked",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab
});

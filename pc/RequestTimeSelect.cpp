#include "pc/RequestTimeSelect.h"

#include "app/AppText.h"
#include "app/Ulvo.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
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

void RequestTimeSelect::viewDidUnload()
{
    searchButton_.reset();
    if (calendar_) kept_ = Shown{calendar_->currentMonthDate(), calendar_->currentSelectDate()};
    calendar_.reset();
    UIViewController::viewDidUnload();
}

void RequestTimeSelect::initUI()
{
    auto self = std::static_pointer_cast<NSObject>(shared_from_this());
    setTitle(localized("requestTimeselect_recordsearch"));
    auto back = Ulvo::customBackButton(localized("requestTimeselect_back"), "button_vesk", NSString(), NSString());
    back->addTarget(self, NX_SEL(RequestTimeSelect, backBtnCallBack), UIControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::initWithCustomView(back));

    calendar_ = MonthCalendarView::initWithFrame(CGRectMake(0, 0, 320, 275));
    calendar_->setTag(kCalendarTag);
    calendar_->setBackgroundColor(UIColor::lightGrayColor());
    if (kept_) {
        calendar_->setCurrentMonthDate(kept_->month);
        calendar_->setCurrentSelectDate(kept_->day);
    }
    view()->addSubview(calendar_);

    auto image = UIImage::imageNamed("green_big_vesk.png");
    searchButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    searchButton_->setBackgroundImage(image, UIControlStateNormal);
    searchButton_->setFrame(CGRectMake(25, 310, image ? image->size().width : 270, 45));
    searchButton_->setTitle(localized("requestTimeselect_searchreacord"), UIControlStateNormal);
    searchButton_->titleLabel()->font = UIFont::boldSystemFontOfSize(18);
    searchButton_->addTarget(self, NX_SEL(RequestTimeSelect, sureBtnCallBack), UIControlEventTouchUpInside);
    view()->addSubview(searchButton_);
}

void RequestTimeSelect::backBtnCallBack(const id&)
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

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
    if (!days || *days < 0 || *days > kWindowDays - 1) {
        Constant_alert(NSString::stringWithFormat("%@%d%@", localized("requestTimeselect_infostart"), kWindowDays,
                                                  localized("requestTimeselect_infoend")),
                       nullptr);
        return;
    }
    if (auto d = delegate())
        d->RequestTimeSelectView_callBackCtrl_callBackInfo_callBackCtrlType(this, mPreCtrlView, day, mPreCtrlType);
}

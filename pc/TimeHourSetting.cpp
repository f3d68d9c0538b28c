/*
 * Fills a plain view with the weekly hour grid and runs the separate screen on which a countdown
 * length is picked. The page keeps the grid's controller alive itself, while the grid's view sits
 * among its subviews and is found again by tag. The picker screen builds its controls when its
 * view loads, notes the wheels' value as they turn, and on submit checks the length, hands it to
 * its delegate and pops itself. It neither stores nor sends the length; that is left to the
 * delegate.
 */
#include "pc/TimeHourSetting.h"

#include "app/AppText.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"

std::shared_ptr<TimeHourSetting> TimeHourSetting::initWithFrame(CGRect frame)
{
    auto host = UIView::initWithFrame<TimeHourSetting>(frame);
    host->addLimmiteViewCtrl();
    return host;
}

void TimeHourSetting::addLimmiteViewCtrl()
{
    // The old grid leaves first because both views carry kGridTag: with two present, a later
    // removal by tag could take the wrong one.
    removeLimiteViewCtrl();
    grid_ = UIViewController::init<TimeLimitViewController>();
    auto gridView = grid_->view();
    gridView->setFrame(CGRectMake(0, 0, 320, 291));
    gridView->setTag(kGridTag);
    addSubview(gridView);
}

void TimeHourSetting::removeLimiteViewCtrl()
{
    // The tag search covers the receiver too, so the check keeps a page with the same tag from
    // removing itself. grid_ is not cleared, so grid() still returns the last controller.
    if (auto* old = viewWithTag(kGridTag); old && old != this) old->removeFromSuperview();
}

// ---- Countdown picker ---------------------------------------------------------------

std::shared_ptr<TimeSelectViewController> TimeSelectViewController::init()
{
    return UIViewController::init<TimeSelectViewController>();
}

// Built whenever the view loads.
void TimeSelectViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    UIView* page = view().get();
    page->setFrame(CGRectMake(0, 0, 320, 480));
    page->setBackgroundColor(UIColor::blackColor());
    page->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    initUI();
}

void TimeSelectViewController::initUI()
{
    setTitle(L("timeselectviewctrl_lensetting"));
    auto self = std::static_pointer_cast<NSObject>(shared_from_this());
    navigationItem()->setLeftBarButtonItem(
        veskBarItem(L("timeselectviewctrl_back"), self, NX_SEL0(TimeSelectViewController, backBtnCallBack)));

    auto backdrop = UIImageView::initWithFrame(CGRectMake(0, 0, 320, 100));
    backdrop->setBackgroundColor(UIColor::blackColor());
    view()->addSubview(backdrop);

    auto picker = UIDatePicker::initWithFrame(CGRectMake(0, 70, 320, 300));
    picker->setTag(kPickerTag);
    picker->setBackgroundColor(UIColor::blueColor());
    picker->datePickerMode = UIDatePickerModeCountDownTimer;
    picker->setCountDownDuration(duration_);
    picker->addTarget(self, NX_SEL(TimeSelectViewController, durationChanged), UIControlEventValueChanged);
    view()->addSubview(picker);

    auto submit = UIButton::buttonWithType(UIButtonTypeCustom);
    auto image = UIImage::imageNamed("green_big_vesk");
    submit->setBackgroundImage(image, UIControlStateNormal);
    // The button is as wide as its picture, or 270 when the image cannot be loaded.
    submit->setFrame(CGRectMake(25, 310, image ? image->size().width : 270, 40));
    submit->titleLabel()->font = UIFont::boldSystemFontOfSize(16);
    submit->setTitle(L("timeselectviewctrl_submit"), UIControlStateNormal);
    submit->addTarget(self, NX_SEL0(TimeSelectViewController, submissionBtnCallBack), UIControlEventTouchUpInside);
    view()->addSubview(submit);
}

void TimeSelectViewController::submissionBtnCallBack()
{
    NX_LOG("刷新数据");
    auto* picker = dynamic_cast<UIDatePicker*>(view()->viewWithTag(kPickerTag));
    // Without the picker there is no length to hand over, so the screen closes and the delegate
    // hears nothing.
    if (!picker) {
        if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
        return;
    }
    const double duration = picker->countDownDuration();
    NX_LOG("====%@=%f", NSString::stringWithFormat("%d-%d", static_cast<int>(duration) / 3600,
                                                  static_cast<int>(duration) % 3600 / 60),
           duration);
    // Exactly 300 seconds passes; 240 brings the alert and leaves the screen open for another
    // choice.
    if (duration < kShortestCountDown) {
        Constant_alert(L("timeselectviewctrl_timesettinglimit"), nullptr);
        return;
    }
    // The delegate's step or the pop may drop the last other owner of this screen, and it is still
    // used after the first of them.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->timeSelectViewController_timeSelectViewCallBack(this, duration);
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void TimeSelectViewController::durationChanged(const id& sender)
{
    if (auto* picker = dynamic_cast<UIDatePicker*>(sender.get())) duration_ = picker->countDownDuration();
}

void TimeSelectViewController::backBtnCallBack()
{
    // Back goes to the root of the stack, whereas submit pops this screen alone; the delegate is
    // not told of the length.
    if (auto* nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

NX_SCREEN_FACTS(TimeSelectViewController, {
    .reached = "the lock-screen countdown's row, which no screen of the client shows",
    .keeps = "the wheels turned",
    .warnedBy = "PickerWheels.TheCountdownsWheelsTurnedComeBackAfterAMemoryWarning",
    .leftBy = "Submit or Back",
    .noSignalStop = ScreenFacts::kNoScreenOpensIt
});

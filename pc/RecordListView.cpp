#include "pc/RecordListView.h"

#include <cmath>

#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/Ulvo.h"
#include "pc/PCRecordCommon.h"
#include "pc/RecordPageController.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UITabBarController.h"
#include "protocol/Constant.h"

namespace {

constexpr NSInteger kFirstTag = 101, kSecondTag = 102, kPickerTag = 1;

}  // namespace

// The interface file: the day and the two switch buttons above the pages.
template <>
const bool UINibFile<RecordListView>::registered = (UINib::registerNib(NSStringFromClass(typeid(RecordListView)), [](NSObject* owner) {
    auto* screen = dynamic_cast<RecordListView*>(owner);
    auto self = std::static_pointer_cast<RecordListView>(owner->shared_from_this());
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(UIColor::blackColor());
    screen->dateLabel = addLabel(view.get(), CGRectMake(10, 6, 130, 24), 15, UIColor::whiteColor());
    auto tab = [&](NSInteger tag, CGFloat x, const char* key) {
        auto b = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        b->setFrame(CGRectMake(x, 3, 85, 30));
        b->setTag(tag);
        b->setTitle(L(key), UIControlStateNormal);
        b->addTarget(self, NX_SEL(RecordListView, typeChange), UIControlEventTouchUpInside);
        view->addSubview(b);
        return b;
    };
    screen->firstBtn = tab(kFirstTag, 140, "reclistview_web");
    screen->secondBtn = tab(kSecondTag, 230, "reclistview_soft");
    screen->scrollView = UIScrollView::initWithFrame(CGRectMake(0, 38, 320, 304));
    screen->scrollView->pagingEnabled = true;
    screen->scrollView->setDelegate(self);
    view->addSubview(screen->scrollView);
    return std::vector<id>{view};
}), true);

int RecordListView::pageAt(CGFloat x, CGFloat w)
{
    if (!(w > 0)) return 0;
    return static_cast<int>(std::floor((x - w / 2) / w)) + 1;
}

void RecordListView::viewDidLoad()
{
    showDay(day_.isNil() ? Constant::serverToday() : day_);
    scrollView->setContentSize(CGSizeMake(640, 304));
    reload(nullptr);
    // The web page first; a view built again scrolls back to the page it
    // showed, which selects that page's button.
    firstBtn->setSelected(true);
    secondBtn->setSelected(false);
    auto self = std::static_pointer_cast<NSObject>(shared_from_this());
    auto calendar = Ulvo::customBackButton(L("reclistview_calendar"), "button", NSString(), NSString());
    calendar->addTarget(self, NX_SEL(RecordListView, dateChanged), UIControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::initWithCustomView(calendar));
    auto refresh = Ulvo::customBackButton(L("reclistview_refresh"), "button", NSString(), NSString());
    refresh->addTarget(self, NX_SEL(RecordListView, reload), UIControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::initWithCustomView(refresh));
}

void RecordListView::showDay(const NSString& day)
{
    day_ = day;
    dateLabel->setText(day);
    setTitle(day);
}

void RecordListView::reload(const id&) { loadData(); }

void RecordListView::loadData()
{
    if (!urlView_ || !gameView_) {
        urlView_ = UIViewController::init<UrlViewController>();
        urlView_->dateString = dateLabel->text();
        gameView_ = UIViewController::init<GameViewController>();
        gameView_->dateString = dateLabel->text();
    } else if (urlView_->isViewLoaded() && urlView_->view()->superview() == scrollView.get()) {
        for (RecordPageController* page : {static_cast<RecordPageController*>(urlView_.get()), static_cast<RecordPageController*>(gameView_.get())}) {
            page->dateString = dateLabel->text();
            page->reload();
        }
        return;
    }
    // The pages go into this view's scroll view, also when the view was built
    // again after a memory warning; a page whose view went reads its records
    // again as its view loads.
    urlView_->view()->setFrame(CGRectMake(0, 0, 320, 304));
    scrollView->addSubview(urlView_->view());
    gameView_->view()->setFrame(CGRectMake(320, 0, 320, 304));
    scrollView->addSubview(gameView_->view());
}

void RecordListView::dateChanged(const id&)
{
    auto sheet = UIActionSheet::initWithTitle("\n\n\n\n\n\n\n\n\n\n\n", std::static_pointer_cast<RecordListView>(shared_from_this()),
                                              L("reclistview_cancel"), L("reclistview_ok"), {});
    sheet->setUserInteractionEnabled(true);
    auto picker = UIDatePicker::initWithFrame(CGRectMake(0, 0, 320, 216));
    picker->datePickerMode = UIDatePickerModeDate;
    picker->setTag(kPickerTag);
    if (auto day = Constant::stringToDate(dateLabel->text())) picker->setDate(day->timeIntervalSince1970());
    sheet->addSubview(picker);
    if (auto* tabs = tabBarController())
        sheet->showFromTabBar(tabs->tabBar());
    else
        sheet->showInView(view().get());
}

void RecordListView::actionSheet_didDismissWithButtonIndex(UIActionSheet* sheet, NSInteger index)
{
    if (index != 0) return;
    for (const auto& v : sheet->subviews())
        if (auto* picker = dynamic_cast<UIDatePicker*>(v.get())) {
            showDay(Constant::dateToString(NSDate::dateWithTimeIntervalSince1970(picker->date())).substringToIndex(10));
            reload(nullptr);
            return;
        }
}

void RecordListView::typeChange(const id& sender)
{
    auto* button = dynamic_cast<UIView*>(sender.get());
    const bool web = button && button->tag() == kFirstTag;
    firstBtn->setSelected(web);
    secondBtn->setSelected(!web);
    scrollView->setContentOffset(CGPointMake(web ? 0 : scrollView->frame().size.width, 0), true);
}

void RecordListView::scrollViewDidScroll(UIScrollView* sv)
{
    const int page = pageAt(sv->contentOffset().x, sv->frame().size.width);
    if (page != 0 && page != 1) return;
    firstBtn->setSelected(page == 0);
    secondBtn->setSelected(page == 1);
}

NX_SCREEN_FACTS(RecordListView, {
    .stops = {"pc-day-records", "pc-day-programs", "pc-day-sheet"},
    .sendingControls = {sendingControl<RecordPageController>("record to black list", "ADUrlRuleSelf ", "blackListing_")},
    .keeps = "the page chosen (sites, programs) and the pages loaded",
    .leftBy = "Back or another tab",
    .noSignalStop = ScreenFacts::kOverATab
});

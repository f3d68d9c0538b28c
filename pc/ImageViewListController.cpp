#include "pc/ImageViewListController.h"

#include <algorithm>
#include <cmath>

#include "app/AppText.h"
#include "app/NavigationBarImage.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/Ulvo.h"
#include "exchange/Exchange.h"
#include "pc/PCRecordCommon.h"
#include "platform/cfnetwork/NSURL.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UINib.h"
#include "protocol/Constant.h"
#include "ui/MonthCalendarView.h"

namespace {

constexpr CGFloat kPitch = 79;

// The interface file: the strip of thumbnails on top and the capture time
// right under it, so that the viewer's place follows without a gap and the
// time stays in sight above a tab bar.
const bool kNib = (UINib::registerNib(NSStringFromClass(typeid(ImageViewListController)), [](NSObject* owner) {
    auto* screen = dynamic_cast<ImageViewListController*>(owner);
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    screen->mImageView = UIImageView::initWithImage(nullptr);
    screen->mImageView->setFrame(CGRectMake(0, 0, 320, 96));
    screen->scrollview = UIScrollView::initWithFrame(CGRectMake(0, 4, 320, 70));
    screen->scrollview->setClipsToBounds(true);
    screen->mTimeLabel = UILabel::initWithFrame(CGRectMake(10, 74, 300, 22));
    screen->mTimeLabel->textColor = UIColor::whiteColor();
    screen->mTimeLabel->font = UIFont::systemFontOfSize(14);
    screen->mTimeLabel->setBackgroundColor(UIColor::clearColor());
    screen->mTimeLabel->textAlignment = UITextAlignmentCenter;
    view->addSubview(screen->mImageView);
    view->addSubview(screen->scrollview);
    view->addSubview(screen->mTimeLabel);
    return std::vector<id>{view};
}), true);

// A page came: a page that did not come is no day without captures (the
// service names no total and no capture).
bool pageCame(const Replied<CaptureReturnMessage>& result)
{
    return result && !(result->totalRecord().isNil() && result->list().empty());
}

}  // namespace

void ImageViewListController::viewDidLoad()
{
    setCurrentPage(1);
    setPageNum(20);
    setMoreString(L("app_more"));
    view()->setBackgroundColor(UIColor::blackColor());
    mImageView->setBackgroundColor(UIColor::clearColor());
    scrollview->setDelegate(std::static_pointer_cast<UIScrollViewDelegate>(strong()));
    auto self = std::static_pointer_cast<NSObject>(strong());
    navigationItem()->setRightBarButtonItem(veskBarItem(L("imageviewlistctrl_refresh"), self, NX_SEL0(ImageViewListController, refresh)));
    navigationItem()->setLeftBarButtonItem(veskBarItem(L("imageviewlistctrl_back"), self, NX_SEL0(ImageViewListController, goBack)));
    navigationItem()->titleView = titleLabel(NSString::stringWithFormat("%@%@", selectDate(), L("imageviewlistctrl_screenshotrecord")));
    picUrlArray_.clear();
    loadFirstPage(shownCapture_);
}

void ImageViewListController::refresh() { loadFirstPage(0); }

void ImageViewListController::loadFirstPage(size_t opensOn)
{
    // The strip keeps what it shows until the first page comes: a refresh
    // that fails leaves the captures in sight. It starts again at its
    // beginning, where the first page shows.
    scrollview->setContentOffset(CGPointZero);
    setCurrentPage(1);
    downList(1, opensOn, true);
}

void ImageViewListController::loadMore()
{
    if (gate_.busy()) return;
    // The page after the captures held and the last page that came (new
    // captures shift the service's pages on); the page counter moves when it came.
    downList(std::max(PageCursor::pageAfter(picUrlArray_.size(), pageNum()), currentPage() + 1), 0, false);
}

void ImageViewListController::downList(int page, size_t opensOn, bool boxed)
{
    const NSString day = selectDate();
    pageAsked_ = page;
    Exchange exchange(strong());
    exchange.through(&ImageViewListController::gate_);
    // The first page shows the waiting box; a further one the load-more button's spinner.
    if (boxed)
        exchange.waiting(L("imageviewlistctrl_iamgeloading"));
    else
        exchange.waiting([](ImageViewListController& screen) {
            return dynamic_cast<UIActivityIndicatorView*>(screen.scrollview->viewWithTag(kLoadMoreSpinnerTag));
        });
    exchange
        .saying([](ImageViewListController&, const Replied<CaptureReturnMessage>& result) {
            if (!pageCame(result)) return failureText(result, "imageviewlistctrl_loadfail");
            return result->list().empty() ? L("imageviewlistctrl_nomoreimage") : NSString();
        })
        .send([day, page] { return GetCapture::init()->capturePage(day, page); },
              [page, opensOn](ImageViewListController& screen, const Replied<CaptureReturnMessage>& result) {
                  // A page that did not come changes nothing (the parent
                  // is told), the first one too: the load-more button stays
                  // for the next tap.
                  if (!pageCame(result)) return;
                  screen.setCurrentPage(page);
                  screen.didFinishRequest(result.value(), opensOn);
              });
}

void ImageViewListController::setStripWidth(bool withLoadMore)
{
    const CGFloat width = 4 + kPitch * static_cast<CGFloat>(picUrlArray_.size()) + (withLoadMore ? 150 : 0);
    scrollview->setContentSize(CGSizeMake(width, 62));
}

void ImageViewListController::didFinishRequest(const std::shared_ptr<CaptureReturnMessage>& result, size_t opensOn)
{
    if (currentPage() == 1) picUrlArray_.clear();
    if (!result || result->list().empty()) {
        layoutThumbnails();
        if (UIView* more = scrollview->viewWithTag(kLoadMoreTag)) more->removeFromSuperview();
        setStripWidth(false);
        return;
    }
    // A capture a shifted page brings again is listed once.
    appendUnlisted(picUrlArray_, result->list(), [](const auto& a, const auto& b) { return sameRecord(a, b); });
    layoutThumbnails();
    showViewerAt(opensOn < picUrlArray_.size() ? opensOn : 0);

    const bool full = static_cast<int>(result->list().size()) == pageNum();
    UIView* more = scrollview->viewWithTag(kLoadMoreTag);
    if (!full && more) more->removeFromSuperview();
    if (full) {
        if (!more) {
            auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
            button->setTag(kLoadMoreTag);
            button->setTitle(L("imageviewlistctrl_loadmoreimage"), UIControlStateNormal);
            button->addTarget(std::static_pointer_cast<NSObject>(strong()), NX_SEL0(ImageViewListController, loadMore),
                              UIControlEventTouchUpInside);
            auto spinner = UIActivityIndicatorView::initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleGray);
            spinner->setTag(kLoadMoreSpinnerTag);
            spinner->setCenter(CGPointMake(-15, 15));
            button->addSubview(spinner);
            scrollview->addSubview(button);
            more = button.get();
        }
        // The button follows the last thumbnail.
        more->setFrame(CGRectMake(4 + kPitch * static_cast<CGFloat>(picUrlArray_.size()) + 5, 20, 140, 30));
    }
    setStripWidth(full);
    Ulvo::setNetworkActivityIndicatorVisible(false);
}

void ImageViewListController::scrollViewDidScroll(UIScrollView*)
{
    layoutThumbnails();
}

void ImageViewListController::layoutThumbnails()
{
    // Thumbnail i covers [4 + 79i, 4 + 79i + 75) of the strip.
    const CGRect seen = scrollview->bounds();
    const CGFloat count = static_cast<CGFloat>(picUrlArray_.size());
    const auto first = static_cast<size_t>(std::clamp<CGFloat>(std::floor(CGRectGetMinX(seen) / kPitch), 0, count));
    const auto end = static_cast<size_t>(std::clamp<CGFloat>(std::ceil((CGRectGetMaxX(seen) - 4) / kPitch), 0, count));
    std::vector<bool> shown(end > first ? end - first : 0, false);
    std::vector<std::shared_ptr<PixImageButton>> spare;
    const auto strip = scrollview->subviews();  // a copy: the loop below may remove views
    for (const auto& v : strip) {
        auto thumb = std::dynamic_pointer_cast<PixImageButton>(v);
        if (!thumb) continue;
        const NSInteger index = thumb->tag() - kFirstThumbTag;
        if (index >= static_cast<NSInteger>(first) && index < static_cast<NSInteger>(end) && !shown[static_cast<size_t>(index) - first])
            shown[static_cast<size_t>(index) - first] = true;
        else
            spare.push_back(std::move(thumb));
    }
    auto self = std::static_pointer_cast<NSObject>(strong());
    for (size_t i = first; i < end; ++i) {
        if (shown[i - first]) continue;
        std::shared_ptr<PixImageButton> thumb;
        if (spare.empty()) {
            thumb = PixImageButton::initWithPlaceholderImage(UIImage::imageNamed("loadingImage_M"));
            thumb->layer()->borderWidth = 1.0;
            thumb->layer()->borderColor = UIColor::grayColor();
            thumb->addTarget(self, NX_SEL(ImageViewListController, showPhotos), UIControlEventTouchUpInside);
            scrollview->addSubview(thumb);
        } else {
            thumb = std::move(spare.back());
            spare.pop_back();
        }
        showThumbnail(*thumb, i);
    }
    for (const auto& thumb : spare) thumb->removeFromSuperview();
}

void ImageViewListController::showThumbnail(PixImageButton& thumb, size_t index)
{
    thumb.setFrame(CGRectMake(4 + kPitch * static_cast<CGFloat>(index), 4, 75, 62));
    thumb.setTag(kFirstThumbTag + static_cast<NSInteger>(index));
    thumb.setImageURL(NSURL::URLWithString(picUrlArray_[index]->picThumb()));
}

void ImageViewListController::showPhotos(const id& sender)
{
    auto* thumb = dynamic_cast<UIView*>(sender.get());
    if (!thumb) return;
    const NSInteger index = thumb->tag() - kFirstThumbTag;
    if (index >= 0 && index < static_cast<NSInteger>(picUrlArray_.size())) showViewerAt(static_cast<size_t>(index));
}

void ImageViewListController::showViewerAt(size_t index)
{
    std::vector<std::shared_ptr<PixPhoto>> photos;
    for (const auto& capture : picUrlArray_)
        photos.push_back(MyPhoto::initWithImageURL(NSURL::URLWithString(capture->picPath()), capture->picName()));
    auto in = NSDateFormatter::init();
    in->setDateFormat("yyyy-MM-dd HH:mm:ss");
    auto out = NSDateFormatter::init();
    out->setDateFormat("HH:mm:ss");
    shownCapture_ = index;
    const auto time = in->dateFromString(picUrlArray_[index]->captureTime());
    mTimeLabel->setText(NSString::stringWithFormat("%@ %@", L("imageviewlistctrl_time"), time ? out->stringFromDate(*time) : NSString("")));
    // The viewer shown before goes: one viewer at a time.
    if (viewer_) {
        viewer_->showBarsWhenLeaving(false);
        viewer_->view()->removeFromSuperview();
    }
    viewer_ = PixPhotoViewController::initWithPhotoSource(MyPhotoSource::initWithPhotos(std::move(photos)));
    viewer_->view()->setFrame(CGRectMake(0, 96, 320, 300));
    viewer_->view()->setClipsToBounds(true);
    view()->addSubview(viewer_->view());
    // The embedded viewer hears no appearance of its own, so the screen does
    // what its appearance would: lay out the caption strip in the viewer's
    // frame and take the tab bar out of the way of the viewer's bottom.
    viewer_->setupScrollViewContentSize();
    NSNotificationCenter::defaultCenter()->postNotificationName("hideCustomTabBar", nullptr);
    keepOwnBarLook();
    viewer_->moveToPhotoAtIndex_animated(static_cast<NSInteger>(index), false);
}

void ImageViewListController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // A refresh's page, dropped when the screen was left, is asked again,
    // so the strip never stays older than the parent asked for.
    if (reloadOnReturn_) {
        reloadOnReturn_ = false;
        refresh();
    }
    if (viewer_) NSNotificationCenter::defaultCenter()->postNotificationName("hideCustomTabBar", nullptr);
}

void ImageViewListController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    // A page still on its way belongs to the screen left: it shows nothing
    // (its viewer would take the tab bar from the screen in front).
    reloadOnReturn_ = gate_.busy() && pageAsked_ == 1;
    gate_.supersede();
    if (!viewer_) return;
    NSNotificationCenter::defaultCenter()->postNotificationName("bringCustomTabBarToFront", nullptr);
    // The status bar a tap on the capture hid is the application's: the
    // screens after this one keep theirs.
    viewer_->showBarsWhenLeaving(animated);
}

void ImageViewListController::viewDidAppear(bool)
{
    // After the views inside have appeared, the viewer's among them.
    keepOwnBarLook();
}

void ImageViewListController::keepOwnBarLook()
{
    // The viewer's appearance marks the full-screen viewer as shown, which
    // turns every navigation bar's drawing into the viewer's bare black style.
    if (viewer_ && viewer_->view()->window()) UINavigationBar_CustomImage_setPhotoViewerShown(false);
}

void ImageViewListController::goBack()
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ImageTimeSelectView::loadView()
{
    auto v = UIView::initWithFrame(CGRectMake(0, 0, 320, 480));
    v->setBackgroundColor(UIColor::blackColor());
    v->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    setView(v);
    setTitle(L("imagetimeselectview_screenshotbrowser"));
    auto self = std::static_pointer_cast<NSObject>(shared_from_this());
    auto back = Ulvo::customBackButton(L("imagetimeselectview_back"), "button_vesk", NSString(), NSString());
    back->addTarget(self, NX_SEL(ImageTimeSelectView, backBtnCallBack), UIControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::initWithCustomView(back));
    auto calendar = MonthCalendarView::initWithFrame(CGRectMake(0, 0, 320, 275));
    calendar->setBackgroundColor(UIColor::lightGrayColor());
    calendar->setTag(kCalendarTag);
    v->addSubview(calendar);
    auto green = UIImage::imageNamed("green_big_vesk.png");
    auto search = UIButton::buttonWithType(UIButtonTypeCustom);
    search->setFrame(CGRectMake(25, 310, green ? green->size().width : 270, 45));
    search->setBackgroundImage(green, UIControlStateNormal);
    search->setTitle(L("imagetimeselectview_searchrecord"), UIControlStateNormal);
    search->titleLabel()->font = UIFont::boldSystemFontOfSize(18);
    search->addTarget(self, NX_SEL(ImageTimeSelectView, sureBtnCallBack), UIControlEventTouchUpInside);
    v->addSubview(search);
}

void ImageTimeSelectView::sureBtnCallBack(const id&)
{
    auto* calendar = dynamic_cast<MonthCalendarView*>(view()->viewWithTag(kCalendarTag));
    if (!calendar) return;
    const NSString day = calendar->getCurSelectData();
    NX_LOG("[Constant serverTime]:%@", Constant::serverTime());
    if (!inRecordDayWindow(day)) {
        Constant_alert(textAroundCount("imagetimeselectview_youcanview", 3, "imagetimeselectview_dayrecord"), nullptr);
        return;
    }
    auto list = ImageViewListController::init();
    list->setSelectDate(day);
    if (auto* nav = navigationController()) nav->pushViewController(list, true);
}

void ImageTimeSelectView::backBtnCallBack(const id&)
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

NX_SCREEN_FACTS(ImageTimeSelectView, {
    .stops = {"pc-capture-day"},
    .keeps = "the day picked",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab,
    .menuEntry = MenuEntry::CareCapturedPictures
});

NX_SCREEN_FACTS(ImageViewListController, {
    .stops = {"pc-captures"},
    .sends = {sentBy<ImageViewListController>({"RQCapturePic"})},
    .keeps = "the pages of thumbnails loaded",
    .leftBy = "Back",
    .signalStops = {SignalStop::Captures}
});

/*
 * Shows a paged guide of pictures with a dot control, and closes it when the reader pulls past the
 * last page. Scrolling and the dots drive each other: a tap on the dots scrolls the pages, and
 * each scroll step works out the current page and hands it back to the dots. A pull far enough
 * past the end shows an alert, removes the view and schedules the alert's dismissal.
 */
#include "app/HelpViewController.h"

#include <cmath>

#include "app/AppText.h"
#include "app/ScreenFacts.h"
#include "app/ScreenParts.h"
#include "exchange/Exchange.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINib.h"

namespace {

const bool registered = (UINib::registerNib(NSStringFromClass(typeid(HelpViewController)), [](NSObject* owner) -> std::vector<id> {
    auto* vc = static_cast<HelpViewController*>(owner);
    auto view = UIView::initWithFrame(overlayFrame());
    vc->scrollView = UIScrollView::initWithFrame(view->bounds());
    vc->scrollView->setDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(owner->shared_from_this()));
    view->addSubview(vc->scrollView);
    return {view};
}), true);

}  // namespace

// Pictures are numbered from 1 while the array starts at 0: with a prefix of "p", imgArray[0] is
// "p1.png". The prefix is a localized text, so each language can name its own set.
std::shared_ptr<ImageDataView> ImageDataView::init()
{
    auto data = std::make_shared<ImageDataView>();
    const NSString prefix = localized("imgDataview_img");
    for (int i = 1; i <= HelpViewController::kPages; ++i) data->imgArray.push_back(NSString::stringWithFormat("%@%d.png", prefix, i));
    return data;
}

// The alert has no button to close it, so the caller must keep the returned pointer and dismiss
// it.
std::shared_ptr<UIAlertView> endGuideScreen(UIViewController* screen, const NSString& message)
{
    auto alert = UIAlertView::initWithTitle(NSString(""), message, nullptr, NSString(), {});
    alert->show();
    removeWithCurlDown(screen->view().get(), 0.5, screen->shared_from_this());
    return alert;
}

void HelpViewController::viewDidLoad()
{
    view()->setBackgroundColor(UIColor::blackColor());
    // Read once; the content width and every page's frame come from it. At a width of 320, the
    // third page starts at 640.
    const CGSize size = scrollView->bounds().size;
    scrollView->pagingEnabled = true;
    scrollView->setContentSize(CGSizeMake(kPages * size.width, size.height));

    pageControl_ = DotPageControl::init();
    pageControl_->setNumberOfPages(kPages);
    pageControl_->setCenter(CGPointMake(view()->center().x, view()->bounds().size.height - 29));
    pageControl_->setCurrentPage(0);
    pageControl_->addTarget(shared_from_this(), NX_SEL(HelpViewController, pageControlClicked), UIControlEventValueChanged);
    // The dots change only on updateCurrentPageDisplay, so the page can be set during a scroll
    // without the dots flickering.
    pageControl_->setDefersCurrentPageDisplay(true);
    pageControl_->setType(1);
    pageControl_->setOnColor(UIColor::colorWithWhite(0.9, 1));
    pageControl_->setOffColor(UIColor::colorWithWhite(0.7, 1));
    pageControl_->setIndicatorDiameter(12);
    pageControl_->setIndicatorSpace(12);
    // Added to the view and not to the scroll view, so the dots stay put while the pages move.
    view()->addSubview(pageControl_);

    imageData = ImageDataView::init();
    scrollView->setBackgroundColor(UIColor::clearColor());
    for (int i = 0; i < kPages; ++i) {
        auto page = UIImageView::initWithFrame(CGRectMake(i * size.width, 0, size.width, size.height));
        page->setImage(UIImage::imageNamed(imageData->imgArray[i]));
        scrollView->addSubview(page);
    }
}

// The animated scroll reports its steps to scrollViewDidScroll, which may set the page back to the
// old one until the halfway point; the dots are redrawn when the animation ends.
void HelpViewController::pageControlClicked(const id& sender)
{
    const CGFloat width = scrollView->bounds().size.width;
    scrollView->setContentOffset(CGPointMake(width * pageControl_->currentPage(), scrollView->contentOffset().y), true);
}

void HelpViewController::scrollViewDidScroll(UIScrollView* sv)
{
    const CGFloat width = sv->bounds().size.width;
    const CGFloat x = sv->contentOffset().x;
    NX_LOG("pageWidth %f", width);
    NX_LOG("scrollView.contentOffset.x %f", x);
    // Before layout there is no page to tell.
    if (ended_ || width == 0) return;
    // The last page rests at (kPages - 1) * width, so only a pull beyond the content gets past
    // this. The flag is set first because further scroll steps can follow, and the ending must run
    // once.
    if (x > (kPages - 1) * width + kEndPull) {
        ended_ = true;
        theEndAlert_ = endGuideScreen(this, localized("helpviewctrl_info"));
        Exchange(strong()).after(1.0, [](HelpViewController& help) { help.endAlertViewDismiss(); });
        return;
    }
    // Rounds to the nearest page: at a width of 320, an offset of 150 gives page 0 and 170 gives
    // page 1.
    const int page = static_cast<int>(std::lround(x / width));
    if (page != pageControl_->currentPage()) {
        pageControl_->setCurrentPage(page);
        // Under a finger the dots follow at once; in a scroll started by the dots they wait for
        // its end.
        if (sv->dragging()) pageControl_->updateCurrentPageDisplay();
    }
}

void HelpViewController::scrollViewDidEndScrollingAnimation(UIScrollView* sv) { pageControl_->updateCurrentPageDisplay(); }

void HelpViewController::endAlertViewDismiss()
{
    if (theEndAlert_) theEndAlert_->dismissWithClickedButtonIndex(0, true);
    theEndAlert_.reset();
}

NX_SCREEN_FACTS(HelpViewController, {
    .stops = {"help-page", "help-page-3", "help-end"},
    .keeps = "the page turned to",
    .notWarned = "the login lays it inside its own view, which it leaves only by its own buttons",
    .leftBy = "a pull past its last page",
    .noSignalStop = ScreenFacts::kInsideTheLogin
});

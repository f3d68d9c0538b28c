// The screen captures of a day: the day picked in the calendar, the strip of
// thumbnails page by page, and the viewer on the capture tapped.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/ScreenKit.h"
#include "pc/ImageViewListController.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"
#include "protocol/Constant.h"
#include "tests/pc/PCRecordFixture.h"
#include "tools/snapshot/Snapshot.h"
#include "ui/MonthCalendarView.h"
#include "ui/PixImageView.h"

namespace {

class PCCaptures : public PCRecordFixture {
protected:
    void SetUp() override
    {
        PCRecordFixture::SetUp();
        Constant::setServerTime("2026-12-07 08:55:00");
        picker = ImageTimeSelectView::init();
        nav = UINavigationController::initWithRootViewController(picker);
        driver->show(nav);
    }

    // A tap on the day of the month the calendar shows (December 2026).
    void tapDay(int day)
    {
        auto* calendar = dynamic_cast<MonthCalendarView*>(picker->view()->viewWithTag(ImageTimeSelectView::kCalendarTag));
        const int cell = day + calendar->getMonthWeekday(calendar->currentMonthDate()) - 2;
        const CGFloat width = calendar->bounds().size.width / 7;
        const CGPoint at = CGPointMake(width * (cell % 7 + 0.5), MonthCalendarView::kTitleHeight + MonthCalendarView::kRowHeight * (cell / 7 + 0.5));
        driver->tapAt(calendar->convertPoint(at, nullptr));
    }
    ImageViewListController* open(int day)
    {
        tapDay(day);
        driver->tap(driver->buttonWithTitle(L("imagetimeselectview_searchrecord")));
        driver->advanceClock(1);
        return top<ImageViewListController>();
    }
    std::vector<PixImageButton*> thumbnails(ImageViewListController* list) const
    {
        std::vector<PixImageButton*> out;
        for (const auto& v : list->scrollview->subviews())
            if (auto* t = dynamic_cast<PixImageButton*>(v.get())) out.push_back(t);
        return out;
    }
    // The strip holds a thumbnail for each capture in its view and for no
    // other, and each shows its picture from the double (150 points wide).
    // The loader starts its downloads a moment after they are asked for, so
    // the clock moves on while the pictures come.
    bool thumbnailsLoaded(ImageViewListController* list)
    {
        auto loaded = [&] {
            const CGRect seen = list->scrollview->bounds();
            std::vector<NSInteger> expected, held;
            for (size_t i = 0; i < list->picUrlArray().size(); ++i) {
                const CGFloat x = 4 + 79 * static_cast<CGFloat>(i);
                if (x < CGRectGetMaxX(seen) && x + 75 > CGRectGetMinX(seen))
                    expected.push_back(ImageViewListController::kFirstThumbTag + static_cast<NSInteger>(i));
            }
            for (auto* t : thumbnails(list)) {
                auto image = t->currentImage();
                if (!image || image->size().width != 150) return false;
                held.push_back(t->tag());
            }
            std::sort(held.begin(), held.end());
            return !expected.empty() && held == expected;
        };
        return whileClockMoves(loaded);
    }
    // Scrolls the strip to its end.
    void toStripEnd(ImageViewListController* list)
    {
        UIScrollView* strip = list->scrollview.get();
        driver->scrollTo(strip, CGPointMake(std::max<CGFloat>(0, strip->contentSize().width - strip->bounds().size.width), 0));
    }
    bool whileClockMoves(const std::function<bool()>& done)
    {
        for (int step = 0; step < 100 && !done(); ++step) {
            driver->advanceClock(0.05);
            driver->pumpUntil(done, 0.1);
        }
        return done();
    }
    size_t viewersOnScreen() const
    {
        size_t n = 0;
        driver->findView([&](UIView& v) {
            if (dynamic_cast<PixPhotoViewController*>(v.viewController())) ++n;
            return false;
        });
        return n;
    }

    std::shared_ptr<ImageTimeSelectView> picker;
};

}  // namespace

TEST_F(PCCaptures, ADayPickedShowsItsThumbnailsAndATapOpensTheViewerOnThatCapture)
{
    tapDay(6);
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/capture-day-picker"));
    auto* list = open(6);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->selectDate(), "2026-12-06");
    ASSERT_TRUE(thumbnailsLoaded(list));
    EXPECT_EQ(list->picUrlArray().size(), 20u);
    ASSERT_TRUE(whileClockMoves([&] {
        auto page = list->viewer()->photoViews()[0];
        return page && page->imageView()->image && page->imageView()->image->size().width == 640;
    }));
    ASSERT_TRUE(settle());
    EXPECT_NE(list->scrollview->viewWithTag(ImageViewListController::kLoadMoreTag), nullptr);
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/thumbnails"));

    // The sixth thumbnail: the viewer moves to it and the time follows.
    driver->scrollTo(list->scrollview.get(), CGPointMake(300, 0));
    ASSERT_TRUE(driver->tap(list->scrollview->viewWithTag(ImageViewListController::kFirstThumbTag + 5)));
    ASSERT_NE(list->viewer(), nullptr);
    EXPECT_EQ(list->viewer()->currentPhotoIndex(), 5);
    EXPECT_EQ(list->mTimeLabel->text(), NSString::stringWithFormat("%@ 09:16:07", L("imageviewlistctrl_time")));
    ASSERT_TRUE(whileClockMoves([&] {
        auto page = list->viewer()->photoViews()[5];
        return page && page->imageView()->image && page->imageView()->image->size().width == 640;
    }));
    // The thumbnails the scroll brought in come on their own downloads.
    ASSERT_TRUE(thumbnailsLoaded(list));
    driver->advanceClock(1);
    // The capture time sits between the strip and the viewer, without gaps.
    const CGRect strip = list->view()->convertRect(list->scrollview->frame(), nullptr);
    const CGRect time = list->view()->convertRect(list->mTimeLabel->frame(), nullptr);
    const CGRect viewer = list->view()->convertRect(list->viewer()->view()->frame(), nullptr);
    EXPECT_EQ(CGRectGetMaxY(strip), CGRectGetMinY(time));
    EXPECT_EQ(CGRectGetMaxY(time), CGRectGetMinY(viewer));
    // The bar keeps its face and the day's title while the viewer shows.
    const snapshot::Image shot = snapshot::renderView(driver->window());
    const size_t at = 4 * (static_cast<size_t>(shot.width) * 40 + 70);
    EXPECT_LT(shot.rgba[at] + shot.rgba[at + 1] + shot.rgba[at + 2], 3 * 200) << "a bare white bar";
    EXPECT_EQ(dynamic_cast<UILabel*>(list->navigationItem()->titleView.get())->superview(),
              list->navigationController()->navigationBar());
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/capture-viewer"));
    driver->tap(list->scrollview->viewWithTag(ImageViewListController::kFirstThumbTag + 6));
    driver->tap(list->scrollview->viewWithTag(ImageViewListController::kFirstThumbTag + 5));
    EXPECT_EQ(viewersOnScreen(), 1u) << "repeated taps leave one viewer";

    // At the strip's end the last thumbnail and the load-more button; the
    // next page brings the last six.
    toStripEnd(list);
    ASSERT_TRUE(thumbnailsLoaded(list));
    ASSERT_NE(list->scrollview->viewWithTag(ImageViewListController::kFirstThumbTag + 19), nullptr);
    EXPECT_EQ(list->scrollview->viewWithTag(ImageViewListController::kFirstThumbTag + 19)->frame().origin.x, 4 + 79 * 19);
    ASSERT_TRUE(driver->tap(list->scrollview->viewWithTag(ImageViewListController::kLoadMoreTag)));
    ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching(); }, 10));
    EXPECT_EQ(list->picUrlArray().size(), 26u);
    EXPECT_NE(sent("RQCapturePic").back().message.find("<PageIndex>2</PageIndex>"), std::string::npos);
    toStripEnd(list);
    ASSERT_TRUE(thumbnailsLoaded(list));
    EXPECT_NE(list->scrollview->viewWithTag(ImageViewListController::kFirstThumbTag + 25), nullptr);
    EXPECT_EQ(list->scrollview->viewWithTag(ImageViewListController::kLoadMoreTag), nullptr);
    // Refresh starts again from the first page, at the strip's beginning.
    tapItem(list->navigationItem()->rightBarButtonItem);
    ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching(); }, 10));
    EXPECT_EQ(list->scrollview->contentOffset().x, 0);
    ASSERT_TRUE(thumbnailsLoaded(list));
    EXPECT_EQ(list->picUrlArray().size(), 20u);
}

// The load-more button's spinner turns while its page is out and stops with
// the page's reply, the button gone with it included.
TEST_F(PCCaptures, TheLoadMoreSpinnerTurnsWhileItsPageIsOut)
{
    auto* list = open(6);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(thumbnailsLoaded(list));
    toStripEnd(list);
    UIView* spinnerView = list->scrollview->viewWithTag(ImageViewListController::kLoadMoreSpinnerTag);
    ASSERT_NE(spinnerView, nullptr);
    auto spinner = std::static_pointer_cast<UIActivityIndicatorView>(spinnerView->self());
    EXPECT_FALSE(spinner->isAnimating());
    service.hold("RQCapturePic");
    ASSERT_TRUE(driver->tap(list->scrollview->viewWithTag(ImageViewListController::kLoadMoreTag)));
    ASSERT_TRUE(service.waitForHeld("RQCapturePic"));
    EXPECT_TRUE(spinner->isAnimating());
    service.release("RQCapturePic");
    ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching(); }, 10));
    EXPECT_EQ(list->picUrlArray().size(), 26u);
    EXPECT_FALSE(spinner->isAnimating()) << "the spinner of the button its page took away turns on";
}

// Swiping between captures is off in the viewer: a finger flicked either way
// across it leaves the capture, its time and the pages where they were.
TEST_F(PCCaptures, ASwipeAcrossTheViewerStaysOnItsCapture)
{
    auto* list = open(6);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(thumbnailsLoaded(list));
    ASSERT_TRUE(driver->tap(list->scrollview->viewWithTag(ImageViewListController::kFirstThumbTag + 2)));
    ASSERT_NE(list->viewer(), nullptr);
    driver->advanceClock(1);
    const NSString time = list->mTimeLabel->text();
    const CGPoint pages = list->viewer()->scrollView()->contentOffset();
    UIView* viewer = list->viewer()->view().get();
    const CGPoint middle = viewer->convertPoint(CGPointMake(CGRectGetMidX(viewer->bounds()), CGRectGetMidY(viewer->bounds())), nullptr);
    for (const CGFloat by : {-200, 200}) {
        SCOPED_TRACE(by);
        ASSERT_TRUE(driver->flick(middle, CGPointMake(middle.x + by, middle.y), 0.1));
        driver->advanceClock(1);
        EXPECT_EQ(list->viewer()->currentPhotoIndex(), 2);
        EXPECT_EQ(list->viewer()->scrollView()->contentOffset().x, pages.x);
        EXPECT_EQ(list->mTimeLabel->text(), time);
    }
}

// A tap on the capture hides the bars and the status bar with them; they come
// back with the next capture's viewer and when the parent leaves the list.
// The capture shown is the screen's own: left for a screen pushed over it
// while a memory warning releases its view, the list comes back with the
// viewer on the same capture.
TEST_F(PCCaptures, TheViewerComesBackOnItsCaptureAfterAMemoryWarning)
{
    auto* list = open(6);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(thumbnailsLoaded(list));
    ASSERT_TRUE(driver->tap(list->scrollview->viewWithTag(ImageViewListController::kFirstThumbTag + 2)));
    ASSERT_EQ(list->viewer()->currentPhotoIndex(), 2);
    const NSString time = list->mTimeLabel->text();
    nav->pushViewController(UIViewController::init(), false);
    UIApplication::sharedApplication().receiveMemoryWarning();
    EXPECT_FALSE(list->isViewLoaded());
    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(thumbnailsLoaded(list));
    ASSERT_NE(list->viewer(), nullptr);
    EXPECT_EQ(list->viewer()->currentPhotoIndex(), 2);
    EXPECT_EQ(list->mTimeLabel->text(), time);
}

TEST_F(PCCaptures, TheStatusBarATapHidesComesBackWhenTheViewerGoes)
{
    auto& app = UIApplication::sharedApplication();
    auto* list = open(6);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(thumbnailsLoaded(list));
    auto tapCapture = [&] {
        ASSERT_TRUE(whileClockMoves([&] {
            auto page = list->viewer()->photoViews()[list->viewer()->currentPhotoIndex()];
            return page && page->imageView()->image && page->imageView()->image->size().width == 640;
        }));
        UIView* viewer = list->viewer()->view().get();
        const CGRect at = viewer->convertRect(viewer->bounds(), nullptr);
        ASSERT_TRUE(driver->tapAt(CGPointMake(CGRectGetMidX(at), CGRectGetMidY(at))));
        driver->advanceClock(0.5);
        ASSERT_TRUE(app.statusBarHidden());
    };
    tapCapture();
    ASSERT_TRUE(driver->tap(list->scrollview->viewWithTag(ImageViewListController::kFirstThumbTag + 2)));
    EXPECT_FALSE(app.statusBarHidden()) << "the next capture's viewer shows its bars";
    tapCapture();
    EXPECT_TRUE(driver->tapBarButtonItem(list->navigationItem()->leftBarButtonItem.get()));
    driver->advanceClock(1);
    ASSERT_EQ(nav->topViewController().get(), picker.get());
    EXPECT_FALSE(app.statusBarHidden());
}

TEST_F(PCCaptures, ADayOutsideTheWindowOpensNothingAndADayOfFewCapturesHasNoLoadMore)
{
    tapDay(3);
    driver->tap(driver->buttonWithTitle(L("imagetimeselectview_searchrecord")));
    EXPECT_NE(driver->visibleAlert(), nullptr);
    driver->pressAlertButton(0);
    EXPECT_TRUE(sent("RQCapturePic").empty());

    auto* list = open(7);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(thumbnailsLoaded(list));
    EXPECT_EQ(list->picUrlArray().size(), size_t(servicedouble::PCModel::capturesOfDay("2026-12-07")));
    EXPECT_EQ(list->scrollview->viewWithTag(ImageViewListController::kLoadMoreTag), nullptr);
}

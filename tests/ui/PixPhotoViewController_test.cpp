/*
 * Puts the photo viewer on a driven window and uses it as a person would, with taps, turns, page
 * moves, sheets and mail. Pictures come from a local image server or are drawn on the spot, and
 * reach the viewer through a photo source; it shows them in one page per index. What the viewer
 * tells the rest of the application is recorded from notifications and from a static hook.
 * Animations and delayed actions run on the virtual clock, so checks on bars, zoom and captions
 * depend on how far a test has advanced it.
 */
#include "ui/PixPhotoViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIPasteboard.h"
#include "tests/ui/ImageTestSupport.h"
#include "tools/snapshot/Snapshot.h"

namespace {

// What the application's settings hear of the viewer being on screen.
std::vector<bool> onScreenCalls;

// What the application shell's custom tab bar hears.
class TabBarListener : public NSObject {
public:
    // Both handlers write to one list, so a test sees the order of the two notifications and not
    // just their number.
    void hide(const id&) { events.push_back("hide"); }
    void bringToFront(const id&) { events.push_back("front"); }
    std::vector<std::string> events;
};

// Scale 1 makes points equal pixels. The size is the caller's way of giving a picture its own
// identity.
std::shared_ptr<UIImage> solidImage(CGFloat w, CGFloat h)
{
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(w, h), true, 1);
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 0.8, 0.4, 0.1, 1);
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, w, h));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace

class PhotoViewerTest : public testing::Test {
protected:
    void SetUp() override
    {
        uitest::emptyCaches();
        auto center = NSNotificationCenter::defaultCenter();
        // The null object means notes from any sender are taken, so the listener needs no pointer
        // to a viewer that does not exist yet.
        center->addObserver(listener.get(), NX_SEL(TabBarListener, hide), "hideCustomTabBar", nullptr);
        center->addObserver(listener.get(), NX_SEL(TabBarListener, bringToFront), "bringCustomTabBarToFront", nullptr);
        // The list is global and keeps what earlier tests put into it.
        onScreenCalls.clear();
        PixPhotoViewController::setOnScreenHook([](bool onScreen) { onScreenCalls.push_back(onScreen); });
    }
    void TearDown() override
    {
        // The hook belongs to the class and not to one viewer, so left in place it would go on
        // recording after this test.
        PixPhotoViewController::setOnScreenHook(nullptr);
        EXPECT_TRUE(NSThread::joinDetachedThreads(10));
    }

    // The capture screen's way: one MyPhoto per capture, in a MyPhotoSource.
    std::shared_ptr<PixPhotoViewController> viewerOf(const std::vector<std::string>& paths)
    {
        std::vector<std::shared_ptr<PixPhoto>> photos;
        for (size_t i = 0; i < paths.size(); ++i)
            photos.push_back(MyPhoto::initWithImageURL(NSURL::URLWithString(NSString(server.url(paths[i]))),
                                                       NSString::stringWithFormat("Capture %d", static_cast<int>(i + 1))));
        return PixPhotoViewController::initWithPhotoSource(MyPhotoSource::initWithPhotos(photos));
    }
    PixPhotoImageView* page(const std::shared_ptr<PixPhotoViewController>& viewer, size_t index) const
    {
        // Null where no page has been made for that index yet, so callers check it first; an index
        // beyond the list throws. The viewer keeps ownership, so the pointer must not be used
        // after the viewer is gone.
        return viewer->photoViews().at(index).get();
    }
    // True once loading has ended, whether with a picture or an error; the failure test relies on
    // this. A test that wants success has to look at the image as well.
    bool loaded(PixPhotoImageView* p)
    {
        driver.advanceClock(0.01);
        return driver.pumpUntil([&] { return !p->isLoading(); }, 10);
    }
    // Compares names, which tells the loading placeholder from the error one without comparing
    // pixels.
    static bool shows(PixPhotoImageView* p, const char* name) { return p->imageView()->image && p->imageView()->image->name() == name; }

    NXUITestDriver driver;
    uitest::ImageServer server;
    std::shared_ptr<TabBarListener> listener = std::make_shared<TabBarListener>();
};

TEST_F(PhotoViewerTest, AUserLooksThroughThreeCaptures)
{
    auto viewer = viewerOf({"/captures/1-full.png", "/captures/2-full.png", "/captures/3-full.png"});
    auto nav = UINavigationController::initWithRootViewController(viewer);
    driver.show(nav);
    EXPECT_EQ(listener->events, std::vector<std::string>{"hide"});
    // One call only: becoming visible inside a navigation controller must not be reported twice.
    EXPECT_EQ(onScreenCalls, std::vector<bool>{true});

    // The placeholder and the spinner first, then the picture.
    auto* first = page(viewer, 0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isLoading());
    EXPECT_TRUE(shows(first, "pixpv_photo_placeholder.png"));
    // A page takes no touches while it shows a placeholder, so there is nothing to zoom or turn
    // until the picture is in.
    EXPECT_FALSE(first->userInteractionEnabled());
    ASSERT_TRUE(loaded(first));
    EXPECT_EQ(first->imageView()->image->size(), CGSizeMake(640, 400));
    EXPECT_TRUE(first->userInteractionEnabled());
    EXPECT_EQ(viewer->title(), NSString("1 of 3"));
    EXPECT_EQ(nav->navigationBar()->topItem()->title, NSString("1 of 3"));
    // The first of three has nothing before it, so the left button is off and the right one on.
    EXPECT_FALSE(viewer->leftButton()->enabled);
    EXPECT_TRUE(viewer->rightButton()->enabled);
    EXPECT_TRUE(viewer->actionButton()->enabled);
    EXPECT_FALSE(viewer->captionView()->hidden());
    EXPECT_EQ(viewer->captionView()->textLabel()->text(), NSString("Capture 1"));
    EXPECT_EQ(nav->toolbar()->items().size(), 7u);
    EXPECT_FALSE(nav->toolbarHidden());
    EXPECT_EQ(nav->toolbar()->barStyle, UIBarStyleBlackTranslucent);
    // Frames are read next, so pending layout has to be carried out first.
    driver.layout();
    // The page lies under the translucent bars; the caption sits right on the toolbar.
    EXPECT_EQ(first->frame(), CGRectMake(0, 0, 320, 460));
    EXPECT_EQ(CGRectGetMaxY(viewer->captionView()->convertRect(viewer->captionView()->bounds(), nullptr)),
              CGRectGetMinY(nav->toolbar()->convertRect(nav->toolbar()->bounds(), nullptr)));
    // Taken in window coordinates, so the same reading after the bars are gone shows whether the
    // picture moved on screen, whatever its page did.
    const CGRect picture = first->imageView()->convertRect(first->imageView()->bounds(), nullptr);
    EXPECT_TRUE(snapshot::viewMatchesExpected(nav->view().get(), "tests/ui/snapshots/viewer-picture"));

    // One tap hides the bars 0.2 s later; another brings them back.
    ASSERT_TRUE(driver.tap(first->scrollView().get()));
    driver.advanceClock(0.19);
    EXPECT_FALSE(viewer->barsHidden());
    driver.advanceClock(0.01);
    EXPECT_TRUE(viewer->barsHidden());
    EXPECT_TRUE(nav->navigationBarHidden());
    EXPECT_TRUE(nav->toolbarHidden());
    EXPECT_TRUE(UIApplication::sharedApplication().statusBarHidden());
    driver.advanceClock(0.2);  // the caption has slid away
    EXPECT_EQ(first->imageView()->convertRect(first->imageView()->bounds(), nullptr), picture);  // the picture stays put
    EXPECT_TRUE(snapshot::viewMatchesExpected(nav->view().get(), "tests/ui/snapshots/viewer-bars-hidden"));
    ASSERT_TRUE(driver.tap(first->scrollView().get()));
    driver.advanceClock(0.2);
    EXPECT_FALSE(viewer->barsHidden());

    // Two taps zoom in without touching the bars; two more zoom back out.
    ASSERT_TRUE(driver.doubleTap(first->scrollView().get()));
    // Read straight after the taps, so the zoom scale is set without waiting for an animation.
    EXPECT_DOUBLE_EQ(first->scrollView()->zoomScale(), 2.5);
    driver.advanceClock(0.3);
    EXPECT_FALSE(viewer->barsHidden());
    driver.advanceClock(0.1);  // a pause: the next two taps are a double tap of their own
    ASSERT_TRUE(driver.doubleTap(first->scrollView().get()));
    driver.advanceClock(0.3);
    EXPECT_DOUBLE_EQ(first->scrollView()->zoomScale(), 1.0);
    EXPECT_FALSE(viewer->barsHidden());

    // Two fingers turn the page; it springs back when they lift.
    const CGPoint middle = first->convertPoint(CGPointMake(160, 200), nullptr);
    // Puts two fingers 40 points to either side of the middle, on a line at the given angle. The
    // middle never moves, so the gesture is a pure turn.
    const auto fingersTurnedBy = [&](CGFloat radians) {
        const CGPoint arm = CGPointMake(40 * std::cos(radians), 40 * std::sin(radians));
        return std::vector<CGPoint>{CGPointMake(middle.x - arm.x, middle.y - arm.y), CGPointMake(middle.x + arm.x, middle.y + arm.y)};
    };
    // Reads the angle back from the transform: a rotation by a has cos a in m11 and sin a in m12,
    // and atan2 of the two gives a.
    const auto turnShown = [&] { return std::atan2(first->layer()->transform().m12, first->layer()->transform().m11); };
    ASSERT_TRUE(driver.touchDown(fingersTurnedBy(0)));
    driver.touchMove(fingersTurnedBy(0.25));
    EXPECT_NEAR(turnShown(), 0.25, 1e-9);
    // The page turns by where the turn began and the turn since the fingers went down.
    driver.touchMove(fingersTurnedBy(0.5));
    // The page already stood at 0.25 and the fingers are now 0.5 from where they went down, so
    // 0.75 is shown and not 0.5.
    EXPECT_NEAR(turnShown(), 0.75, 1e-9);
    driver.touchUp();
    // The way back is an animation under this key; the advance after it must be long enough for it
    // to end before the transform is compared.
    ASSERT_TRUE(first->layer()->animationForKey("RotateAnimation"));
    driver.advanceClock(0.3);
    EXPECT_TRUE(CATransform3DIsIdentity(first->layer()->transform()));

    // Leaving brings the tab bar back and tells the settings.
    nav->view()->removeFromSuperview();
    EXPECT_EQ(listener->events, (std::vector<std::string>{"hide", "front"}));
    EXPECT_EQ(onScreenCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(server.requestsFor("/captures/1-full.png"), 1);
}

TEST_F(PhotoViewerTest, AViewerLaidIntoAHostFollowsTheFrameItIsGiven)
{
    // The capture list's way: the viewer's view gets a frame and joins the
    // list's view; nothing shows the viewer as a screen of its own.
    auto host = UIViewController::init();
    driver.show(host);
    auto viewer = viewerOf({"/captures/1-full.png", "/captures/2-full.png"});
    viewer->view()->setFrame(CGRectMake(0, 96, 320, 300));
    host->view()->addSubview(viewer->view());
    // Moves before the first layout, so the viewer has to place the second page in a frame that
    // was set from outside.
    viewer->moveToPhotoAtIndex_animated(1, false);
    // No "hide" was posted: laid into another screen, the viewer leaves the custom tab bar alone.
    EXPECT_TRUE(listener->events.empty());
    auto* shown = page(viewer, 1);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(loaded(shown));
    driver.layout();
    EXPECT_EQ(viewer->scrollView()->frame(), CGRectMake(0, 0, 320, 300));
    EXPECT_EQ(shown->frame(), CGRectMake(0, 0, 320, 300));
    // The picture keeps its proportions, centred in the page.
    const CGRect picture = shown->imageView()->convertRect(shown->imageView()->bounds(), shown);
    EXPECT_DOUBLE_EQ(CGRectGetMidX(picture), 160);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(picture), 150);
    // A picture of 640 by 400 fits into 320 by 300 at the smaller of 320/640 = 0.5 and 300/400 =
    // 0.75, giving 320 by 200 with 50 points free above and below.
    EXPECT_DOUBLE_EQ(picture.size.width, 320);
    EXPECT_DOUBLE_EQ(picture.size.height, 200);
    EXPECT_EQ(viewer->captionView()->frame().size.width, 320);
}

TEST_F(PhotoViewerTest, AFailedPictureBringsTheBarsBack)
{
    auto viewer = viewerOf({"/captures/1-full.png", "/notimage", "/captures/3-full.png"});
    auto nav = UINavigationController::initWithRootViewController(viewer);
    driver.show(nav);
    ASSERT_TRUE(loaded(page(viewer, 0)));
    // Hidden beforehand, so that the bars being visible later can only come from the failure.
    viewer->setBarsHidden_animated(true, true);
    ASSERT_TRUE(viewer->barsHidden());

    // The host moves to the second capture (every page sits at the origin,
    // so only the page index tells which one is shown).
    viewer->moveToPhotoAtIndex_animated(1, false);
    // Stays 0 although the second capture is current, so it must not be used here to ask which
    // page is shown.
    EXPECT_EQ(viewer->centerPhotoIndex(), 0);
    auto* second = page(viewer, 1);
    ASSERT_TRUE(second);
    ASSERT_TRUE(loaded(second));
    EXPECT_TRUE(shows(second, "pixpv_error_placeholder.png"));
    // The failure is remembered by the photo and not just by the page, which is what the return
    // visit below builds on.
    EXPECT_TRUE(viewer->photoSource()->photoAtIndex(1)->didFail());
    EXPECT_FALSE(second->userInteractionEnabled());
    EXPECT_FALSE(viewer->barsHidden());
    EXPECT_EQ(viewer->title(), NSString("2 of 3"));
    EXPECT_TRUE(viewer->leftButton()->enabled);
    // Lets the bars finish sliding in before the picture is compared.
    driver.advanceClock(0.3);
    EXPECT_TRUE(snapshot::viewMatchesExpected(nav->view().get(), "tests/ui/snapshots/viewer-error"));

    // Coming back to a failed capture shows the bars at once.
    viewer->moveToPhotoAtIndex_animated(0, false);
    viewer->setBarsHidden_animated(true, false);
    // Nothing is loaded or waited for here: the photo already knows that it failed, so the move
    // itself brings the bars back.
    viewer->moveToPhotoAtIndex_animated(1, false);
    EXPECT_FALSE(viewer->barsHidden());
}

TEST_F(PhotoViewerTest, PagesAreReusedAroundTheCurrentOne)
{
    std::vector<std::shared_ptr<PixPhoto>> photos;
    // The images are at hand, so no server or waiting is involved. Widths run from 40 to 49, which
    // makes the photos distinct.
    for (int i = 0; i < 10; ++i) photos.push_back(MyPhoto::initWithImage(solidImage(40 + i, 30)));
    auto viewer = PixPhotoViewController::initWithPhotoSource(MyPhotoSource::initWithPhotos(photos));
    driver.show(viewer);
    // Goes forward to 6 and then one back, so pages have been given up behind the current one and
    // taken up again on the way back.
    for (NSInteger index : {3L, 4L, 5L, 6L, 5L}) viewer->moveToPhotoAtIndex_animated(index, false);
    for (size_t p = 0; p < 10; ++p) {
        auto* view = page(viewer, p);
        // The current page and one neighbour on either side: 4, 5 and 6 for a current page of 5.
        const bool near = p >= 4 && p <= 6;
        // Indexes without a page are skipped, so the loop checks the pages that exist and does not
        // demand that one exists.
        if (!view) continue;
        EXPECT_EQ(view->superview() != nullptr, near) << p;
        // A page that is not in use carries the tag -1 and hangs in no view, ready to be taken for
        // another index.
        EXPECT_EQ(view->tag(), near ? 0 : -1) << p;
    }
    ASSERT_TRUE(page(viewer, 5));
    EXPECT_EQ(page(viewer, 5)->photo(), photos[5]);
    const CGSize pageSize = viewer->scrollView()->bounds().size;
    EXPECT_EQ(page(viewer, 5)->frame(), CGRectMake(0, 0, pageSize.width, pageSize.height));
    EXPECT_EQ(viewer->title(), NSString("6 of 10"));

    viewer->moveToPhotoAtIndex_animated(10, false);  // outside: ignored
    viewer->moveToPhotoAtIndex_animated(-1, false);
    // Index 10 is one past the last of ten photos and -1 one before the first; neither changes the
    // current page.
    EXPECT_EQ(viewer->currentPhotoIndex(), 5);
}

TEST_F(PhotoViewerTest, OneOrNoPhotoAndAViewerThatNeverAppeared)
{
    auto single = PixPhotoViewController::initWithImage(solidImage(64, 48));
    auto nav = UINavigationController::initWithRootViewController(single);
    driver.show(nav);
    EXPECT_EQ(single->title(), NSString(""));
    // With one photo there is nothing to page through: two items instead of the seven of the three
    // captures, and no left button at all.
    ASSERT_EQ(nav->toolbar()->items().size(), 2u);
    EXPECT_EQ(nav->toolbar()->items()[0]->systemItem, UIBarButtonSystemItemFlexibleSpace);
    EXPECT_EQ(nav->toolbar()->items()[1]->width, 40);
    EXPECT_FALSE(single->leftButton());
    EXPECT_TRUE(single->captionView()->hidden());  // no caption text
    // The viewer was given the image itself, so the page never enters the loading state.
    EXPECT_FALSE(page(single, 0)->isLoading());

    auto empty = PixPhotoViewController::initWithPhotoSource(PixQuickPhotoSource::initWithPhotos({}));
    driver.show(empty);
    EXPECT_TRUE(empty->photoViews().empty());
    // The index stays 0 even with no photos, so it must not be used to fetch a photo without
    // checking the count.
    EXPECT_EQ(empty->currentPhotoIndex(), 0);

    // The viewers shown above have left their own entries in both lists.
    listener->events.clear();
    onScreenCalls.clear();
    auto never = viewerOf({"/captures/1-thumb.png"});
    // Called without any appearing before it: the tab bar is still brought forward and the
    // settings still hear false, so leaving does not depend on a matching arrival.
    never->viewWillDisappear(false);
    EXPECT_EQ(listener->events, std::vector<std::string>{"front"});
    EXPECT_EQ(onScreenCalls, std::vector<bool>{false});
}

TEST_F(PhotoViewerTest, SaveCopyAndMailTheShownPicture)
{
    auto viewer = PixPhotoViewController::initWithImage(solidImage(64, 48));
    auto nav = UINavigationController::initWithRootViewController(viewer);
    driver.show(nav);
    // The toolbar's slot has no target, so the actions are reached here directly.
    const struct {
        const char* button;
        std::function<void()> check;
    } actions[] = {
        {"Save", [] { EXPECT_EQ(NXSavedPhotosAlbum().size(), 1u); }},
        {"Copy", [] { EXPECT_TRUE(UIPasteboard::generalPasteboard().dataForPasteboardType("public.png")); }},
    };
    for (const auto& a : actions) {
        // Opening the sheet hides the bars, and choosing a button brings them back, so the second
        // round starts from the same state as the first.
        viewer->actionButtonHit(nullptr);
        EXPECT_TRUE(viewer->barsHidden());
        auto* sheet = driver.visibleAlert();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->numberOfButtons() - 1), NSString("Cancel"));
        // The button is looked up by its title, so the test does not depend on the order of the
        // actions, apart from Cancel being last.
        NSInteger index = -1;
        for (NSInteger i = 0; i < sheet->numberOfButtons(); ++i)
            if (sheet->buttonTitleAtIndex(i) == a.button) index = i;
        ASSERT_TRUE(driver.pressAlertButton(index)) << a.button;
        EXPECT_FALSE(viewer->barsHidden());
        a.check();
    }

    // Both outcomes run on the same viewer, so the first composer has to be fully put away before
    // the second can be shown.
    for (NXComposeOutcome outcome : {NXComposeSent, NXComposeFailed}) {
        viewer->emailPhoto();
        auto composer = std::dynamic_pointer_cast<MFMailComposeViewController>(NXComposeViewController::visibleComposer());
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->subject(), NSString("Shared Photo"));
        ASSERT_EQ(composer->attachments().size(), 1u);
        EXPECT_EQ(composer->attachments()[0].mimeType, NSString("png"));
        EXPECT_EQ(composer->attachments()[0].fileName, NSString("Photo.png"));
        // The attachment has to decode as an image again; its name and type alone would not show
        // that.
        EXPECT_TRUE(UIImage::imageWithData(composer->attachments()[0].data));
        // The window counts alerts as they are shown, so only the difference across finishComposer
        // says whether this outcome raised one.
        const size_t alertsBefore = driver.window()->alertsShown();
        ASSERT_TRUE(driver.finishComposer(outcome));
        EXPECT_FALSE(NXComposeViewController::visibleComposer());
        EXPECT_FALSE(viewer->modalViewController());
        const bool alerted = driver.window()->alertsShown() > alertsBefore;
        EXPECT_EQ(alerted, outcome == NXComposeFailed);
        if (alerted) {
            auto* alert = dynamic_cast<UIAlertView*>(driver.visibleAlert());
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message, NSString("Failed sending media, please try again..."));
            // Dismisses the alert, so it does not stay up after the check.
            driver.pressAlertButton(0);
        }
    }
}

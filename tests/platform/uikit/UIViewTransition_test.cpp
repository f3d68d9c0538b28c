// A view animation's curl transition, drawn frame by frame on the frame
// clock in place of its view: curling up, the view as it was lifts away
// from its lower edge and shows the view as it is beneath; curling down, the
// view as it is comes back down over the one it was. It lasts the block's
// duration, and no touch reaches the view meanwhile, as during a slide.

#include <gtest/gtest.h>

#include "platform/testing/NXFrameDifference.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXFrame.h"
#include "platform/uikit/UILabel.h"
#include "tools/snapshot/Snapshot.h"

namespace {

// A page a person tells apart: a plain colour, a title and bars across it.
std::shared_ptr<UIView> page(CGRect frame, std::shared_ptr<UIColor> paper, std::shared_ptr<UIColor> ink, const NSString& title)
{
    auto view = UIView::initWithFrame(frame);
    view->setBackgroundColor(std::move(paper));
    auto label = UILabel::initWithFrame(CGRectMake(20, 30, 280, 40));
    label->setText(title);
    label->font = UIFont::boldSystemFontOfSize(30);
    label->textColor = ink;
    label->setBackgroundColor(UIColor::clearColor());
    view->addSubview(label);
    for (int i = 0; i < 6; ++i) {
        auto bar = UIView::initWithFrame(CGRectMake(20, 100 + 55 * i, i % 2 ? 200 : 280, 24));
        bar->setBackgroundColor(ink);
        view->addSubview(bar);
    }
    return view;
}

// The login's way of laying a screen over itself, and the sign-up's way of
// leaving it: one view over another's whole bounds, curling in or out.
struct Stage {
    NXUITestDriver driver;
    std::shared_ptr<UIView> host = page(CGRectMake(0, 20, 320, 460), UIColor::colorWithRed(1, 0.97, 0.85, 1),
                                        UIColor::colorWithRed(0.5, 0.2, 0.1, 1), "The page before");
    std::shared_ptr<UIView> cover = page(CGRectMake(0, 0, 320, 460), UIColor::colorWithRed(0.82, 0.9, 1, 1),
                                         UIColor::colorWithRed(0.1, 0.2, 0.6, 1), "The page after");
    Stage() { driver.window()->addSubview(host); }

    void curl(UIViewAnimationTransition transition, NSTimeInterval duration, const std::function<void()>& change)
    {
        UIView::beginAnimations(NSString(), nullptr);
        UIView::setAnimationDuration(duration);
        UIView::setAnimationTransition(transition, host.get(), true);
        change();
        UIView::commitAnimations();
    }
    // The window at the screen's pixels, which the curl's pictures are taken at.
    snapshot::Image shown() { return snapshot::renderView(driver.window(), 0); }
};

// The pixel of a rendering of the window under a point, straight RGBA.
uint32_t pixel(const snapshot::Image& image, CGPoint p)
{
    const int scale = image.width / 320;
    const size_t at = (static_cast<size_t>(p.y * scale) * image.width + static_cast<size_t>(p.x * scale)) * 4;
    return static_cast<uint32_t>(image.rgba[at]) << 24 | image.rgba[at + 1] << 16 | image.rgba[at + 2] << 8 | image.rgba[at + 3];
}

struct Curl {
    const char* name;
    UIViewAnimationTransition transition;
    bool laysOver;  // the block lays the cover over the host; else it takes it away
};

void PrintTo(const Curl& curl, std::ostream* out) { *out << curl.name; }

class CurlTest : public ::testing::TestWithParam<Curl> {};

// Before the block, halfway and at the end: the first frame is the view as
// it was, the one halfway neither, the last the view as it is; halfway,
// curling up, the lower edge has lifted away from the view now beneath and
// the top right still lies where it was (curling down, the view as it is
// has come down over the top and not yet over the lower edge).
TEST_P(CurlTest, ItsFramesGoFromTheViewBeforeToTheViewAfter)
{
    const Curl& c = GetParam();
    Stage stage;
    if (!c.laysOver) stage.host->addSubview(stage.cover);
    const snapshot::Image before = stage.shown();
    stage.curl(c.transition, 0.5, [&] {
        if (c.laysOver) stage.host->addSubview(stage.cover);
        else stage.cover->removeFromSuperview();
    });
    EXPECT_TRUE(snapshot::matches(stage.shown(), before)) << "at once";
    stage.driver.advanceClock(0.25);
    const snapshot::Image halfway = stage.shown();
    stage.driver.advanceClock(0.25);
    ASSERT_EQ(stage.host->pageCurl(), nullptr) << "still curling at its end";
    const snapshot::Image after = stage.shown();
    EXPECT_FALSE(snapshot::matches(halfway, before));
    EXPECT_FALSE(snapshot::matches(halfway, after));
    EXPECT_FALSE(snapshot::matches(after, before));
    const snapshot::Image& coming = c.transition == UIViewAnimationTransitionCurlUp ? after : before;
    const snapshot::Image& going = c.transition == UIViewAnimationTransitionCurlUp ? before : after;
    const CGPoint topRight = CGPointMake(310, 60), bottomRight = CGPointMake(310, 470);
    EXPECT_EQ(pixel(halfway, topRight), pixel(going, topRight));
    EXPECT_EQ(pixel(halfway, bottomRight), pixel(coming, bottomRight));
    EXPECT_NE(pixel(before, bottomRight), pixel(after, bottomRight));
}

INSTANTIATE_TEST_SUITE_P(UIViewTransition, CurlTest,
                         ::testing::Values(Curl{"CurlUpLaysAViewOver", UIViewAnimationTransitionCurlUp, true},
                                           Curl{"CurlDownTakesItAway", UIViewAnimationTransitionCurlDown, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The curl lasts the block's duration: the window is in transition until
// then and the delegate hears of the end then, not before.
TEST(UIViewTransition, TheCurlLastsTheBlocksDuration)
{
    struct Stopper : NSObject {
        int stops = 0;
        void stopped(const id&) { ++stops; }
    };
    for (const NSTimeInterval duration : {0.5, 0.75}) {
        SCOPED_TRACE(duration);
        Stage stage;
        auto stopper = std::make_shared<Stopper>();
        UIView::beginAnimations(NSString(), nullptr);
        UIView::setAnimationDuration(duration);
        UIView::setAnimationDelegate(stopper);
        UIView::setAnimationDidStopSelector(NX_SEL(Stopper, stopped));
        UIView::setAnimationTransition(UIViewAnimationTransitionCurlDown, stage.host.get(), true);
        stage.host->addSubview(stage.cover);
        UIView::commitAnimations();
        EXPECT_NEAR(stage.driver.window()->slideTimeLeft(), duration, 1e-9);
        stage.driver.advanceClock(duration - 1.0 / 60);
        EXPECT_NE(stage.host->pageCurl(), nullptr);
        EXPECT_EQ(stopper->stops, 0);
        stage.driver.advanceClock(1.0 / 60);
        EXPECT_EQ(stage.host->pageCurl(), nullptr);
        EXPECT_EQ(stopper->stops, 1);
        EXPECT_FALSE(stage.driver.window()->transitionRunning());
    }
}

// A tap while the page curls reaches nothing, neither the view coming nor
// the one going; once it has ended the view in front takes it. The driver's
// tap is a person's, who waits for the curl to end.
TEST(UIViewTransition, ATapDuringTheCurlReachesNothing)
{
    Stage stage;
    int taps = 0;
    auto target = std::make_shared<NSObject>();
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(stage.cover->bounds());
    button->addTarget(target, SEL{"tapped", [&taps](NSObject*, const id&) { ++taps; }}, UIControlEventTouchUpInside);
    stage.cover->addSubview(button);
    stage.curl(UIViewAnimationTransitionCurlUp, 0.5, [&] { stage.host->addSubview(stage.cover); });
    const CGPoint middle = CGPointMake(160, 250);
    stage.driver.advanceClock(0.5 - 1.0 / 60);
    EXPECT_FALSE(stage.driver.tapAtWithoutWaiting(middle));
    EXPECT_EQ(taps, 0);
    stage.driver.advanceClock(1.0 / 60);
    EXPECT_TRUE(stage.driver.tapAtWithoutWaiting(middle));
    EXPECT_EQ(taps, 1);

    stage.cover->removeFromSuperview();
    stage.curl(UIViewAnimationTransitionCurlUp, 0.5, [&] { stage.host->addSubview(stage.cover); });
    const NSClock::Ticks asked = NSClock::monotonicTicks();
    EXPECT_TRUE(stage.driver.tap(button.get()));
    EXPECT_EQ(NSClock::monotonicTicks() - asked, NSClock::ticks(0.5)) << "the tap waits for the curl to end";
    EXPECT_EQ(taps, 2);
}

// Each frame of the curl drawn from the views' marks alone is the whole
// window's drawing: the curl marks its view at every step, and the view's
// own drawing comes back whole once it has ended.
TEST(UIViewTransition, EveryFrameOfTheCurlIsAFullDrawing)
{
    Stage stage;
    const CGSize points = stage.driver.window()->bounds().size;
    NXFrame kept(points, 1);
    kept.draw(stage.driver.window());
    stage.curl(UIViewAnimationTransitionCurlUp, 0.5, [&] { stage.host->addSubview(stage.cover); });
    for (int frame = 0; frame <= 31; ++frame) {
        SCOPED_TRACE(frame);
        kept.draw(stage.driver.window());
        EXPECT_EQ(NXFrameDifferenceFromFullDrawing(kept, stage.driver.window(), points, 1), "");
        stage.driver.advanceClock(1.0 / 60);
    }
}

// A transition on a view in no window (a screen building its view before it
// is shown, as the splash does) draws nothing and holds nothing.
TEST(UIViewTransition, AViewInNoWindowDoesNotCurl)
{
    Stage stage;
    auto away = page(CGRectMake(0, 0, 320, 460), UIColor::whiteColor(), UIColor::blackColor(), "Away");
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(0.75);
    UIView::setAnimationTransition(UIViewAnimationTransitionCurlDown, away.get(), true);
    away->addSubview(stage.cover);
    UIView::commitAnimations();
    EXPECT_EQ(away->pageCurl(), nullptr);
    EXPECT_FALSE(stage.driver.window()->transitionRunning());
}

// Halfway through a curl up, as a person sees it: the page lifted from its
// lower edge, its right corner first, rolled over with its pale back
// showing and a shadow on the page beneath.
TEST(UIViewTransition, APageHalfwayCurledUp)
{
    Stage stage;
    stage.curl(UIViewAnimationTransitionCurlUp, 0.5, [&] { stage.host->addSubview(stage.cover); });
    stage.driver.advanceClock(0.25);
    EXPECT_TRUE(snapshot::viewMatchesExpected(stage.driver.window(), "tests/platform/uikit/snapshots/page-curl-halfway", {}, 2));
}

}  // namespace

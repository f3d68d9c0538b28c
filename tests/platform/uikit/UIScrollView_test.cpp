#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXScrollIndicator.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"

namespace {

struct ScrollLog : UIScrollViewDelegate {
    std::vector<std::string> calls;
    CGFloat offsetAtEndOfDrag = 0;
    std::shared_ptr<UIView> zoomView;
    // A finger scrolls a step each move: the run of them is one "scroll".
    void scrollViewDidScroll(UIScrollView*) override
    {
        if (calls.empty() || calls.back() != "scroll") calls.push_back("scroll");
    }
    void scrollViewWillBeginDragging(UIScrollView*) override { calls.push_back("willDrag"); }
    void scrollViewDidEndDragging_willDecelerate(UIScrollView* sv, bool d) override
    {
        offsetAtEndOfDrag = sv->contentOffset().y;
        calls.push_back(d ? "endDrag+decel" : "endDrag");
    }
    void scrollViewWillBeginDecelerating(UIScrollView*) override { calls.push_back("willDecel"); }
    void scrollViewDidEndDecelerating(UIScrollView*) override { calls.push_back("endDecel"); }
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView*) override { return zoomView; }
    void scrollViewDidEndZooming_withView_atScale(UIScrollView*, UIView*, CGFloat s) override
    {
        calls.push_back("zoomed " + std::to_string(static_cast<int>(s * 10)));
    }
};

}  // namespace

// Past an edge the content follows the finger on a rubber band, about half
// the pull near the edge and less further on, and springs back on the clock
// once the finger lifts, as a deceleration; a view that does not bounce holds
// at its edge. A pull-to-refresh header reads the offset as the drag ends.
TEST(UIScrollView, PullingPastTheTopStretchesAndSpringsBackOnTheClock)
{
    const struct {
        CGFloat pull;
        bool bounces;
    } cases[] = {{40, true}, {80, true}, {400, true}, {1200, true}, {80, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pull);
        NXUITestDriver driver;
        auto log = std::make_shared<ScrollLog>();
        auto sv = UIScrollView::initWithFrame(CGRectMake(0, 20, 320, 400));
        sv->setContentSize(CGSizeMake(320, 1000));
        sv->bounces = c.bounces;
        sv->setDelegate(log);
        driver.window()->addSubview(sv);
        driver.drag(sv.get(), CGPointMake(0, c.pull));
        const CGFloat shown = c.bounces ? (1 - 1 / (c.pull * NXMotion::kRubberBandCoefficient / 400 + 1)) * 400 : 0;
        // Shown on the phone's device pixels: the nearest half point.
        EXPECT_EQ(log->offsetAtEndOfDrag, std::floor(-shown * 2 + 0.5) / 2);
        if (!c.bounces) {
            EXPECT_EQ(log->calls, (std::vector<std::string>{"willDrag", "endDrag"}));
            continue;
        }
        EXPECT_LT(shown, c.pull * 0.55 + 1e-3) << "past the edge the content moves about half the finger's way at most";
        EXPECT_TRUE(sv->decelerating());
        CGFloat last = sv->contentOffset().y;
        int frames = 0;
        for (; sv->decelerating() && frames < 120; ++frames) {
            driver.advanceClock(1.0 / 60);
            EXPECT_GE(sv->contentOffset().y, last) << "the spring turned back at frame " << frames;
            EXPECT_LE(sv->contentOffset().y, 0);
            last = sv->contentOffset().y;
        }
        EXPECT_GT(frames, 5) << "jumped back instead of springing";
        EXPECT_LE(frames, 60) << "a spring of more than a second";
        EXPECT_EQ(sv->contentOffset().y, 0);
        EXPECT_EQ(log->calls, (std::vector<std::string>{"willDrag", "scroll", "endDrag+decel", "willDecel", "scroll", "endDecel"}));
    }
}

// A fling towards an edge runs past it and comes back onto it; one that does
// not bounce stops there.
TEST(UIScrollView, AFlingIntoAnEdgeBouncesPastItAndBack)
{
    for (const bool bounces : {true, false}) {
        SCOPED_TRACE(bounces);
        NXUITestDriver driver;
        auto log = std::make_shared<ScrollLog>();
        auto sv = UIScrollView::initWithFrame(CGRectMake(0, 20, 320, 400));
        sv->setContentSize(CGSizeMake(320, 1000));
        sv->setContentOffset(CGPointMake(0, 200));
        sv->bounces = bounces;
        sv->setDelegate(log);
        driver.window()->addSubview(sv);
        driver.fling(sv.get(), CGPointMake(0, 100), CGPointMake(0, 3000));
        CGFloat farthest = 0;
        for (int frames = 0; sv->decelerating() && frames < 300; ++frames) {
            driver.advanceClock(1.0 / 60);
            farthest = std::min(farthest, sv->contentOffset().y);
        }
        EXPECT_FALSE(sv->decelerating());
        EXPECT_EQ(sv->contentOffset().y, 0);
        if (bounces) {
            EXPECT_LT(farthest, -10);
            EXPECT_GT(farthest, -200) << "the band holds a bounce within the view";
        } else {
            EXPECT_EQ(farthest, 0);
        }
        EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "endDecel"), 1);
    }
}

// A glide that meets the edge with a step landing less than half a point
// past it still runs on past the edge at the speed it met it and springs
// back: how near the edge the step happened to land says nothing of the
// speed. The fling's speed is chosen so that the sixth frame's step lands
// that far past the top.
TEST(UIScrollView, AGlideWhoseStepLandsJustPastAnEdgeStillBounces)
{
    const double decay = -1000 * std::log(UIScrollViewDecelerationRateNormal);
    const auto carried = [&](int frames) { return (1 - std::exp(-decay * frames / 60.0)) / decay; };  // per point a second
    constexpr int crossing = 6;
    constexpr CGFloat letGo = 200;
    for (const CGFloat past : {0.1, 0.4}) {
        SCOPED_TRACE(past);
        NXUITestDriver driver;
        auto log = std::make_shared<ScrollLog>();
        auto sv = UIScrollView::initWithFrame(CGRectMake(0, 20, 320, 400));
        sv->setContentSize(CGSizeMake(320, 1000));
        sv->setContentOffset(CGPointMake(0, letGo + 100));
        sv->setDelegate(log);
        driver.window()->addSubview(sv);
        const double speed = (letGo + past) / carried(crossing);
        ASSERT_TRUE(driver.fling(sv.get(), CGPointMake(0, 100), CGPointMake(0, speed)));
        ASSERT_EQ(sv->contentOffset().y, letGo);
        // Up to the crossing the content is where the glide's path puts it, short of the edge.
        for (int frame = 1; frame < crossing; ++frame) {
            driver.advanceClock(1.0 / 60);
            const double path = letGo - speed * carried(frame);
            ASSERT_GT(path, 0);
            ASSERT_EQ(sv->contentOffset().y, std::floor(path * 2 + 0.5) / 2) << "frame " << frame;
        }
        CGFloat farthest = 0;
        for (int frames = 0; sv->decelerating() && frames < 300; ++frames) {
            driver.advanceClock(1.0 / 60);
            farthest = std::min(farthest, sv->contentOffset().y);
        }
        EXPECT_LT(farthest, -10) << "stopped dead at the edge";
        EXPECT_FALSE(sv->decelerating());
        EXPECT_EQ(sv->contentOffset().y, 0);
        EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "endDecel"), 1);
    }
}

namespace {

// The scroll view's vertical indicator, while it lies in the scroll view.
const UIView* verticalIndicator(const UIScrollView& sv)
{
    for (const auto& v : sv.subviews())
        if (auto* bar = dynamic_cast<const NXScrollIndicator*>(v.get()); bar && bar->axis() == NXScrollIndicator::Vertical) return bar;
    return nullptr;
}

}  // namespace

// The indicator a list shows while a finger drags it stays fully shown for
// as long as the finger is down, even where the finger came down while the
// indicator of the list's last move was lingering before it faded.
TEST(UIScrollView, ADragSoonAfterTheLastMoveShowsItsIndicatorWhileTheFingerIsDown)
{
    const struct {
        const char* what;
        bool flung;             // the first move a fling, caught by the second finger as it glides
        NSTimeInterval before;  // from the first finger's lift to the second's coming down
    } moves[] = {
        {"dragged again at once", false, 0.05},
        {"dragged again late in the indicator's linger", false, UIScrollView::kIndicatorLinger - 0.1},
        {"a glide caught and dragged on", true, 0.2},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.what);
        NXUITestDriver driver;
        auto sv = UIScrollView::initWithFrame(CGRectMake(0, 20, 320, 400));
        sv->setContentSize(CGSizeMake(320, 4000));
        driver.window()->addSubview(sv);
        ASSERT_TRUE(m.flung ? driver.fling(sv.get(), CGPointMake(0, -100), CGPointMake(0, -1000)) : driver.drag(sv.get(), CGPointMake(0, -100)));
        driver.advanceClock(m.before);
        ASSERT_EQ(sv->decelerating(), m.flung);

        const CGPoint at = CGPointMake(160, 300);
        ASSERT_TRUE(driver.touchDown(at));
        for (int i = 1; i <= 6; ++i) {
            driver.advanceClock(1.0 / 60);
            driver.touchMove(CGPointMake(at.x, at.y - 15 * i));
        }
        ASSERT_TRUE(sv->dragging());
        // Held still well past the time the last move's indicator had to linger and fade.
        const NSTimeInterval held = 2 * (UIScrollView::kIndicatorLinger + UIScrollView::kIndicatorFade);
        long lost = -1;  // the first frame of the hold without the indicator fully shown
        for (long frame = 0; frame <= std::lround(held * 60) && lost < 0; ++frame) {
            const UIView* bar = verticalIndicator(*sv);
            if (!bar || bar->hidden() || bar->alpha() != 1) lost = frame;
            driver.advanceClock(1.0 / 60);
        }
        EXPECT_EQ(lost, -1) << "the indicator faded or left at that frame of the hold";
        driver.touchUp();
    }
}

// Content as short as the view bounces only when asked to always bounce.
TEST(UIScrollView, ShortContentBouncesOnlyWhenAskedToAlwaysBounce)
{
    for (const bool always : {false, true}) {
        NXUITestDriver driver;
        auto sv = UIScrollView::initWithFrame(CGRectMake(0, 20, 320, 400));
        sv->setContentSize(CGSizeMake(320, 300));
        sv->alwaysBounceVertical = always;
        driver.window()->addSubview(sv);
        const CGPoint at = CGPointMake(160, 220);
        driver.touchDown(at);
        for (int i = 1; i <= 8; ++i) {
            driver.advanceClock(1.0 / 60);
            driver.touchMove(CGPointMake(at.x, at.y + 10 * i));
        }
        EXPECT_EQ(sv->contentOffset().y < 0, always) << always;
        EXPECT_EQ(sv->contentOffset().x, 0) << "bounced sideways";
        driver.touchUp();
        driver.advanceClock(1);
        EXPECT_EQ(sv->contentOffset(), CGPointZero);
    }
}

TEST(UIScrollView, PagingRestsOnAPage)
{
    NXUITestDriver driver;
    auto sv = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 400));
    sv->setContentSize(CGSizeMake(960, 400));
    sv->pagingEnabled = true;
    driver.window()->addSubview(sv);
    // Lifted at rest, the content glides onto the nearest page.
    driver.drag(sv.get(), CGPointMake(-200, 0));
    driver.advanceClock(1);
    EXPECT_EQ(sv->contentOffset().x, 320);
    driver.drag(sv.get(), CGPointMake(-100, 0));
    driver.advanceClock(1);
    EXPECT_EQ(sv->contentOffset().x, 320);
    sv->scrollEnabled = false;
    driver.drag(sv.get(), CGPointMake(-400, 0));
    driver.advanceClock(1);
    EXPECT_EQ(sv->contentOffset().x, 320);
}

TEST(UIScrollView, AFlickTurnsAtMostOnePageFromWhereTheDragBegan)
{
    NXUITestDriver driver;
    struct Case {
        int page;            // where the drag begins
        CGFloat moved;       // the finger's way along x
        CGFloat speed;       // the finger's speed along x as it lifts
        int rests;           // the page the content comes to rest on
    };
    const Case cases[] = {
        {0, -100, -3000, 1},  // a quick flick to the left: the next page, not three
        {0, -100, -30000, 1},
        {3, 100, 3000, 2},    // to the right: the page before
        {0, -200, 0, 1},      // lifted at rest past the middle: the nearest page
        {2, -100, 0, 2},      // short of the middle: back where it was
        {1, -100, 500, 0},    // the finger turned back before lifting
        {0, -700, -3000, 1},  // dragged over two pages: still one
        {6, -100, -3000, 6},  // the last page stays the last
        {0, 100, 3000, 0},
    };
    for (const Case& c : cases) {
        auto log = std::make_shared<ScrollLog>();
        auto sv = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 400));
        sv->setContentSize(CGSizeMake(7 * 320, 400));
        sv->pagingEnabled = true;
        sv->setContentOffset(CGPointMake(c.page * 320, 0));
        sv->setDelegate(log);
        driver.window()->addSubview(sv);
        driver.fling(sv.get(), CGPointMake(c.moved, 0), CGPointMake(c.speed, 0));
        driver.advanceClock(2);
        EXPECT_EQ(sv->contentOffset(), CGPointMake(c.rests * 320, 0)) << c.page << " " << c.moved << " " << c.speed;
        EXPECT_FALSE(sv->decelerating());
        EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "endDecel"), 1) << c.page << " " << c.moved << " " << c.speed;
        sv->removeFromSuperview();
    }
}

// A glide runs along its own path, unrounded, and shows each step on the
// screen's device pixels (half points on the phone's 640 x 960 pixels): each
// frame the nearest half point to where the speed, falling by the normal rate
// per millisecond, has carried the content, until the path stops where the
// speed falls under the slowest the eye follows.
TEST(UIScrollView, AGlideShowsItsUnroundedPathOnWholeDevicePixels)
{
    NXUITestDriver driver;
    auto sv = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 400));
    sv->setContentSize(CGSizeMake(320, 100000));
    sv->setContentOffset(CGPointMake(0, 1000));
    driver.window()->addSubview(sv);
    ASSERT_TRUE(driver.fling(sv.get(), CGPointMake(0, -100), CGPointMake(0, -1000)));
    ASSERT_EQ(sv->contentOffset().y, 1100);
    const double decay = -1000 * std::log(UIScrollViewDecelerationRateNormal);
    const double stops = std::log(1000 / 20.0) / decay;  // seconds
    int frames = 0;
    while (sv->decelerating() && frames < 600) {
        driver.advanceClock(1.0 / 60);
        ++frames;
        const double path = 1100 + 1000 * (1 - std::exp(-decay * std::min(frames / 60.0, stops))) / decay;
        const CGFloat y = sv->contentOffset().y;
        EXPECT_EQ(y * 2, std::round(y * 2)) << "frame " << frames;
        EXPECT_LE(std::fabs(y - path), 0.25 + 1e-9) << "frame " << frames;
    }
    EXPECT_EQ(frames, static_cast<int>(std::ceil(stops * 60)));
}

// A zoom let go past its largest scale eases back about the pinch's first
// midpoint; shown on whole device pixels each frame, it shows the nearest
// half point to where the unrounded ease stands, the steps' rounding never
// added up.
TEST(UIScrollView, AZoomEasingBackShowsItsUnroundedEase)
{
    NXUITestDriver driver;
    auto log = std::make_shared<ScrollLog>();
    auto sv = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 400));
    sv->setDelegate(log);
    log->zoomView = UIView::initWithFrame(CGRectMake(0, 0, 320, 400));
    sv->addSubview(log->zoomView);
    sv->maximumZoomScale = 3;
    driver.window()->addSubview(sv);
    const CGPoint focus = CGPointMake(70.3, 110.7);
    ASSERT_TRUE(driver.touchDown(std::vector<CGPoint>{CGPointMake(focus.x - 10, focus.y), CGPointMake(focus.x + 10, focus.y)}));
    driver.advanceClock(0.1);
    driver.touchMove(std::vector<CGPoint>{CGPointMake(focus.x - 60, focus.y), CGPointMake(focus.x + 60, focus.y)});
    const CGPoint letGo = sv->contentOffset();
    const CGFloat scale = sv->zoomScale();
    ASSERT_GT(scale, 4);
    driver.touchUp();
    const auto shown = [&](CGFloat o, CGFloat f) { return std::floor(((o + f) * sv->zoomScale() / scale - f) * 2 + 0.5) / 2; };
    for (int frame = 1; frame <= 30; ++frame) {
        driver.advanceClock(1.0 / 60);
        EXPECT_EQ(sv->contentOffset(), CGPointMake(shown(letGo.x, focus.x), shown(letGo.y, focus.y))) << "frame " << frame;
    }
    EXPECT_EQ(sv->zoomScale(), 3);
}

TEST(UIScrollView, ZoomStaysWithinItsLimits)
{
    NXUITestDriver driver;
    auto log = std::make_shared<ScrollLog>();
    auto sv = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 400));
    sv->setDelegate(log);
    driver.window()->addSubview(sv);
    sv->setZoomScale(2);
    EXPECT_EQ(sv->zoomScale(), 1);  // nothing to zoom
    EXPECT_FALSE(driver.pinch(sv.get(), 2, CGPointMake(160, 200)));
    log->zoomView = UIView::initWithFrame(CGRectMake(0, 0, 320, 400));
    sv->addSubview(log->zoomView);
    sv->maximumZoomScale = 3;
    // Pinched past the largest zoom it goes a little past, and eases back as the fingers lift.
    ASSERT_TRUE(driver.touchDown(std::vector<CGPoint>{CGPointMake(140, 200), CGPointMake(180, 200)}));
    driver.advanceClock(0.1);
    driver.touchMove(std::vector<CGPoint>{CGPointMake(60, 200), CGPointMake(260, 200)});
    EXPECT_GT(sv->zoomScale(), 3);
    EXPECT_LT(sv->zoomScale(), 4);
    driver.touchUp();
    EXPECT_TRUE(log->calls.empty() || log->calls.back().rfind("zoomed", 0) != 0) << "the zoom ended before it sprang back";
    driver.advanceClock(0.5);
    EXPECT_EQ(sv->zoomScale(), 3);
    EXPECT_EQ(sv->contentSize(), CGSizeMake(960, 1200));
    EXPECT_EQ(log->calls.back(), "zoomed 30");
    sv->bouncesZoom = false;
    sv->setZoomScale(1);
    EXPECT_TRUE(driver.pinch(sv.get(), 5, CGPointMake(160, 200)));
    EXPECT_EQ(sv->zoomScale(), 3);
    EXPECT_EQ(log->calls.back(), "zoomed 30");
    sv->zoomToRect(CGRectMake(0, 0, 160, 200), false);
    EXPECT_EQ(sv->zoomScale(), 3);
    sv->setZoomScale(0.2);
    EXPECT_EQ(sv->zoomScale(), 1);
}

namespace {

// Takes the content's first view out once the content has moved, as a list
// that reloads takes away the row a finger went down on.
struct TakesTheTouchedViewAway : UIScrollViewDelegate {
    std::shared_ptr<UIView> touched;
    void scrollViewDidScroll(UIScrollView* sv) override
    {
        if (touched && sv->contentOffset().y > 40) std::exchange(touched, nullptr)->removeFromSuperview();
    }
};

}  // namespace

// A finger whose view leaves the scroll view as it drags is still the scroll
// view's: the content goes on following it, and let go moving, it glides.
TEST(UIScrollView, AFingerWhoseViewIsTakenAwayStillDragsAndFlings)
{
    NXUITestDriver driver;
    auto sv = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 480));
    sv->setContentSize(CGSizeMake(320, 4000));
    auto log = std::make_shared<TakesTheTouchedViewAway>();
    log->touched = UIView::initWithFrame(CGRectMake(0, 0, 320, 4000));
    sv->addSubview(log->touched);
    sv->setDelegate(log);
    driver.window()->addSubview(sv);

    ASSERT_TRUE(driver.touchDown(CGPointMake(160, 400)));
    for (int i = 1; i <= 8; ++i) {
        driver.advanceClock(1.0 / 60);
        driver.touchMove(CGPointMake(160, 400 - 40 * i));
    }
    EXPECT_EQ(log->touched, nullptr) << "the view stayed";
    EXPECT_EQ(sv->contentOffset().y, 320) << "the content stopped following the finger";
    driver.touchUp();
    EXPECT_TRUE(sv->decelerating());
}

namespace {

// What a program that follows a scroll view's own pan hears, and whether
// the scroll view was dragging by then.
struct PanFollower : NSObject {
    std::vector<std::pair<UIGestureRecognizerState, bool>> heard;
    UIScrollView* sv = nullptr;
    void follow(const id& pan)
    {
        heard.emplace_back(std::static_pointer_cast<UIGestureRecognizer>(pan)->state(), sv->dragging());
    }
};

// A scroll view subclass an interface file makes as any object.
class ListOfItsOwn : public UIScrollView {};

// Forty rows of the standard height.
struct FortyRows : UITableViewDataSource {
    NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger) override { return 40; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath) override
    {
        return UITableViewCell::initWithStyle(UITableViewCellStyleDefault, "row");
    }
};

}  // namespace

// Its pan and pinch are a scroll view's from when it is made, whichever way
// it is made: a program reads them and follows them before any finger came
// down, and the first drag moves the content through that same pan.
TEST(UIScrollView, ItsPanAndPinchAreAmongItsRecognisersFromTheStart)
{
    const auto rows = std::make_shared<FortyRows>();
    const struct {
        const char* name;
        std::function<std::shared_ptr<UIScrollView>()> make;
    } kinds[] = {
        {"scroll view", [] {
             auto sv = UIScrollView::initWithFrame(CGRectMake(0, 20, 320, 400));
             sv->setContentSize(CGSizeMake(320, 1000));
             return sv;
         }},
        {"table", [&] {
             auto table = UITableView::initWithFrame(CGRectMake(0, 20, 320, 400), UITableViewStylePlain);
             table->setDataSource(rows);
             return std::shared_ptr<UIScrollView>(table);
         }},
        {"made as an object", [] {
             std::shared_ptr<UIScrollView> sv = std::make_shared<ListOfItsOwn>();
             sv->setFrame(CGRectMake(0, 20, 320, 400));
             sv->setContentSize(CGSizeMake(320, 1000));
             return sv;
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        NXUITestDriver driver;
        auto sv = kind.make();
        const auto& own = sv->gestureRecognizers();
        ASSERT_EQ(own.size(), 2u);
        EXPECT_EQ(own[0].get(), sv->panGestureRecognizer());
        EXPECT_EQ(own[1].get(), sv->pinchGestureRecognizer());
        EXPECT_EQ(sv->panGestureRecognizer()->view(), sv.get());
        EXPECT_EQ(sv->pinchGestureRecognizer()->view(), sv.get());

        auto follower = std::make_shared<PanFollower>();
        follower->sv = sv.get();
        sv->panGestureRecognizer()->addTarget(follower, NX_SEL(PanFollower, follow));
        driver.window()->addSubview(sv);
        ASSERT_TRUE(driver.drag(sv.get(), CGPointMake(0, -100)));
        EXPECT_EQ(sv->contentOffset(), CGPointMake(0, 100));
        ASSERT_FALSE(follower->heard.empty());
        EXPECT_EQ(follower->heard.front(), std::make_pair(UIGestureRecognizerStateBegan, true))
            << "the scroll view moves before the program hears of its pan";
        EXPECT_EQ(follower->heard.back().first, UIGestureRecognizerStateEnded);
        EXPECT_EQ(sv->gestureRecognizers().size(), 2u) << "the touch made recognisers of its own";
    }
}

// A scroll view that zooms zooms from the first pinch with the pinch it was
// made with.
TEST(UIScrollView, TheFirstPinchZoomsWithThePinchItWasMadeWith)
{
    NXUITestDriver driver;
    auto log = std::make_shared<ScrollLog>();
    auto sv = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 400));
    log->zoomView = UIView::initWithFrame(CGRectMake(0, 0, 320, 400));
    sv->addSubview(log->zoomView);
    sv->maximumZoomScale = 3;
    sv->setDelegate(log);
    UIGestureRecognizer* pinch = sv->pinchGestureRecognizer();
    ASSERT_NE(pinch, nullptr);
    EXPECT_NE(std::find_if(sv->gestureRecognizers().begin(), sv->gestureRecognizers().end(), [&](const auto& g) { return g.get() == pinch; }),
              sv->gestureRecognizers().end());
    driver.window()->addSubview(sv);
    ASSERT_TRUE(driver.pinch(sv.get(), 2, CGPointMake(160, 200)));
    EXPECT_EQ(sv->zoomScale(), 2);
    EXPECT_EQ(sv->pinchGestureRecognizer(), pinch);
    EXPECT_EQ(sv->gestureRecognizers().size(), 2u);
}

// A scroll view let go while a finger still drags it (its screen closed
// under the finger) hears nothing more: the rest of the finger's way and
// its lift reach no view that is gone.
TEST(UIScrollView, AScrollViewGoneUnderTheFingerHearsNothingMore)
{
    NXUITestDriver driver;
    auto log = std::make_shared<ScrollLog>();
    auto sv = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 480));
    sv->setContentSize(CGSizeMake(320, 4000));
    sv->setDelegate(log);
    auto content = UIView::initWithFrame(CGRectMake(0, 0, 320, 4000));
    sv->addSubview(content);
    driver.window()->addSubview(sv);

    ASSERT_TRUE(driver.touchDown(CGPointMake(160, 400)));
    driver.advanceClock(1.0 / 60);
    driver.touchMove(CGPointMake(160, 380));
    ASSERT_TRUE(sv->dragging());
    sv->removeFromSuperview();
    sv.reset();
    const size_t heard = log->calls.size();
    for (int i = 2; i <= 4; ++i) {
        driver.advanceClock(1.0 / 60);
        driver.touchMove(CGPointMake(160, 400 - 20 * i));
    }
    driver.touchUp();
    driver.advanceClock(1);
    EXPECT_EQ(log->calls.size(), heard);
}

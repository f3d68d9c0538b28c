#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXSnapshot.h"
#include "platform/uikit/UIWebView.h"

namespace {

struct Stopper : NSObject {
    std::vector<NSString> stopped;
    bool lastFinished = false;
    void animationDidStop(const id& info)
    {
        auto* stop = static_cast<UIViewAnimationStop*>(info.get());
        stopped.push_back(stop->animationID);
        lastFinished = stop->finished;
    }
};

}  // namespace

TEST(UIAnimationClock, DidStopFiresAtDelayPlusDuration)
{
    NXUITestDriver driver;
    auto stopper = std::make_shared<Stopper>();
    UIView::beginAnimations("slide", nullptr);
    UIView::setAnimationDuration(0.2);
    UIView::setAnimationDelay(0.1);
    UIView::setAnimationDelegate(stopper);
    UIView::setAnimationDidStopSelector(NX_SEL(Stopper, animationDidStop));
    UIView::commitAnimations();
    bool blockDone = false;
    UIView::animateWithDuration(0.5, [] {}, [&](bool finished) { blockDone = finished; });

    driver.advanceClock(0.29);
    EXPECT_TRUE(stopper->stopped.empty());
    driver.advanceClock(0.01);
    EXPECT_EQ(stopper->stopped, (std::vector<NSString>{"slide"}));
    EXPECT_TRUE(stopper->lastFinished);
    EXPECT_FALSE(blockDone);
    driver.advanceClock(0.2);
    EXPECT_TRUE(blockDone);
}

TEST(UIAnimationClock, DisabledAnimationsFireNothingAndTheDelegateIsKeptAlive)
{
    NXUITestDriver driver;
    std::weak_ptr<Stopper> weak;
    {
        auto stopper = std::make_shared<Stopper>();
        weak = stopper;
        UIView::beginAnimations("kept", nullptr);
        UIView::setAnimationDelegate(stopper);
        UIView::setAnimationDidStopSelector(NX_SEL(Stopper, animationDidStop));
        UIView::commitAnimations();
    }
    ASSERT_FALSE(weak.expired());
    driver.advanceClock(0.2);
    EXPECT_TRUE(weak.expired());  // released once it has heard of the end

    UIView::setAnimationsEnabled(false);
    auto stopper = std::make_shared<Stopper>();
    bool called = false;
    UIView::beginAnimations("off", nullptr);
    UIView::setAnimationDelegate(stopper);
    UIView::setAnimationDidStopSelector(NX_SEL(Stopper, animationDidStop));
    UIView::commitAnimations();
    UIView::animateWithDuration(0.1, [] {}, [&](bool) { called = true; });
    driver.advanceClock(5);
    EXPECT_TRUE(stopper->stopped.empty());
    EXPECT_FALSE(called);
    EXPECT_EQ(UIView::committedAnimations().size(), 3u);
}

TEST(UIAnimationClock, LayerAnimationsEndOnTheClock)
{
    struct Delegate : CAAnimationDelegate {
        std::vector<NSTimeInterval> ended;
        void animationDidStop_finished(CAAnimation* a, bool finished) override
        {
            if (finished) ended.push_back(a->duration);
        }
    };
    NXUITestDriver driver;
    auto d = std::make_shared<Delegate>();
    auto v = UIView::initWithFrame(CGRectZero);
    auto shrink = CAKeyframeAnimation::animationWithKeyPath("transform");
    shrink->duration = 0.1;
    shrink->delegate = d;
    auto grow = CAKeyframeAnimation::animationWithKeyPath("transform");
    grow->duration = 0.25;
    grow->delegate = d;
    v->layer()->addAnimation(shrink, NSString());
    driver.advanceClock(0.05);
    v->layer()->addAnimation(grow, NSString());  // anonymous: both run
    driver.advanceClock(0.05);
    EXPECT_EQ(d->ended, (std::vector<NSTimeInterval>{0.1}));
    driver.advanceClock(0.25);
    EXPECT_EQ(d->ended, (std::vector<NSTimeInterval>{0.1, 0.25}));
    EXPECT_TRUE(v->layer()->animations().empty());
}

TEST(UIAnimationClock, ScrollAnimationAndWebViewReportOnTheRunLoop)
{
    struct Log : UIScrollViewDelegate, UIWebViewDelegate {
        int scrollEnds = 0, loads = 0;
        void scrollViewDidEndScrollingAnimation(UIScrollView*) override { ++scrollEnds; }
        void webViewDidFinishLoad(UIWebView*) override { ++loads; }
    };
    NXUITestDriver driver;
    auto log = std::make_shared<Log>();
    auto sv = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 400));
    sv->setContentSize(CGSizeMake(640, 400));
    sv->setDelegate(log);
    driver.window()->addSubview(sv);
    // Animated, the offset passes through the way there over the phone's
    // scrolling animation (about 0.3 s, eased: slow at both ends), the end
    // told once it is there.
    sv->setContentOffset(CGPointMake(320, 0), true);
    EXPECT_EQ(sv->contentOffset().x, 0);
    std::vector<CGFloat> steps;
    for (int frame = 1; frame < 18; ++frame) {
        driver.advanceClock(1.0 / 60);
        steps.push_back(sv->contentOffset().x);
        EXPECT_EQ(log->scrollEnds, 0) << "frame " << frame;
    }
    // Slow at both ends: the first and last frames move less than an even pace's.
    EXPECT_GT(steps.front(), 0);
    EXPECT_LT(steps.front(), 320.0 / 18);
    EXPECT_GT(steps.back(), 320 - 320.0 / 18);
    EXPECT_LT(steps.back(), 320);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_NEAR(steps[8], 160, 20);  // half way at half time
    driver.advanceClock(1.0 / 60);
    EXPECT_EQ(sv->contentOffset().x, 320);
    EXPECT_EQ(log->scrollEnds, 1);

    auto web = UIWebView::initWithFrame(CGRectMake(0, 0, 320, 400));
    web->delegate = log;
    web->loadHTMLString("<p>help</p>", "file:///help/");
    EXPECT_EQ(web->loadedHTML(), "<p>help</p>");
    EXPECT_TRUE(driver.pumpUntil([&] { return log->loads == 1; }));
}

namespace {

// A red square on a white window, shown.
struct Square {
    NXUITestDriver driver;
    std::shared_ptr<UIView> view = UIView::initWithFrame(CGRectMake(0, 100, 40, 40));
    Square()
    {
        driver.window()->setBackgroundColor(UIColor::whiteColor());
        view->setBackgroundColor(UIColor::redColor());
        driver.window()->addSubview(view);
    }
    // Of the way from x = 0 to x = 200, where the square is drawn.
    double drawnShare() const { return view->presentation().frame().origin.x / 200; }
};

}  // namespace

// As on the phone: the values are the new ones at once (callers read
// them), while what is drawn moves there from the old ones over the
// animation's time, the window in motion meanwhile; the end is told once
// what is drawn has arrived.
TEST(UIViewAnimationMotion, WhatIsDrawnMovesToValuesThatChangedAtOnce)
{
    Square s;
    const CGRect start = s.view->frame(), end = CGRectMake(200, 100, 40, 40);
    std::optional<NXPresentation> drawnAtTheEnd;
    UIView::animateWithDuration(0.4, [&] {
        s.view->setFrame(end);
        s.view->setAlpha(0.2);
    }, [&](bool) { drawnAtTheEnd = s.view->presentation(); });
    EXPECT_EQ(s.view->frame(), end);
    EXPECT_EQ(s.view->alpha(), 0.2);
    EXPECT_EQ(s.view->presentation().frame(), start);
    EXPECT_EQ(s.view->presentation().alpha, 1);
    EXPECT_TRUE(s.driver.window()->transitionRunning());

    s.driver.advanceClock(0.2);
    // Half the time, half the way: the default ease in and out is even about its middle.
    EXPECT_NEAR(s.drawnShare(), 0.5, 0.005);
    EXPECT_NEAR(s.view->presentation().alpha, 0.6, 0.005);
    // And drawn there: a faded square from x = 100 to 140, nothing left where it will end.
    const auto picture = NXSnapshotImage(s.driver.window(), 1);
    const NXPixel faded = NXImagePixelAt(picture, CGPointMake(120, 120));
    EXPECT_EQ(faded.r, 255);
    EXPECT_NEAR(faded.g, 255 * 0.4, 2);
    EXPECT_EQ(NXImagePixelAt(picture, CGPointMake(10, 120)), (NXPixel{255, 255, 255, 255}));
    EXPECT_EQ(NXImagePixelAt(picture, CGPointMake(230, 120)), (NXPixel{255, 255, 255, 255}));
    EXPECT_FALSE(drawnAtTheEnd);

    s.driver.advanceClock(0.2);
    ASSERT_TRUE(drawnAtTheEnd);
    EXPECT_EQ(drawnAtTheEnd->frame(), end);
    EXPECT_EQ(drawnAtTheEnd->alpha, 0.2);
    EXPECT_FALSE(s.driver.window()->transitionRunning());
}

// The pace is the block's curve, the platform's timing functions (docs:
// CAMediaTimingFunction; UIViewAnimationCurveEaseInOut the default): a
// quarter of the time in, ease in and out has gone 0.129 of the way, ease in
// 0.093, ease out 0.378, the linear pace a quarter.
TEST(UIViewAnimationMotion, TheDrawnValuesFollowTheCurve)
{
    const struct {
        const char* name;
        std::optional<UIViewAnimationCurve> curve;
        double shareAtAQuarter;
    } cases[] = {{"default", std::nullopt, 0.1292},
                 {"ease in and out", UIViewAnimationCurveEaseInOut, 0.1292},
                 {"ease in", UIViewAnimationCurveEaseIn, 0.0935},
                 {"ease out", UIViewAnimationCurveEaseOut, 0.3781},
                 {"linear", UIViewAnimationCurveLinear, 0.25}};
    for (const auto& c : cases) {
        Square s;
        UIView::beginAnimations(c.name, nullptr);
        UIView::setAnimationDuration(0.4);
        if (c.curve) UIView::setAnimationCurve(*c.curve);
        s.view->setCenter(CGPointMake(220, 120));
        UIView::commitAnimations();
        s.driver.advanceClock(0.1);
        EXPECT_NEAR(s.drawnShare(), c.shareAtAQuarter, 0.001) << c.name;
        s.driver.advanceClock(0.3);  // the next case's frames start afresh
    }
}

// After a delay the motion starts from where the view was; a later
// animation of the view goes on from where it is drawn, with no jump; a
// change outside an animation is drawn at once.
TEST(UIViewAnimationMotion, ADelayWaitsAndALaterChangeGoesOnFromWhereItIsDrawn)
{
    Square s;
    UIView::animateWithDuration(0.2, 0.1, UIViewAnimationOptionCurveLinear, [&] { s.view->setCenter(CGPointMake(220, 120)); }, nullptr);
    s.driver.advanceClock(0.1);
    EXPECT_EQ(s.drawnShare(), 0);
    s.driver.advanceClock(0.1);
    EXPECT_NEAR(s.drawnShare(), 0.5, 0.001);
    UIView::animateWithDuration(0.2, 0, UIViewAnimationOptionCurveLinear, [&] { s.view->setCenter(CGPointMake(20, 120)); }, nullptr);
    EXPECT_NEAR(s.drawnShare(), 0.5, 0.001);
    s.driver.advanceClock(0.1);
    EXPECT_NEAR(s.drawnShare(), 0.25, 0.001);
    s.view->setAlpha(0.5);
    EXPECT_EQ(s.view->presentation().alpha, 0.5);
    EXPECT_NEAR(s.drawnShare(), 0.25, 0.001);
    s.view->setCenter(CGPointMake(120, 120));
    EXPECT_EQ(s.view->presentation().frame(), s.view->frame());
}

// With animations off or no duration the change is drawn at once, and the
// window is not held in motion.
TEST(UIViewAnimationMotion, OffOrWithoutDurationTheChangeIsDrawnAtOnce)
{
    for (const bool off : {true, false}) {
        Square s;
        UIView::setAnimationsEnabled(!off);
        UIView::animateWithDuration(off ? 0.4 : 0, [&] { s.view->setCenter(CGPointMake(220, 120)); });
        UIView::setAnimationsEnabled(true);
        EXPECT_EQ(s.view->presentation().frame(), s.view->frame()) << (off ? "off" : "no duration");
        EXPECT_FALSE(s.view->animating());
        EXPECT_FALSE(s.driver.window()->transitionRunning());
    }
}

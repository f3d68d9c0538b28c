#include <gtest/gtest.h>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXTouchScreen.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"

namespace {

struct Zooming : UIScrollViewDelegate {
    std::shared_ptr<UIView> zoomView;
    CGFloat endedAt = 0;
    int began = 0, ended = 0;
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView*) override { return zoomView; }
    void scrollViewWillBeginZooming_withView(UIScrollView*, UIView*) override { ++began; }
    void scrollViewDidEndZooming_withView_atScale(UIScrollView*, UIView*, CGFloat scale) override
    {
        endedAt = scale;
        ++ended;
    }
};

// A scroll view 40 points down the window that zooms its one view (when zoomable).
std::shared_ptr<UIScrollView> zoomingScrollView(NXUITestDriver& driver, const std::shared_ptr<Zooming>& zooming, bool zoomable)
{
    auto sv = UIScrollView::initWithFrame(CGRectMake(0, 40, 320, 400));
    sv->minimumZoomScale = 0.25;
    sv->maximumZoomScale = 4;
    sv->setDelegate(zooming);
    zooming->zoomView = UIView::initWithFrame(CGRectMake(0, 0, 320, 400));
    sv->addSubview(zooming->zoomView);
    if (!zoomable) zooming->zoomView = nullptr;
    driver.window()->addSubview(sv);
    return sv;
}

using Fingers = std::pair<CGPoint, CGPoint>;

}  // namespace

// Two fingers spread or closed over a zooming scroll view zoom it by the ratio
// of their spreads, the content at their midpoint staying under it; anywhere
// else, or over a scroll view that does not zoom, nothing zooms.
TEST(NXTouchScreen, TwoFingersPinchTheZoomingScrollViewUnderThem)
{
    struct Case {
        const char* name;
        Fingers from, to;
        bool zooms;
        bool zoomable;
        CGFloat scale;
        CGPoint offset;
    };
    const Case cases[] = {
        // The middle of the window is (160, 200) in the scroll view, which lies 40 points down.
        {"spread", {{110, 240}, {210, 240}}, {{60, 240}, {260, 240}}, true, true, 2, {160, 200}},
        {"closed", {{60, 240}, {260, 240}}, {{110, 240}, {210, 240}}, true, true, 0.5, {-80, -100}},
        {"about a corner", {{10, 50}, {30, 50}}, {{0, 50}, {40, 50}}, true, true, 2, {20, 10}},
        {"not zoomable", {{110, 240}, {210, 240}}, {{60, 240}, {260, 240}}, false, false, 1, {0, 0}},
        {"above the scroll view", {{110, 20}, {210, 20}}, {{60, 20}, {260, 20}}, false, true, 1, {0, 0}},
        {"no spread", {{160, 240}, {160, 240}}, {{60, 240}, {260, 240}}, false, true, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NXUITestDriver driver;
        auto zooming = std::make_shared<Zooming>();
        auto sv = zoomingScrollView(driver, zooming, c.zoomable);

        NXTouchScreen screen(UIApplication::sharedApplication().keyWindow());
        EXPECT_EQ(screen.pinch(c.from, c.to), c.zooms);
        EXPECT_EQ(sv->zoomScale(), c.scale);
        EXPECT_EQ(sv->contentOffset(), c.offset);
        EXPECT_EQ(zooming->endedAt, c.zooms ? c.scale : 0);
    }
}

// The content follows the fingers while they move: each move zooms it by the
// spread against the first, about where they went down, and one zoom runs
// from the fingers down to their lift.
TEST(NXTouchScreen, APinchZoomsAsTheFingersMove)
{
    NXUITestDriver driver;
    auto zooming = std::make_shared<Zooming>();
    auto sv = zoomingScrollView(driver, zooming, true);
    NXTouchScreen screen(UIApplication::sharedApplication().keyWindow());
    ASSERT_TRUE(screen.pinchDown({{110, 240}, {210, 240}}));
    EXPECT_FALSE(sv->zooming()) << "the zoom begins as the fingers move";
    const struct {
        Fingers at;
        CGFloat scale;
        CGPoint offset;
    } moves[] = {
        {{{85, 240}, {235, 240}}, 1.5, {80, 100}},
        {{{60, 240}, {260, 240}}, 2, {160, 200}},
        {{{135, 240}, {185, 240}}, 0.5, {-80, -100}},
    };
    for (const auto& m : moves) {
        screen.pinchMove(m.at);
        EXPECT_TRUE(sv->zooming());
        EXPECT_EQ(sv->zoomScale(), m.scale);
        EXPECT_EQ(sv->contentOffset(), m.offset);
    }
    EXPECT_EQ(zooming->ended, 0) << "the zoom ends as the fingers lift";
    screen.pinchUp();
    EXPECT_FALSE(sv->zooming());
    EXPECT_EQ(zooming->began, 1);
    EXPECT_EQ(zooming->ended, 1);
    EXPECT_EQ(zooming->endedAt, 0.5);
}

namespace {

// What a view and a long press on it saw of one finger.
struct Seen : NSObject {
    std::vector<std::string> events;
    void pressed(const id& g)
    {
        static const char* const names[] = {"possible", "began", "changed", "ended", "cancelled", "failed"};
        events.push_back(std::string("press ") + names[static_cast<UIGestureRecognizer*>(g.get())->state()]);
    }
};

struct Watched : UIView {
    std::shared_ptr<Seen> seen;
    void touchesBegan(const NSSetOfTouches&, UIEvent*) override { seen->events.push_back("view began"); }
    void touchesEnded(const NSSetOfTouches&, UIEvent*) override { seen->events.push_back("view ended"); }
    void touchesCancelled(const NSSetOfTouches&, UIEvent*) override { seen->events.push_back("view cancelled"); }
};

}  // namespace

// A long press begins while the finger is still down, once it has been held
// for the minimum duration without moving past its allowance; the view's
// touches are then cancelled unless the recogniser lets them through.
TEST(NXTouchScreen, AHeldFingerPressesOnTheClock)
{
    struct Case {
        const char* name;
        NSTimeInterval heldBeforeMove;
        CGFloat moved;
        NSTimeInterval heldAfter;
        bool cancelsTouches;
        std::vector<std::string> whileDown, afterLift;
    };
    const Case cases[] = {
        {"held", 0.5, 0, 0, true, {"view began", "view cancelled", "press began"}, {"press ended"}},
        {"too short", 0.3, 0, 0.19, true, {"view began"}, {"view ended"}},
        {"moved within the allowance", 0.1, 10, 0.4, true, {"view began", "view cancelled", "press began"}, {"press ended"}},
        {"moved past the allowance", 0.1, 11, 1, true, {"view began"}, {"view ended"}},
        {"touches let through", 0.5, 0, 0, false, {"view began", "press began"}, {"press ended", "view ended"}},
        {"moved once pressed", 0.6, 40, 0, true, {"view began", "view cancelled", "press began", "press changed"}, {"press ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NXUITestDriver driver;
        auto seen = std::make_shared<Seen>();
        auto view = UIView::initWithFrame<Watched>(CGRectMake(0, 100, 320, 100));
        view->seen = seen;
        auto press = UIGestureRecognizer::initWithTarget<UILongPressGestureRecognizer>(seen, NX_SEL(Seen, pressed));
        press->cancelsTouchesInView = c.cancelsTouches;
        view->addGestureRecognizer(press);
        driver.window()->addSubview(view);

        ASSERT_TRUE(driver.touchDown(CGPointMake(100, 150)));
        driver.advanceClock(c.heldBeforeMove);
        if (c.moved > 0) driver.touchMove(CGPointMake(100 + c.moved, 150));
        driver.advanceClock(c.heldAfter);
        EXPECT_EQ(seen->events, c.whileDown);
        seen->events.clear();
        driver.touchUp();
        EXPECT_EQ(seen->events, c.afterLift);
    }
}

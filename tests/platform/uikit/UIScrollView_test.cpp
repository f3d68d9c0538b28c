#include <gtest/gtest.h>

#include <algorithm>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UIScrollView.h"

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

TEST(UIScrollView, PullingPastTheTopHoldsUntilTheFingerLifts)
{
    NXUITestDriver driver;
    auto log = std::make_shared<ScrollLog>();
    auto sv = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 400));
    sv->setContentSize(CGSizeMake(320, 1000));
    sv->setDelegate(log);
    driver.window()->addSubview(sv);
    driver.drag(sv.get(), CGPointMake(0, 80));
    EXPECT_EQ(log->offsetAtEndOfDrag, -80);  // what a pull-to-refresh header reads
    EXPECT_EQ(sv->contentOffset().y, 0);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"willDrag", "scroll", "endDrag", "scroll"}));
    log->calls.clear();
    sv->bounces = false;
    driver.fling(sv.get(), CGPointMake(0, -5000), CGPointMake(0, -2000));
    driver.advanceClock(1);
    EXPECT_EQ(log->offsetAtEndOfDrag, 600);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"willDrag", "scroll", "endDrag+decel", "willDecel", "endDecel"}));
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
    EXPECT_TRUE(driver.pinch(sv.get(), 5, CGPointMake(160, 200)));
    EXPECT_EQ(sv->zoomScale(), 3);
    EXPECT_EQ(sv->contentSize(), CGSizeMake(960, 1200));
    EXPECT_EQ(log->calls.back(), "zoomed 30");
    sv->zoomToRect(CGRectMake(0, 0, 160, 200), false);
    EXPECT_EQ(sv->zoomScale(), 3);
    sv->setZoomScale(0.2);
    EXPECT_EQ(sv->zoomScale(), 1);
}

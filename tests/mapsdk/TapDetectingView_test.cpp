// Touches on the map's tap view sorted into gestures, as a user makes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapsdk/TapDetectingView.h"
#include "platform/testing/NXUITestDriver.h"

namespace {

// Feeds touches to a tap view and compares the delegate calls it makes, in order and by position.
// A recorder appends each call to a log, and the tests read that log as one string of short names.
// Time moves when a test advances the driver's clock or asks for a timed hold, so the waits that
// separate a tap, a press and a long press can be checked closely. Most touches go through the
// driver; the tests with three or staggered fingers call the view's touch methods directly.
struct Report {
    std::string what;
    CGPoint at;
};

class Recorder : public TapDetectingViewDelegate {
public:
    void tapDetectingView_beginTouchPoint(TapDetectingView*, CGPoint p) override { log.push_back({"begin", p}); }
    void tapDetectingView_moveTouchPoint(TapDetectingView*, CGPoint p) override { log.push_back({"move", p}); }
    void tapDetectingView_endTouchPoint(TapDetectingView*, CGPoint p) override { log.push_back({"end", p}); }
    void tapDetectingView_gotLongPress(TapDetectingView*, CGPoint p) override { log.push_back({"long", p}); }
    void tapDetectingView_gotNormalPress(TapDetectingView*, CGPoint p) override { log.push_back({"press", p}); }
    void tapDetectingView_gotSingleTapAtPoint(TapDetectingView*, CGPoint p) override { log.push_back({"single", p}); }
    void tapDetectingView_gotDoubleTapAtPoint(TapDetectingView*, CGPoint p) override { log.push_back({"double", p}); }
    void tapDetectingView_gotTwoFingerTapAtPoint(TapDetectingView*, CGPoint p) override
    {
        log.push_back({"two", p});
    }

    // Joins the log with single spaces and no leading one, so an empty log gives an empty string
    // and the whole sequence can be checked in one comparison.
    std::string names() const
    {
        std::string s;
        for (const auto& r : log) s += (s.empty() ? "" : " ") + r.what;
        return s;
    }
    std::vector<Report> log;
};

class TapDetectingViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The centre of this frame is (100, 50), the point the tests expect when the driver picks
        // the position itself.
        view = TapDetectingView::initWithFrame(CGRectMake(0, 0, 200, 100));
        view->setMultipleTouchEnabled(true);
        view->setDelegate(recorder);
        driver.window()->addSubview(view);
    }

    NXUITestDriver driver;
    std::shared_ptr<TapDetectingView> view;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

}  // namespace

TEST_F(TapDetectingViewTest, SingleTapWaitsForASecondTap)
{
    ASSERT_TRUE(driver.touchDown(CGPointMake(30, 40)));
    driver.touchUp();
    EXPECT_EQ(recorder->names(), "begin end");
    // The tap is held back for 0.35 s in case a second follows: nothing at 0.34, reported once
    // another 0.01 has passed.
    driver.advanceClock(0.34);
    EXPECT_EQ(recorder->names(), "begin end");
    driver.advanceClock(0.01);
    EXPECT_EQ(recorder->names(), "begin end single");
    EXPECT_EQ(recorder->log.back().at.x, 30);
    EXPECT_EQ(recorder->log.back().at.y, 40);
    // Nothing more: the long-press timer died with the touch.
    driver.advanceClock(2);
    EXPECT_EQ(recorder->names(), "begin end single");
}

TEST_F(TapDetectingViewTest, SecondTapMakesADoubleTapAtItsPlace)
{
    driver.touchDown(CGPointMake(30, 40));
    driver.touchUp();
    // 0.2 s is inside the 0.35 s wait, so the second tap replaces the pending single tap instead
    // of following it.
    driver.advanceClock(0.2);
    driver.touchDown(CGPointMake(34, 44));
    driver.touchUp();
    // Runs well past the wait, so a single tap left pending would show up in the log.
    driver.advanceClock(1);
    EXPECT_EQ(recorder->names(), "begin end begin end double");
    EXPECT_EQ(recorder->log.back().at.x, 34);
    EXPECT_EQ(recorder->log.back().at.y, 44);
}

TEST_F(TapDetectingViewTest, HeldFingerGivesALongPressAndNoPlainPress)
{
    driver.touchDown(CGPointMake(50, 50));
    // A move alone does not stop the long-press timer; it shifts the point that is reported, from
    // x 50 to 60.
    driver.touchMove(CGPointMake(60, 55));
    driver.advanceClock(1.0);
    EXPECT_EQ(recorder->names(), "begin move long");
    EXPECT_EQ(recorder->log.back().at.x, 60);
}

TEST_F(TapDetectingViewTest, LiftingAfterALongPressReportsOnlyTheEnd)
{
    // The 1.5 s hold outlasts the 1 s long-press delay, so the long press is logged before the
    // finger lifts and the lift adds neither a press nor a tap.
    ASSERT_TRUE(driver.pressAndHold(view.get(), 1.5));
    EXPECT_EQ(recorder->names(), "begin long end");
}

TEST_F(TapDetectingViewTest, ShortHoldGivesAPlainPress)
{
    // Too short for a long press and too long for a tap. The press is reported at the lift, with
    // no wait for a second tap.
    ASSERT_TRUE(driver.pressAndHold(view.get(), 0.6));
    EXPECT_EQ(recorder->names(), "begin end press");
    EXPECT_EQ(recorder->log.back().at.x, 100);
    EXPECT_EQ(recorder->log.back().at.y, 50);
}

TEST_F(TapDetectingViewTest, DragStopsTheLongPress)
{
    driver.touchDown(CGPointMake(50, 50));
    // Cancels the long press without ending the touch, so two seconds later the log still holds
    // just the first touch.
    view->notifyDrag();
    driver.advanceClock(2);
    EXPECT_EQ(recorder->names(), "begin");
    // Held that long, the finger lifts as a press, not a tap.
    driver.touchUp();
    driver.advanceClock(1);
    EXPECT_EQ(recorder->names(), "begin end press");
}

TEST_F(TapDetectingViewTest, TwoFingersGiveOneTapAtTheirMidpoint)
{
    for (bool together : {true, false}) {
        SCOPED_TRACE(together ? "lifted together" : "lifted one after the other");
        // Both rounds share one recorder, and without this the second could pass on the first
        // round's entries.
        recorder->log.clear();
        ASSERT_TRUE(driver.twoFingerTap(view.get(), together));
        // Longer than both the tap wait and the long-press delay, so a timer left running by
        // either finger would be caught below.
        driver.advanceClock(2);
        ASSERT_FALSE(recorder->log.empty());
        EXPECT_EQ(recorder->log.back().what, "two");
        EXPECT_EQ(recorder->log.back().at.x, 100);
        EXPECT_EQ(recorder->log.back().at.y, 50);
        EXPECT_EQ(recorder->names().find("single"), std::string::npos);
        EXPECT_EQ(recorder->names().find("long"), std::string::npos);
    }
}

TEST_F(TapDetectingViewTest, ThirdFingerSuppressesTheTwoFingerTap)
{
    auto a = std::make_shared<UITouch>(view, CGPointMake(10, 10), 1);
    auto b = std::make_shared<UITouch>(view, CGPointMake(20, 10), 1);
    auto c = std::make_shared<UITouch>(view, CGPointMake(30, 10), 1);
    UIEvent three({a, b, c});
    view->touchesBegan({a, b, c}, &three);
    // Two fingers lift at once while the event still lists the third, which must not be mistaken
    // for a two-finger tap.
    view->touchesEnded({a, b}, &three);
    UIEvent last({c});
    // Lifting the last finger ends the sequence and must clear what the third finger set.
    view->touchesEnded({c}, &last);
    driver.advanceClock(2);
    EXPECT_EQ(recorder->names().find("two"), std::string::npos);

    // The sequence is over: the next two-finger tap counts again.
    recorder->log.clear();
    ASSERT_TRUE(driver.twoFingerTap(view.get()));
    EXPECT_EQ(recorder->log.back().what, "two");
}

TEST_F(TapDetectingViewTest, SecondFingerKeepsTheFirstFingersLongPress)
{
    auto a = std::make_shared<UITouch>(view, CGPointMake(10, 10), 1);
    UIEvent one({a});
    view->touchesBegan({a}, &one);
    auto b = std::make_shared<UITouch>(view, CGPointMake(20, 10), 1);
    UIEvent two({a, b});
    view->touchesBegan({b}, &two);
    driver.advanceClock(1);
    // One begin for two fingers: the second neither reports its own start nor cancels or restarts
    // the timer of the first.
    EXPECT_EQ(recorder->names(), "begin long");
}

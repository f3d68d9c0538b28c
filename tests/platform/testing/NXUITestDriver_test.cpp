// A driven run repeats itself byte for byte: each driver fixes the random
// sequence (the sign-up screen's code comes from it), as it fixes the time,
// and hands the system's source back when it goes. Its taps are a finger's,
// bar buttons among them, and so are its drags, flings and pinches.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NXRandom.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewController.h"

namespace {

std::vector<uint32_t> drawnInADrivenRun()
{
    NXUITestDriver driver;
    std::vector<uint32_t> drawn;
    for (int i = 0; i < 4; ++i) drawn.push_back(NXArc4Random());
    return drawn;
}

TEST(NXUITestDriver, EveryDrivenRunDrawsTheSameRandomNumbers)
{
    const std::vector<uint32_t> first = drawnInADrivenRun();
    NXArc4Random();  // numbers drawn between runs do not shift the next run's
    EXPECT_EQ(drawnInADrivenRun(), first);
}

// A gated move stops at the gate before it starts and after every step; the
// pieces add up to the move exactly, and the timers fire as in one move.
TEST(NXUITestDriver, AGatedClockMoveStopsAtTheGateEveryStepAndEndsWhereAnUngatedOneDoes)
{
    NXUITestDriver driver;
    const NSClock::Ticks start = NSClock::monotonicTicks();
    std::vector<NSClock::Ticks> gates, fires;
    driver.setClockGate(0.1, [&] { gates.push_back(NSClock::monotonicTicks() - start); });
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.25, true, [&](NSTimer&) { fires.push_back(NSClock::monotonicTicks() - start); });

    driver.advanceClock(0.35);

    const NSClock::Ticks tenth = NSClock::ticks(0.1);
    EXPECT_EQ(gates, (std::vector<NSClock::Ticks>{0, tenth, 2 * tenth, 3 * tenth}));
    EXPECT_EQ(fires, (std::vector<NSClock::Ticks>{NSClock::ticks(0.25)}));
    EXPECT_EQ(NSClock::monotonicTicks() - start, NSClock::ticks(0.35));
    timer->invalidate();
}

// A target that counts the taps it hears.
class Counter : public NSObject {
public:
    void tapped() { ++taps; }
    int taps = 0;
};

// A bar button is tapped as a finger taps it, where its bar draws it: one
// the bar does not show, or one an alert covers, takes no tap. One set a
// moment ago shows once the screen is laid out, as before it is drawn.
TEST(NXUITestDriver, ABarButtonIsTappedWhereItsBarShowsItAndNowhereElse)
{
    NXUITestDriver driver;
    auto screen = UIViewController::init();
    driver.show(UINavigationController::initWithRootViewController(screen));
    auto counter = std::make_shared<Counter>();
    auto item = [&] {
        return UIBarButtonItem::initWithTitle("Refresh", UIBarButtonItemStyleBordered, counter, NX_SEL0(Counter, tapped));
    };
    auto shown = item();
    screen->navigationItem()->setRightBarButtonItem(shown);
    EXPECT_TRUE(driver.tapBarButtonItem(shown.get()));
    EXPECT_EQ(counter->taps, 1);

    auto elsewhere = item();
    EXPECT_FALSE(driver.tapBarButtonItem(elsewhere.get())) << "no bar shows it";
    EXPECT_FALSE(driver.tapBarButtonItem(nullptr));
    EXPECT_EQ(counter->taps, 1);

    auto alert = UIAlertView::initWithTitle("Wait", "A question first", nullptr, "OK", {});
    alert->show();
    EXPECT_FALSE(driver.tapBarButtonItem(shown.get())) << "the alert covers it";
    EXPECT_EQ(counter->taps, 1);
    driver.pressAlertButton(0);
    driver.advanceClock(1);
    EXPECT_TRUE(driver.tapBarButtonItem(shown.get()));
    EXPECT_EQ(counter->taps, 2);
}

}  // namespace

namespace {

// The content of a scroll view, writing down the phases of the touches it
// gets and when the first and the last came.
class TouchWitness : public UIView {
public:
    std::vector<std::string> phases;
    NSTimeInterval firstAt = 0, lastAt = 0;
    void touchesBegan(const NSSetOfTouches&, UIEvent*) override { saw("began"); }
    void touchesMoved(const NSSetOfTouches&, UIEvent*) override { saw("moved"); }
    void touchesEnded(const NSSetOfTouches&, UIEvent*) override { saw("ended"); }
    void touchesCancelled(const NSSetOfTouches&, UIEvent*) override { saw("cancelled"); }

private:
    void saw(const std::string& phase)
    {
        if (phases.empty()) firstAt = NSClock::monotonic();
        lastAt = NSClock::monotonic();
        if (phases.empty() || phases.back() != phase) phases.push_back(phase);
    }
};

// A recogniser of the test's own on the scroll view: the fingers it saw go down.
class FingerCounter : public UIGestureRecognizer {
public:
    size_t fingers = 0;
    void touchesBegan(const NSSetOfTouches& touches, UIEvent* event) override
    {
        UIGestureRecognizer::touchesBegan(touches, event);
        fingers = event->allTouches().size();
    }
};

struct ZoomsTheWitness : UIScrollViewDelegate {
    std::shared_ptr<UIView> witness;
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView*) override { return witness; }
};

}  // namespace

// The driver's drags, flings and pinches are a person's fingers on the
// touch path: a recogniser on the scroll view sees them go down, the content
// under them gets their touches until the scroll view's own pan or pinch
// takes them, some time later, and the scroll view ends as the gesture asks.
TEST(NXUITestDriver, ScrollViewGesturesAreFingersOnTheTouchPath)
{
    const struct {
        const char* name;
        std::function<bool(NXUITestDriver&, UIScrollView*)> gesture;
        size_t fingers;
        CGPoint offset;  // just as the fingers lift
        CGFloat scale;
        bool glides;
        CGPoint speed;  // the pan's, as the finger lifted
    } cases[] = {
        {"drag", [](NXUITestDriver& d, UIScrollView* sv) { return d.drag(sv, CGPointMake(-30, -100)); }, 1, {30, 100}, 1, false, {}},
        {"fling", [](NXUITestDriver& d, UIScrollView* sv) { return d.fling(sv, CGPointMake(0, -100), CGPointMake(0, -1000)); }, 1, {0, 100}, 1, true, {0, -1000}},
        {"pinch", [](NXUITestDriver& d, UIScrollView* sv) { return d.pinch(sv, 2, CGPointMake(160, 200)); }, 2, {160, 200}, 2, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NXUITestDriver driver;
        auto zoom = std::make_shared<ZoomsTheWitness>();
        auto sv = UIScrollView::initWithFrame(CGRectMake(0, 40, 320, 400));
        // The content hears the fingers at once, not only once they rest.
        sv->delaysContentTouches = false;
        sv->maximumZoomScale = 4;
        sv->setDelegate(zoom);
        auto witness = UIView::initWithFrame<TouchWitness>(CGRectMake(0, 0, 640, 1000));
        zoom->witness = witness;
        sv->addSubview(witness);
        sv->setContentSize(witness->frame().size);
        auto counter = std::make_shared<FingerCounter>();
        sv->addGestureRecognizer(counter);
        driver.window()->addSubview(sv);
        driver.advanceClock(0.1);  // the fingers go down at a time that is no whole step

        ASSERT_TRUE(c.gesture(driver, sv.get()));
        EXPECT_EQ(counter->fingers, c.fingers);
        ASSERT_FALSE(witness->phases.empty());
        EXPECT_EQ(witness->phases.front(), "began");
        EXPECT_EQ(witness->phases.back(), "cancelled");
        EXPECT_GT(witness->lastAt, witness->firstAt) << "the fingers took time";
        EXPECT_EQ(sv->contentOffset(), c.offset);
        EXPECT_EQ(sv->zoomScale(), c.scale);
        EXPECT_EQ(sv->decelerating(), c.glides);
        EXPECT_EQ(sv->panGestureRecognizer()->velocityInView(nullptr), c.speed);
    }
}

namespace {

// Forty rows of the standard height but row 5's, which has none, each deletable, a list of what the
// finger chose and deleted.
struct FortyRows : UITableViewDataSource, UITableViewDelegate {
    std::vector<NSInteger> rows = [] {
        std::vector<NSInteger> r(40);
        for (NSInteger i = 0; i < 40; ++i) r[i] = i;
        return r;
    }();
    std::vector<NSInteger> selected, deleted;

    NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger) override { return static_cast<NSInteger>(rows.size()); }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip) override
    {
        auto cell = tv->dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = UITableViewCell::initWithStyle(UITableViewCellStyleDefault, "row");
        cell->textLabel()->setText(NSString::stringWithFormat("%ld", static_cast<long>(rows[ip.row])));
        return cell;
    }
    std::optional<bool> tableView_canEditRowAtIndexPath(UITableView*, NSIndexPath) override { return true; }
    // Row 5 is a head row with nothing to show.
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath ip) override
    {
        return rows[ip.row] == 5 ? std::optional<CGFloat>(0) : std::nullopt;
    }
    void tableView_commitEditingStyle_forRowAtIndexPath(UITableView* tv, UITableViewCellEditingStyle, NSIndexPath ip) override
    {
        deleted.push_back(rows[ip.row]);
        rows.erase(rows.begin() + ip.row);
        tv->deleteRowsAtIndexPaths({ip}, UITableViewRowAnimationNone);
    }
    void tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath ip) override { selected.push_back(rows[ip.row]); }
};

std::shared_ptr<UITableView> fortyRowTable(NXUITestDriver& driver, const std::shared_ptr<FortyRows>& rows)
{
    auto tv = UITableView::initWithFrame(CGRectMake(0, 40, 320, 300), UITableViewStylePlain);
    tv->setDataSource(rows);
    tv->setDelegate(rows);
    driver.window()->addSubview(tv);
    tv->reloadData();
    driver.layout();
    return tv;
}

}  // namespace

// A row is tapped where the finger finds it: a row off screen is dragged
// into view first, the tap goes through the touch path and so reaches
// nothing under a cover, and a row that is not there is not tapped.
TEST(NXUITestDriver, ARowIsTappedWhereTheFingerFindsIt)
{
    const struct {
        const char* name;
        NSInteger startRow;  // shown at the top before the tap
        NSInteger row;
        bool covered;
        bool tapped;
    } cases[] = {
        {"in view", 0, 2, false, true},
        {"below the end of the view", 0, 30, false, true},
        {"the last", 0, 39, false, true},
        {"above the view", 30, 1, false, true},
        {"past the end of the list", 0, 40, false, false},
        {"of no height", 0, 5, false, false},
        {"under a cover", 0, 2, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NXUITestDriver driver;
        auto rows = std::make_shared<FortyRows>();
        auto tv = fortyRowTable(driver, rows);
        if (c.startRow) tv->scrollToRowAtIndexPath({0, c.startRow}, UITableViewScrollPositionTop, false);
        if (c.covered) driver.window()->addSubview(UIView::initWithFrame(tv->frame()));
        driver.layout();

        EXPECT_EQ(driver.tapRow(tv.get(), {0, c.row}), c.tapped);
        EXPECT_EQ(rows->selected, c.tapped ? std::vector<NSInteger>{c.row} : std::vector<NSInteger>{});
        if (c.tapped) {
            const CGRect row = tv->rectForRowAtIndexPath({0, c.row});
            EXPECT_GE(CGRectGetMinY(row), CGRectGetMinY(tv->bounds())) << "the row is in view";
            EXPECT_LE(CGRectGetMaxY(row), CGRectGetMaxY(tv->bounds())) << "the row is in view";
            EXPECT_FALSE(tv->decelerating());
        }
    }
}

// A row is deleted as the table offers it: swiped outside editing mode, its
// delete control tapped in it, then its Delete button; a row off screen is
// dragged into view first, and a covered one is not deleted.
TEST(NXUITestDriver, ARowIsDeletedByTheFingerTheWayTheTableOffers)
{
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing" : "not editing");
        NXUITestDriver driver;
        auto rows = std::make_shared<FortyRows>();
        auto tv = fortyRowTable(driver, rows);
        tv->setEditing(editing);

        ASSERT_TRUE(driver.deleteRow(tv.get(), {0, 25}));
        EXPECT_EQ(rows->deleted, std::vector<NSInteger>{25});
        EXPECT_TRUE(rows->selected.empty());
        EXPECT_EQ(tv->numberOfRowsInSection(0), 39);

        // Under a cover no finger reaches the row, in view as it is.
        driver.scrollTo(tv.get(), CGPointZero);
        driver.window()->addSubview(UIView::initWithFrame(tv->frame()));
        EXPECT_FALSE(driver.deleteRow(tv.get(), {0, 1}));
        EXPECT_EQ(rows->deleted, std::vector<NSInteger>{25});
    }
}

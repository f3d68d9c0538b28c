// What a person feels of the platform, measured through the touch path on the
// virtual clock against the platform's documented values and defaults: each
// row names the value, where the platform documents it, and measures it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXScrollIndicator.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"

namespace {

// What a view heard of its fingers.
struct Heard : UIView {
    std::vector<std::string> events;
    void touchesBegan(const NSSetOfTouches&, UIEvent*) override { events.push_back("began"); }
    void touchesEnded(const NSSetOfTouches&, UIEvent*) override { events.push_back("ended"); }
    void touchesCancelled(const NSSetOfTouches&, UIEvent*) override { events.push_back("cancelled"); }
};

struct Presses : NSObject {
    int inside = 0, outside = 0;
    void upInside(const id&) { ++inside; }
    void upOutside(const id&) { ++outside; }
};

// A list that turns fingers on its plain content away and lets a drag
// take a button's finger, as a subclass may.
struct Choosy : UIScrollView {
    bool touchesShouldBegin(const NSSetOfTouches&, UIEvent*, UIView* view) const override { return !dynamic_cast<Heard*>(view); }
    bool touchesShouldCancelInContentView(UIView*) const override { return true; }
};

// A list of 320 x 400 points under the status bar, two and a half screens
// long, with a button and a plain view in its content.
struct List {
    static constexpr CGRect kFrame = {{0, 20}, {320, 400}};
    NXUITestDriver driver;
    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
    std::shared_ptr<Heard> plain = UIView::initWithFrame<Heard>(CGRectMake(0, 200, 320, 100));
    std::shared_ptr<Presses> presses = std::make_shared<Presses>();
    explicit List(std::shared_ptr<UIScrollView> list = UIScrollView::initWithFrame(kFrame)) : scroll(std::move(list))
    {
        scroll->setContentSize(CGSizeMake(320, 1000));
        button->setFrame(CGRectMake(20, 100, 280, 44));
        button->addTarget(presses, NX_SEL(Presses, upInside), UIControlEventTouchUpInside);
        button->addTarget(presses, NX_SEL(Presses, upOutside), UIControlEventTouchUpOutside);
        scroll->addSubview(button);
        scroll->addSubview(plain);
        driver.window()->addSubview(scroll);
    }
    CGPoint middleOf(UIView& v) const
    {
        return v.convertPoint(CGPointMake(CGRectGetMidX(v.bounds()), CGRectGetMidY(v.bounds())), nullptr);
    }
    // A finger down at a point rests, then moves up by `way` in steps of a
    // frame, and lifts.
    void restThenDrag(CGPoint at, NSTimeInterval rest, CGFloat way)
    {
        driver.touchDown(at);
        driver.advanceClock(rest);
        for (int i = 1; i <= 6; ++i) {
            driver.advanceClock(1.0 / 60);
            driver.touchMove(CGPointMake(at.x, at.y - way * i / 6));
        }
        driver.advanceClock(0.2);
        driver.touchUp();
    }
};

// Seconds a finger down on a scroll view's button rests before the button lights.
double contentTouchDelay(bool delays)
{
    List list;
    list.scroll->delaysContentTouches = delays;
    list.driver.touchDown(list.middleOf(*list.button));
    double waited = 0;
    for (; !list.button->highlighted() && waited < 1; waited += 0.01) list.driver.advanceClock(0.01);
    list.driver.touchUp();
    return waited;
}

// 1 when a drag that begins after content has its touch cancels the content's
// touch and scrolls.
double dragCancelsContent()
{
    List list;
    list.restThenDrag(list.middleOf(*list.plain), 0.3, 60);
    return list.plain->events == std::vector<std::string>{"began", "cancelled"} && list.scroll->contentOffset().y > 0;
}

// What content hears of a finger that drags the list at once.
double contentHeardOfAQuickDrag()
{
    List list;
    list.restThenDrag(list.middleOf(*list.plain), 0.02, 60);
    return static_cast<double>(list.plain->events.size()) + (list.scroll->contentOffset().y > 0 ? 0 : 100);
}

// 1 when a button that has its finger keeps it through a drag: the list
// stays and the lift is a touch-up-inside.
double controlKeepsItsTouch()
{
    List list;
    list.restThenDrag(list.middleOf(*list.button), 0.3, 40);
    return list.scroll->contentOffset().y == 0 && list.presses->inside == 1;
}

// 1 when content that has its touch keeps it through a drag when the list
// may not cancel content touches.
double contentKeepsItsTouchWhenTheListMayNotCancel()
{
    List list;
    list.scroll->canCancelContentTouches = false;
    list.restThenDrag(list.middleOf(*list.plain), 0.3, 60);
    return list.plain->events == std::vector<std::string>{"began", "ended"} && list.scroll->contentOffset().y == 0;
}

// What content the list's touchesShouldBegin turns away hears of a finger
// that rests on it and lifts, its touches delayed and not.
double contentTurnedAwayHears()
{
    size_t heard = 0;
    for (bool delays : {true, false}) {
        List list(UIView::initWithFrame<Choosy>(List::kFrame));
        list.scroll->delaysContentTouches = delays;
        list.driver.touchDown(list.middleOf(*list.plain));
        list.driver.advanceClock(0.3);
        list.driver.touchUp();
        heard += list.plain->events.size();
    }
    return static_cast<double>(heard);
}

// 1 when a list whose touchesShouldCancelInContentView lets a drag take a
// button's finger scrolls from a held button, which then sends nothing.
double subclassCancelsAControlsTouch()
{
    List list(UIView::initWithFrame<Choosy>(List::kFrame));
    list.restThenDrag(list.middleOf(*list.button), 0.3, 40);
    return list.scroll->contentOffset().y > 0 && list.presses->inside + list.presses->outside == 0 && !list.button->highlighted();
}

// 1 when a view under a double tap that delays touches began hears a single
// tap only as it fails (at the lift) and nothing of the second tap of a
// double tap, which it recognises.
double delayedUntilTheRecogniserFails()
{
    NXUITestDriver driver;
    auto view = UIView::initWithFrame<Heard>(CGRectMake(60, 100, 200, 200));
    auto taps = std::make_shared<Presses>();
    auto twice = UIGestureRecognizer::initWithTarget<UITapGestureRecognizer>(taps, NX_SEL(Presses, upInside));
    twice->numberOfTapsRequired = 2;
    twice->delaysTouchesBegan = true;
    view->addGestureRecognizer(twice);
    driver.window()->addSubview(view);
    const CGPoint at = CGPointMake(160, 200);
    driver.touchDown(at);
    driver.advanceClock(0.3);
    const bool heldWhileDown = view->events.empty();
    driver.touchUp();
    const bool heardAsItFailed = view->events == std::vector<std::string>{"began", "ended"};
    driver.advanceClock(0.1);
    driver.touchDown(at);
    driver.touchUp();
    return heldWhileDown && heardAsItFailed && taps->inside == 1 && view->events.size() == 2;
}

// A button on the window with a finger down in its middle.
struct Slip {
    NXUITestDriver driver;
    std::shared_ptr<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
    std::shared_ptr<Presses> presses = std::make_shared<Presses>();
    static constexpr CGFloat kBottom = 144;
    Slip()
    {
        button->setFrame(CGRectMake(60, 100, 200, kBottom - 100));
        button->addTarget(presses, NX_SEL(Presses, upInside), UIControlEventTouchUpInside);
        button->addTarget(presses, NX_SEL(Presses, upOutside), UIControlEventTouchUpOutside);
        driver.window()->addSubview(button);
        driver.touchDown(CGPointMake(160, 122));
    }
    // The finger moves a point a step to this far below the button's bottom edge.
    void slipTo(CGFloat below)
    {
        for (CGFloat y = 123; y <= kBottom + below; ++y) {
            driver.advanceClock(1.0 / 120);
            driver.touchMove(CGPointMake(160, y));
        }
    }
};

// The farthest (whole points) below a button that a finger keeps it lit.
double farthestStillLit()
{
    Slip slip;
    double lit = -1;
    for (CGFloat y = 123; y <= Slip::kBottom + 100 && slip.button->highlighted(); ++y) {
        slip.driver.advanceClock(1.0 / 120);
        slip.driver.touchMove(CGPointMake(160, y));
        if (slip.button->highlighted()) lit = y - Slip::kBottom;
    }
    return lit;
}

// The farthest (whole points) below a button that a lift is a touch-up-inside.
double farthestTouchUpInside()
{
    double inside = -1;
    for (int below = 0; below <= 100; ++below) {
        Slip slip;
        slip.slipTo(below);
        slip.driver.touchUp();
        if (slip.presses->inside != 1) break;
        inside = below;
    }
    return inside;
}

// A finger down in the list's middle moves down by `pull` (points) in steps
// of a frame, the list at its top, and stays down.
void pullDown(List& list, CGFloat pull)
{
    const CGPoint at = CGPointMake(160, 330);  // on the list, not on its button or view
    list.driver.touchDown(at);
    for (int i = 1; i <= 10; ++i) {
        list.driver.advanceClock(1.0 / 60);
        list.driver.touchMove(CGPointMake(at.x, at.y + pull * i / 10));
    }
}

// How far past its top a list of 400 points shows a pull of 100 points.
double rubberBand()
{
    List list;
    pullDown(list, 100);
    return -list.scroll->contentOffset().y;
}

// 1 when a list let go past its top moves back onto it over frames, not at once.
double springsBack()
{
    List list;
    pullDown(list, 100);
    list.driver.advanceClock(0.2);
    list.driver.touchUp();
    list.driver.advanceClock(1.0 / 60);
    const bool onTheWay = list.scroll->contentOffset().y < 0;
    list.driver.advanceClock(1);
    return onTheWay && list.scroll->contentOffset().y == 0;
}

// 1 when a list flung into its top runs past it and comes back.
double flingBounces()
{
    List list;
    list.scroll->setContentOffset(CGPointMake(0, 150));
    list.driver.fling(list.scroll.get(), CGPointMake(0, 100), CGPointMake(0, 3000));
    CGFloat farthest = 0;
    for (int i = 0; i < 120; ++i) {
        list.driver.advanceClock(1.0 / 60);
        farthest = std::min(farthest, list.scroll->contentOffset().y);
    }
    return farthest < 0 && list.scroll->contentOffset().y == 0;
}

struct Zooms : UIScrollViewDelegate {
    std::shared_ptr<UIView> content = UIView::initWithFrame(CGRectMake(0, 0, 320, 400));
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView*) override { return content; }
};

// 1 when a pinch past the largest zoom goes past it while the fingers are
// down and eases back to it after they lift.
double zoomBounces()
{
    List list;
    auto zooms = std::make_shared<Zooms>();
    list.scroll->addSubview(zooms->content);
    list.scroll->setDelegate(zooms);
    list.scroll->maximumZoomScale = 2;
    list.driver.touchDown(std::vector<CGPoint>{CGPointMake(140, 220), CGPointMake(180, 220)});
    list.driver.advanceClock(0.1);
    list.driver.touchMove(std::vector<CGPoint>{CGPointMake(60, 220), CGPointMake(260, 220)});
    const bool past = list.scroll->zoomScale() > 2;
    list.driver.touchUp();
    list.driver.advanceClock(1.0 / 60);
    const bool onTheWay = list.scroll->zoomScale() > 2;
    list.driver.advanceClock(1);
    return past && onTheWay && list.scroll->zoomScale() == 2;
}

// Whether the list shows a scroll indicator.
bool indicatorShown(const UIScrollView& sv)
{
    const auto subviews = sv.subviews();
    return std::any_of(subviews.begin(), subviews.end(), [](const auto& v) {
        return dynamic_cast<NXScrollIndicator*>(v.get()) && !v->hidden() && v->alpha() > 0;
    });
}

// 1 when the indicator shows while the list is dragged, and while it glides.
double indicatorWhileMoving()
{
    List list;
    const bool before = indicatorShown(*list.scroll);
    list.driver.touchDown(CGPointMake(160, 300));
    for (int i = 1; i <= 10; ++i) {
        list.driver.advanceClock(1.0 / 60);
        list.driver.touchMove(CGPointMake(160, 300 - 15 * i));
    }
    const bool dragged = indicatorShown(*list.scroll);
    list.driver.touchUp();
    list.driver.advanceClock(0.1);
    return !before && dragged && list.scroll->decelerating() && indicatorShown(*list.scroll);
}

// Seconds after a dragged list rests until its indicator is gone.
double indicatorGoneAfter()
{
    List list;
    list.driver.drag(list.scroll.get(), CGPointMake(0, -100));
    double waited = 0;
    for (; indicatorShown(*list.scroll) && waited < 3; waited += 0.01) list.driver.advanceClock(0.01);
    return waited;
}

// Where the list rests after a tap on the status bar, scrolled down first;
// with a second list that scrolls to top on the window, where the first rests.
double statusBarTap(bool twoLists)
{
    List list;
    list.scroll->setContentOffset(CGPointMake(0, 300));
    auto other = UIScrollView::initWithFrame(CGRectMake(0, 430, 320, 50));
    if (twoLists) list.driver.window()->addSubview(other);
    list.driver.tapAt(CGPointMake(160, 10));
    list.driver.advanceClock(1);
    return list.scroll->contentOffset().y;
}

// Two buttons side by side on the window and a finger put on each in one
// event: how many of them send a touch-up-inside.
double buttonsPressedByTwoFingers(bool firstExclusive)
{
    NXUITestDriver driver;
    auto presses = std::make_shared<Presses>();
    for (const CGFloat x : {20, 180}) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(x, 100, 120, 44));
        button->setExclusiveTouch(firstExclusive && x == 20);
        button->addTarget(presses, NX_SEL(Presses, upInside), UIControlEventTouchUpInside);
        driver.window()->addSubview(button);
    }
    driver.touchDown(std::vector<CGPoint>{CGPointMake(80, 122), CGPointMake(240, 122)});
    driver.touchUp();
    return presses->inside;
}

// How many of two fingers on one view it hears, as it allows several or not.
double fingersHeardByOneView(bool multiple)
{
    NXUITestDriver driver;
    struct Counting : UIView {
        size_t most = 0;
        void touchesBegan(const NSSetOfTouches& t, UIEvent*) override { most = std::max(most, t.size()); }
    };
    auto view = UIView::initWithFrame<Counting>(CGRectMake(0, 100, 320, 200));
    view->setMultipleTouchEnabled(multiple);
    driver.window()->addSubview(view);
    driver.touchDown(std::vector<CGPoint>{CGPointMake(80, 150), CGPointMake(240, 250)});
    driver.touchUp();
    return static_cast<double>(view->most);
}

// The device's screen of this many pixels a point, for as long as it is
// held; then as it was.
class DeviceScreen {
public:
    explicit DeviceScreen(CGFloat pixelsPerPoint) { UIScreen::mainScreen().setNativeScale(pixelsPerPoint); }
    ~DeviceScreen() { UIScreen::mainScreen().setNativeScale(before_); }
    DeviceScreen(const DeviceScreen&) = delete;
    DeviceScreen& operator=(const DeviceScreen&) = delete;

private:
    const CGFloat before_ = UIScreen::mainScreen().nativeScale();
};

// The offset a list reads back after a program set it, on a screen of this
// many pixels a point.
double offsetReadBack(CGFloat pixelsPerPoint, CGPoint set, bool across)
{
    const DeviceScreen screen(pixelsPerPoint);
    List list;
    list.scroll->setContentSize(CGSizeMake(1000, 1000));
    list.scroll->setContentOffset(set);
    return across ? list.scroll->contentOffset().x : list.scroll->contentOffset().y;
}

// On the phone's screen (640 x 960 pixels, 2 a point), the offsets a list
// showed, a frame each, off its pixels while a finger dragged it by steps of
// 22/7 points and let go moving, while it glided, while a finger flung it
// into its top, where it ran past and sprang back, and while a pinch past its
// largest zoom eased back; -1 when it did not move.
double offsetsOffThePixels()
{
    List list;
    auto zooms = std::make_shared<Zooms>();
    list.scroll->addSubview(zooms->content);
    list.scroll->maximumZoomScale = 2;
    int off = 0, moves = 0;
    CGPoint last = list.scroll->contentOffset();
    const auto look = [&] {
        const CGPoint o = list.scroll->contentOffset();
        off += o.x * 2 != std::round(o.x * 2) || o.y * 2 != std::round(o.y * 2);
        moves += !(o == last);
        last = o;
    };
    list.driver.touchDown(CGPointMake(160, 330));
    for (int i = 1; i <= 60; ++i) {
        list.driver.advanceClock(1.0 / 60);
        list.driver.touchMove(CGPointMake(160, 330 - i * 22 / 7.0));
        look();
    }
    list.driver.touchUp();
    for (int i = 0; i < 120; ++i) {
        list.driver.advanceClock(1.0 / 60);
        look();
    }
    list.driver.fling(list.scroll.get(), CGPointMake(0, 100), CGPointMake(0, 2300));
    for (int i = 0; i < 120; ++i) {
        list.driver.advanceClock(1.0 / 60);
        look();
    }
    list.scroll->setDelegate(zooms);
    list.driver.touchDown(std::vector<CGPoint>{CGPointMake(140, 220), CGPointMake(180, 220)});
    list.driver.advanceClock(0.1);
    list.driver.touchMove(std::vector<CGPoint>{CGPointMake(61, 221), CGPointMake(259, 221)});
    look();
    list.driver.touchUp();
    for (int i = 0; i < 30; ++i) {
        list.driver.advanceClock(1.0 / 60);
        look();
    }
    return moves > 100 ? off : -1;
}

// What the phone's 2x screen shows of an offset: the nearest half point.
double onPhonePixels(double points) { return std::floor(points * 2 + 0.5) / 2; }

struct Row {
    const char* behaviour;
    double documented;
    const char* source;
    std::function<double()> measure;
    double tolerance = 0;
};

}  // namespace

TEST(DocumentedValues, TheStandInMeasuresAsThePlatformDocuments)
{
    const Row rows[] = {
        {"content touches in a scroll view are held back (seconds)", 0.15,
         "docs: UIScrollView delaysContentTouches; the delay measured on the device", [] { return contentTouchDelay(true); }, 0.01},
        {"content of a list that does not delay its touches hears a finger at once (seconds)", 0,
         "docs: UIScrollView delaysContentTouches (NO: touchesShouldBegin asked at once)", [] { return contentTouchDelay(false); }},
        {"content the list's touchesShouldBegin turns away hears nothing of a finger (events)", 0,
         "docs: UIScrollView touchesShouldBegin:withEvent:inContentView: (NO: no event messages to the view)",
         contentTurnedAwayHears},
        {"content hears nothing of a finger that drags at once (events)", 0,
         "docs: UIScrollView delaysContentTouches", contentHeardOfAQuickDrag},
        {"a drag that begins cancels the content's touches (YES)", 1,
         "docs: UIScrollView canCancelContentTouches (default YES)", dragCancelsContent},
        {"a control keeps a touch it has when a drag begins (YES)", 1,
         "docs: UIScrollView touchesShouldCancelInContentView (NO for a UIControl)", controlKeepsItsTouch},
        {"content keeps its touch when the list may not cancel it (YES)", 1,
         "docs: UIScrollView canCancelContentTouches set to NO", contentKeepsItsTouchWhenTheListMayNotCancel},
        {"a drag takes a button's touch where the list's touchesShouldCancelInContentView says YES (YES)", 1,
         "docs: UIScrollView touchesShouldCancelInContentView (overridden by a subclass)", subclassCancelsAControlsTouch},
        {"a view hears fingers a recogniser delays as it fails, and none of a gesture it recognises (YES)", 1,
         "docs: UIGestureRecognizer delaysTouchesBegan (default NO)", delayedUntilTheRecogniserFails},
        {"a control's touch stays inside this far past its bounds (points)", 70,
         "measured on the device (no documented figure)", farthestStillLit},
        {"a lift this far past a control is a touch-up-inside (points)", 70,
         "measured on the device (no documented figure)", farthestTouchUpInside},
        {"a pull of 100 points past the top of a 400-point list shows (points, on the 2x screen's pixels)",
         onPhonePixels((1 - 1 / (100 * 0.55 / 400 + 1)) * 400),
         "docs: UIScrollView bounces; b = (1 - 1 / (x * 0.55 / d + 1)) * d measured", rubberBand},
        {"an offset of {3.8, 0} set on a 1x screen reads back (x, points)", 4.0,
         "measured: http://andrewmarinov.com/uiscrollviews-contentoffset-precision/ "
         "(\"you can't have half of pixel be one color and the other half a different color\")",
         [] { return offsetReadBack(1, CGPointMake(3.8, 0), true); }},
        {"an offset of -187.5 set on a 3x screen reads back (points)", -187.33333333333334,
         "measured: https://codepudding.com/os/164136.html (whole device pixels)",
         [] { return offsetReadBack(3, CGPointMake(0, -187.5), false); }},
        {"a drag's, a glide's, a spring's and a zoom's offsets off the 2x screen's pixels (frames)", 0,
         "the two measurements above: offsets are kept on whole device pixels", offsetsOffThePixels},
        {"let go past an edge, the content springs back onto it (YES)", 1, "docs: UIScrollView bounces", springsBack},
        {"a fling into an edge bounces past it and back (YES)", 1, "docs: UIScrollView bounces", flingBounces},
        {"a pinch past the largest zoom goes past and eases back (YES)", 1, "docs: UIScrollView bouncesZoom", zoomBounces},
        {"the indicator shows while the list is dragged and glides (YES)", 1,
         "docs: UIScrollView showsVerticalScrollIndicator (default YES)", indicatorWhileMoving},
        {"the indicator fades once the list rests (seconds)", UIScrollView::kIndicatorLinger + UIScrollView::kIndicatorFade,
         "docs: UIScrollView showsVerticalScrollIndicator; the times measured", indicatorGoneAfter, 0.02},
        {"a tap on the status bar scrolls the one list to its top (offset)", 0, "docs: UIScrollView scrollsToTop (default YES)",
         [] { return statusBarTap(false); }},
        {"with two lists that scroll to top, the tap moves neither (offset)", 300, "docs: UIScrollView scrollsToTop",
         [] { return statusBarTap(true); }},
        {"a finger on each of two buttons presses both (buttons)", 2,
         "docs: UIView multipleTouchEnabled, exclusiveTouch (default NO)", [] { return buttonsPressedByTwoFingers(false); }},
        {"a finger on an exclusiveTouch button keeps the other finger from its button (buttons)", 1,
         "docs: UIView exclusiveTouch", [] { return buttonsPressedByTwoFingers(true); }},
        {"a view hears one of two fingers on it unless multipleTouchEnabled (fingers)", 1,
         "docs: UIView multipleTouchEnabled (default NO)", [] { return fingersHeardByOneView(false); }},
        {"a view that is multipleTouchEnabled hears both fingers on it (fingers)", 2,
         "docs: UIView multipleTouchEnabled", [] { return fingersHeardByOneView(true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.behaviour) + " - " + row.source);
        EXPECT_NEAR(row.measure(), row.documented, row.tolerance);
    }
}

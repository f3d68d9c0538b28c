#include <gtest/gtest.h>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXSnapshot.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIPickerView.h"

namespace {

struct AlertLog : UIAlertViewDelegate, UIActionSheetDelegate {
    std::vector<std::string> events;
    void alertView_clickedButtonAtIndex(UIAlertView*, NSInteger i) override { events.push_back("clicked " + std::to_string(i)); }
    void alertView_didDismissWithButtonIndex(UIAlertView*, NSInteger i) override { events.push_back("dismissed " + std::to_string(i)); }
    void actionSheet_clickedButtonAtIndex(UIActionSheet*, NSInteger i) override { events.push_back("sheet " + std::to_string(i)); }
    void actionSheet_didDismissWithButtonIndex(UIActionSheet*, NSInteger i) override { events.push_back("sheet gone " + std::to_string(i)); }
};

// A button that counts its taps (its own target, so the target lives as long as it).
std::shared_ptr<UIButton> countingButton(CGRect frame, int& taps)
{
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(frame);
    button->addTarget(button, SEL{"tapped", [&taps](NSObject*, const id&) { ++taps; }}, UIControlEventTouchUpInside);
    return button;
}

// An alert (Cancel and OK) shown, or a sheet (One and Cancel) shown in the host.
template <class Delegate>
std::shared_ptr<NXButtonPanel> showPanel(bool sheet, const std::shared_ptr<Delegate>& delegate, UIView* host)
{
    if (sheet) {
        auto s = UIActionSheet::initWithTitle("Title", delegate, "Cancel", NSString(), {"One"});
        s->showInView(host);
        return s;
    }
    auto a = UIAlertView::initWithTitle("Title", "Message", delegate, "Cancel", {"OK"});
    a->show();
    return a;
}

}  // namespace

TEST(UIAlertView, CancelIsIndexZeroAndPressesReachTheDelegate)
{
    NXUITestDriver driver;
    auto log = std::make_shared<AlertLog>();
    auto alert = UIAlertView::initWithTitle("Title", "Message", log, "Cancel", {"OK", "Retry"});
    alert->setTag(58001);
    EXPECT_EQ(alert->cancelButtonIndex, 0);
    EXPECT_EQ(alert->firstOtherButtonIndex, 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(2), "Retry");
    auto field = UITextField::initWithFrame(CGRectMake(12, 45, 260, 25));
    alert->addSubview(field);
    alert->show();
    EXPECT_EQ(driver.window()->alertsShown(), 1u);
    EXPECT_EQ(driver.visibleAlert(), alert.get());
    EXPECT_EQ(driver.viewWithTag(58001), alert.get());
    EXPECT_TRUE(driver.type(field.get(), "new name"));
    // The alert's own buttons are views like any other.
    EXPECT_TRUE(driver.tap(driver.buttonWithTitle("OK")));
    driver.letTransitionsEnd();
    EXPECT_EQ(log->events, (std::vector<std::string>{"clicked 1", "dismissed 1"}));
    EXPECT_EQ(field->text(), "new name");
    EXPECT_EQ(driver.visibleAlert(), nullptr);
    EXPECT_FALSE(driver.pressAlertButton(0));

    auto noCancel = UIAlertView::initWithTitle("T", NSString(), log, NSString(), {"Only"});
    EXPECT_EQ(noCancel->cancelButtonIndex, -1);
    EXPECT_EQ(noCancel->firstOtherButtonIndex, 0);
    noCancel->show();
    log->events.clear();
    noCancel->dismissWithClickedButtonIndex(0, true);
    driver.letTransitionsEnd();
    EXPECT_EQ(log->events, (std::vector<std::string>{"dismissed 0"}));
    EXPECT_EQ(driver.window()->alertsShown(), 2u);
}


// A window shown for hours keeps no alert that has gone: each one answered
// is freed once its way out ends.
TEST(UIAlertView, AnAlertThatHasGoneIsFreed)
{
    NXUITestDriver driver;
    std::vector<std::weak_ptr<UIAlertView>> shown;
    for (int i = 0; i < 3; ++i) {
        auto alert = UIAlertView::initWithTitle("Title", "Message", nullptr, "Cancel", {"OK"});
        alert->show();
        shown.push_back(alert);
        alert.reset();
        ASSERT_TRUE(driver.pressAlertButton(1));
        driver.letTransitionsEnd();
    }
    for (const auto& alert : shown) EXPECT_TRUE(alert.expired());
    EXPECT_EQ(driver.window()->alertsShown(), 3u);
}
TEST(UIAlertView, SheetPutsDestructiveFirstAndCancelLast)
{
    NXUITestDriver driver;
    auto log = std::make_shared<AlertLog>();
    auto sheet = UIActionSheet::initWithTitle("\n\n", log, "cancel", "ok", {});
    EXPECT_EQ(sheet->destructiveButtonIndex, 0);
    EXPECT_EQ(sheet->cancelButtonIndex, 1);
    auto picker = UIDatePicker::initWithFrame(CGRectMake(0, 40, 320, 216));
    picker->datePickerMode = UIDatePickerModeDate;
    sheet->addSubview(picker);
    sheet->showInView(driver.window());
    picker->pick(86400);
    EXPECT_TRUE(driver.pressAlertButton(0));
    driver.letTransitionsEnd();
    EXPECT_EQ(log->events, (std::vector<std::string>{"sheet 0", "sheet gone 0"}));
    EXPECT_EQ(picker->date(), 86400);
}

// An alert or sheet is modal: until it goes, a touch outside it reaches
// nothing under it, while its own buttons and what lies above it still take
// touches.
TEST(UIAlertView, ATouchOutsideAShownAlertReachesNothingBelowIt)
{
    NXUITestDriver driver;
    int taps = 0;
    auto below = countingButton(CGRectMake(0, 20, 320, 60), taps);  // above the alert's box, which is centred
    auto host = UIView::initWithFrame(CGRectMake(0, 0, 320, 480));
    host->addSubview(below);
    driver.window()->addSubview(host);
    const CGPoint onBelow = CGPointMake(160, 50);
    auto log = std::make_shared<AlertLog>();
    for (const bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "sheet" : "alert");
        taps = 0;
        const auto panel = showPanel(sheet, log, host.get());
        EXPECT_EQ(driver.window()->hitTest(onBelow, nullptr), nullptr);
        EXPECT_FALSE(driver.tap(below.get()));
        EXPECT_FALSE(driver.tapAt(onBelow));
        EXPECT_EQ(taps, 0);
        // A view laid over the alert after it was shown still takes touches.
        auto over = UIView::initWithFrame(CGRectMake(0, 20, 40, 40));
        driver.window()->addSubview(over);
        EXPECT_EQ(driver.window()->hitTest(CGPointMake(20, 40), nullptr), over.get());
        over->removeFromSuperview();
        EXPECT_TRUE(driver.tap(panel->buttonAtIndex(sheet ? 1 : 0)));
        EXPECT_TRUE(driver.tap(below.get()));
        EXPECT_EQ(taps, 1);
    }
}

// A pressed button's panel goes as the phone's does, on the clock (an alert
// fades, a sheet slides down), and takes every touch until it has gone: the
// second tap of a double tap reaches nothing, neither the button under the
// finger nor what lies under the panel. Did-dismiss comes once it has gone.
TEST(UIAlertView, APanelGoingAwayTakesTheSecondTapOfADoubleTap)
{
    NXUITestDriver driver;
    int taps = 0;
    auto below = countingButton(driver.window()->bounds(), taps);
    driver.window()->addSubview(below);
    auto log = std::make_shared<AlertLog>();
    for (const bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "sheet" : "alert");
        log->events.clear();
        const auto panel = showPanel(sheet, log, driver.window());
        const CGRect shown = panel->frame();
        UIButton* ok = panel->buttonAtIndex(sheet ? 0 : 1);
        const CGPoint p = ok->convertPoint(CGPointMake(CGRectGetMidX(ok->bounds()), CGRectGetMidY(ok->bounds())), nullptr);
        ASSERT_TRUE(driver.tapAt(p));
        EXPECT_EQ(log->events, (std::vector<std::string>{sheet ? "sheet 0" : "clicked 1"}));
        EXPECT_EQ(driver.visibleAlert(), nullptr);
        // A double click's second click, 0.15 s later: the panel is partly
        // gone and still there; the click reaches nothing.
        driver.advanceClock(0.15);
        EXPECT_EQ(panel->window(), driver.window());
        if (sheet) {
            EXPECT_GT(panel->frame().origin.y, shown.origin.y + shown.size.height / 4);
            EXPECT_LT(panel->frame().origin.y, shown.origin.y + shown.size.height / 2);
        } else {
            EXPECT_GT(panel->alpha(), 0.4);
            EXPECT_LT(panel->alpha(), 0.6);
        }
        EXPECT_FALSE(driver.tapAtWithoutWaiting(p));
        EXPECT_EQ(taps, 0);
        EXPECT_EQ(log->events.size(), 1u);
        // Gone: did-dismiss, the panel as it was for a next showing, and
        // touches reach what lies under it again.
        driver.letTransitionsEnd();
        EXPECT_EQ(panel->superview(), nullptr);
        EXPECT_EQ(log->events.back(), sheet ? "sheet gone 0" : "dismissed 1");
        EXPECT_TRUE(CGRectEqualToRect(panel->frame(), shown));
        EXPECT_EQ(panel->alpha(), 1);
        EXPECT_TRUE(driver.tapAtWithoutWaiting(p));
        EXPECT_EQ(taps, 1);
        taps = 0;
    }
}

// A panel lays over the screen, it does not take its place: around the alert
// and above the sheet the screen is still there to see, and once the panel
// has gone the screen is as it was.
TEST(UIAlertView, APanelLaysOverTheScreenWhichStillShowsAroundIt)
{
    NXUITestDriver driver;
    auto screen = UIView::initWithFrame(driver.window()->bounds());
    screen->setBackgroundColor(UIColor::colorWithRed(0, 0.6, 0, 1));
    driver.window()->addSubview(screen);
    const CGPoint corner = CGPointMake(6, 60);  // left of the alert, above the sheet
    const auto seen = [&] { return NXImagePixelAt(NXSnapshotImage(driver.window(), 1), corner); };
    const NXPixel alone = seen();
    ASSERT_GT(alone.g, alone.r + 100);
    auto log = std::make_shared<AlertLog>();
    for (const bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "sheet" : "alert");
        const auto panel = showPanel(sheet, log, driver.window());
        driver.layout();
        const NXPixel over = seen();
        EXPECT_GT(over.g, over.r + 50) << "the screen is no longer seen around the panel";
        EXPECT_GT(over.g, over.b + 50);
        ASSERT_TRUE(driver.tap(panel->buttonAtIndex(panel->cancelButtonIndex)));
        driver.letTransitionsEnd();
        EXPECT_EQ(seen(), alone);
    }
}

// An answer that replaces the screen under the panel takes the panel away
// with it (a choice that brings a new tab set empties the window): the window
// still takes no touch for as long as the panel would have taken to go, so
// the second click of a double click reaches nothing on the new screen.
TEST(UIAlertView, AnAnswerThatReplacesTheScreenTakesTheSecondTapOfADoubleTap)
{
    NXUITestDriver driver;
    int taps = 0;
    auto next = countingButton(driver.window()->bounds(), taps);
    struct NewScreen : UIAlertViewDelegate, UIActionSheetDelegate {
        UIWindow* window = nullptr;
        std::shared_ptr<UIView> screen;
        void replace()
        {
            const auto views = window->subviews();
            for (const auto& v : views) v->removeFromSuperview();
            window->addSubview(screen);
        }
        void alertView_clickedButtonAtIndex(UIAlertView*, NSInteger) override { replace(); }
        void actionSheet_clickedButtonAtIndex(UIActionSheet*, NSInteger) override { replace(); }
    };
    auto answer = std::make_shared<NewScreen>();
    answer->window = driver.window();
    answer->screen = next;
    for (const bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "sheet" : "alert");
        next->removeFromSuperview();
        driver.window()->addSubview(UIView::initWithFrame(driver.window()->bounds()));  // the screen the panel is over
        const auto panel = showPanel(sheet, answer, driver.window());
        UIButton* ok = panel->buttonAtIndex(sheet ? 0 : 1);
        const CGPoint p = ok->convertPoint(CGPointMake(CGRectGetMidX(ok->bounds()), CGRectGetMidY(ok->bounds())), nullptr);
        ASSERT_TRUE(driver.tapAt(p));
        EXPECT_EQ(panel->superview(), nullptr);
        ASSERT_EQ(next->superview(), driver.window());
        driver.advanceClock(0.15);
        EXPECT_FALSE(driver.tapAtWithoutWaiting(p));
        EXPECT_EQ(taps, 0);
        driver.letTransitionsEnd();
        EXPECT_TRUE(driver.tapAtWithoutWaiting(p));
        EXPECT_EQ(taps, 1);
        taps = 0;
    }
}

// Dismissed without animation, a panel goes at once, as the caller asked.
TEST(UIAlertView, APanelDismissedWithoutAnimationGoesAtOnce)
{
    NXUITestDriver driver;
    auto log = std::make_shared<AlertLog>();
    auto alert = UIAlertView::initWithTitle("Title", "Message", log, "Cancel", {});
    alert->show();
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(alert->superview(), nullptr);
    EXPECT_FALSE(driver.window()->transitionRunning());
    EXPECT_EQ(log->events, (std::vector<std::string>{"dismissed 0"}));
    // Shown again while on its way out, it stays.
    alert->show();
    alert->dismissWithClickedButtonIndex(0, true);
    alert->show();
    driver.advanceClock(1);
    EXPECT_EQ(driver.visibleAlert(), alert.get());
    EXPECT_EQ(alert->alpha(), 1);
}

/*
 * Drives buttons, segmented controls, switches, page controls, text fields, gesture recognizers,
 * pickers and the activity indicator, then checks their state, the calls they send out and, for
 * some, what they draw. Where touches, typing or the clock matter, a test first builds its own
 * driver, adds the view to the driver's window and only then acts on it, since hits and first
 * responder status depend on the window. Calls land in small helper objects owned by the test,
 * which keep them in order for comparison. Nothing is shared between tests.
 */
#include <gtest/gtest.h>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXSnapshot.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UISwitch.h"
#include "tools/snapshot/Snapshot.h"

namespace {

struct Receiver : NSObject {
    // Kept in order of arrival, so comparing the whole vector checks which actions ran, how often
    // and in what sequence.
    std::vector<std::string> calls;
    void pressed(const id& sender) { calls.push_back("pressed"); }
    void changed(const id& sender) { calls.push_back("changed"); }
    // Takes no sender, so it is registered with NX_SEL0, where the other two use NX_SEL.
    void down() { calls.push_back("down"); }
};

struct Typist : UITextFieldDelegate {
    NSUInteger limit = 4;
    int returns = 0;
    std::optional<bool> textField_shouldChangeCharactersInRange_replacementString(UITextField* tf, NSRange range,
                                                                                  const NSString& s) override
    {
        // The length the text would have after the edit: the range's characters go, the new ones
        // come. With "abcd" and a limit of 4, adding "e" gives 4 - 0 + 1 = 5 and is refused;
        // replacing one character gives 4 - 1 + 1 = 4 and passes. The range must lie within the
        // text for the sum to hold.
        return tf->text().length() - range.length + s.length() <= limit;
    }
    std::optional<bool> textFieldShouldReturn(UITextField* tf) override
    {
        ++returns;
        // Gives up first responder inside the callback, so the field has already stopped editing
        // when the test looks after pressReturn.
        tf->resignFirstResponder();
        return true;
    }
};

}  // namespace

TEST(UIControl, TapsSendActionsPerEventAndSkipTargetsThatAreGone)
{
    NXUITestDriver driver;
    auto r = std::make_shared<Receiver>();
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(10, 10, 100, 40));
    button->addTarget(r, NX_SEL(Receiver, pressed), UIControlEventTouchUpInside);
    button->addTarget(r, NX_SEL0(Receiver, down), UIControlEventTouchDown);
    driver.window()->addSubview(button);
    EXPECT_TRUE(driver.tap(button.get()));
    // The order follows the touch, not the registration: "down" comes first although it was added
    // second.
    EXPECT_EQ(r->calls, (std::vector<std::string>{"down", "pressed"}));
    button->setEnabled(false);
    EXPECT_FALSE(driver.tap(button.get()));
    button->setEnabled(true);
    // Takes away the one pairing of target, action and event; the "pressed" action of the same
    // target stays, as the next tap shows.
    button->removeTarget(r.get(), NX_SEL0(Receiver, down), UIControlEventTouchDown);
    r->calls.clear();
    driver.tap(button.get());
    EXPECT_EQ(r->calls, (std::vector<std::string>{"pressed"}));
    // A covered button cannot be tapped.
    auto cover = UIView::initWithFrame(CGRectMake(0, 0, 320, 100));
    // Added after the button and spanning y 0 to 100, it lies in front of the button's whole
    // frame, y 10 to 50.
    driver.window()->addSubview(cover);
    EXPECT_FALSE(driver.tap(button.get()));
    cover->removeFromSuperview();
    // The test's own strong reference goes here, so the button must not keep its target alive. The
    // tap still returns true: that tells of the touch reaching the button, not of an action having
    // run.
    r.reset();
    EXPECT_TRUE(driver.tap(button.get()));  // the target is gone: nothing to call
}

TEST(UIControl, ButtonStatesFallBackToNormal)
{
    auto b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setTitle("normal", UIControlStateNormal);
    b->setTitle("selected", UIControlStateSelected);
    auto bg = std::make_shared<UIImage>(nullptr, 1, "bg.png");
    b->setBackgroundImage(bg, UIControlStateNormal);
    EXPECT_EQ(b->currentTitle(), "normal");
    b->setSelected(true);
    EXPECT_EQ(b->currentTitle(), "selected");
    EXPECT_EQ(b->titleLabel()->text(), "selected");
    EXPECT_EQ(b->currentBackgroundImage()->name(), "bg.png");
    // The state asked about counts, not the button's own: it is selected now, yet the highlighted
    // state has no title and gives the normal one.
    EXPECT_EQ(b->titleForState(UIControlStateHighlighted), "normal");
    EXPECT_EQ(UIImage::imageNamed(""), nullptr);
    // A state given nil has no value of its own, as on the phone (a button
    // made with `imageNamed` of a missing name for its pressed face keeps
    // its normal face while pressed).
    b->setSelected(false);
    b->setBackgroundImage(UIImage::imageNamed(""), UIControlStateHighlighted);
    b->setTitle(NSString(), UIControlStateSelected);
    b->setHighlighted(true);
    // Stops the test here if there is no image, since the next line dereferences it.
    ASSERT_TRUE(b->currentBackgroundImage());
    EXPECT_EQ(b->currentBackgroundImage()->name(), "bg.png");
    EXPECT_EQ(b->titleForState(UIControlStateSelected), "normal");
}

TEST(UIControl, SegmentsSwitchAndPageControl)
{
    NXUITestDriver driver;
    auto r = std::make_shared<Receiver>();
    auto seg = UISegmentedControl::initWithItems({"Sun", "Mon"});
    seg->setFrame(CGRectMake(0, 40, 200, 30));
    seg->addTarget(r, NX_SEL(Receiver, changed), UIControlEventValueChanged);
    driver.window()->addSubview(seg);
    // Setting the index in code sends no action, so the single call counted below is the tap's.
    seg->setSelectedSegmentIndex(0);
    // Two segments share 200 points, so x = 150 falls in the second, 100 to 200; y = 55 is the
    // middle of the control's height.
    EXPECT_TRUE(driver.tapAt(CGPointMake(150, 55)));
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    EXPECT_EQ(r->calls.size(), 1u);

    auto sw = UISwitch::initWithFrame(CGRectMake(0, 100, 0, 0));
    sw->addTarget(r, NX_SEL(Receiver, changed), UIControlEventValueChanged);
    driver.window()->addSubview(sw);
    driver.tap(sw.get());
    EXPECT_TRUE(sw->on());
    // The same receiver goes on counting: one call from the segments, one from the switch.
    EXPECT_EQ(r->calls.size(), 2u);

    auto pages = UIPageControl::initWithFrame(CGRectZero);
    pages->hidesForSinglePage = true;
    pages->setNumberOfPages(1);
    EXPECT_TRUE(pages->hidden());
    pages->setNumberOfPages(3);
    // Beyond the last page the index is held to it: 5 of 3 pages becomes 2.
    pages->setCurrentPage(5);
    EXPECT_EQ(pages->currentPage(), 2);
    EXPECT_FALSE(pages->hidden());
}

// UIKit's page control: a tap moves one page towards the side of the current
// page's dot it lands on, never more, and sends the value-changed actions.
TEST(UIPageControl, ATapTurnsOnePageTowardsItsSideOfTheCurrentDot)
{
    NXUITestDriver driver;
    auto r = std::make_shared<Receiver>();
    auto pages = UIPageControl::initWithFrame(CGRectMake(0, 100, 320, 30));
    pages->setNumberOfPages(4);
    pages->setCurrentPage(1);
    pages->addTarget(r, NX_SEL(Receiver, changed), UIControlEventValueChanged);
    driver.window()->addSubview(pages);
    // Where to tap and the page expected afterwards. The steps form a chain, each starting from
    // the page the one before left.
    struct Step {
        CGFloat x;
        NSInteger page;
    };
    // The dots lie 16 points apart about the middle: page 0's at 136, page 1's at 152.
    const Step steps[] = {{300, 2}, {300, 3}, {300, 3}, {20, 2}, {20, 1}, {20, 0}, {20, 0}, {140, 1}};
    // Counts the steps that should turn a page: six of the eight, as the third and the seventh tap
    // push past an end. The last tap, at 140, is still nearest page 0's dot at 136 but lies to its
    // right, so it turns to page 1.
    size_t changes = 0;
    for (const Step& s : steps) {
        // Read before the tap, as it decides whether this step should add an action.
        const NSInteger before = pages->currentPage();
        ASSERT_TRUE(driver.tapAt(CGPointMake(s.x, 115)));
        EXPECT_EQ(pages->currentPage(), s.page) << "a tap at " << s.x << " from page " << before;
        if (s.page != before) ++changes;
        EXPECT_EQ(r->calls.size(), changes) << "an action for each page turned, none at either end";
    }
}

TEST(UITextField, TypingGoesThroughTheDelegate)
{
    NXUITestDriver driver;
    auto typist = std::make_shared<Typist>();
    auto r = std::make_shared<Receiver>();
    auto field = UITextField::initWithFrame(CGRectMake(0, 40, 200, 30));
    field->delegate = typist;
    field->addTarget(r, NX_SEL(Receiver, changed), UIControlEventEditingChanged);
    auto other = UITextField::initWithFrame(CGRectMake(0, 80, 200, 30));
    driver.window()->addSubview(field);
    driver.window()->addSubview(other);
    EXPECT_TRUE(driver.type(field.get(), "abcdef"));
    EXPECT_EQ(field->text(), "abcd");
    // One action for each character let in; the refused "e" and "f" send none, though typing as a
    // whole still succeeds.
    EXPECT_EQ(r->calls.size(), 4u);
    EXPECT_TRUE(field->isFirstResponder());
    field->deleteBackward();
    EXPECT_EQ(field->text(), "abc");
    // Typing into the second field makes it first responder, which takes that from the first
    // without its return being pressed.
    driver.type(other.get(), "x");
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(other->isFirstResponder());
    driver.tap(field.get());
    EXPECT_TRUE(field->isFirstResponder());
    field->pressReturn();
    EXPECT_EQ(typist->returns, 1);
    EXPECT_FALSE(field->isFirstResponder());
    auto loose = UITextField::initWithFrame(CGRectZero);
    EXPECT_FALSE(loose->becomeFirstResponder());  // not in a window
}

TEST(UIGestureRecognizer, TapTakesTheTouchAndPanMeasuresTranslation)
{
    NXUITestDriver driver;
    struct Handler : NSObject {
        std::vector<UIGestureRecognizerState> states;
        CGPoint translation;
        void handle(const id& g)
        {
            auto* r = static_cast<UIGestureRecognizer*>(g.get());
            states.push_back(r->state());
            // One handler serves both recognizers; the cast fails for the tap, which leaves the
            // translation as it was.
            if (auto* pan = dynamic_cast<UIPanGestureRecognizer*>(r)) translation = pan->translationInView(r->view());
        }
    };
    auto h = std::make_shared<Handler>();
    auto v = UIView::initWithFrame(CGRectMake(0, 40, 100, 100));
    driver.window()->addSubview(v);
    v->addGestureRecognizer(UIGestureRecognizer::initWithTarget<UITapGestureRecognizer>(h, NX_SEL(Handler, handle)));
    EXPECT_TRUE(driver.tap(v.get()));
    // A tap reports once, when it is complete, with no began or changed state before it.
    EXPECT_EQ(h->states, (std::vector<UIGestureRecognizerState>{UIGestureRecognizerStateEnded}));
    auto pan = UIGestureRecognizer::initWithTarget<UIPanGestureRecognizer>(h, NX_SEL(Handler, handle));
    v->addGestureRecognizer(pan);
    // The pan begins once the finger has gone a few points and measures from there.
    ASSERT_TRUE(driver.touchDown(CGPointMake(10, 50)));
    // This move takes the finger far enough to begin the pan, so (30, 45) becomes its zero point.
    // The next one, to (50, 40), then measures (20, -5), not the (40, -10) from where the finger
    // went down.
    driver.touchMove(CGPointMake(30, 45));
    driver.touchMove(CGPointMake(50, 40));
    EXPECT_EQ(h->translation, CGPointMake(20, -5));
    driver.touchUp();
    v->removeGestureRecognizer(pan.get());
    EXPECT_EQ(pan->view(), nullptr);
}

TEST(UIPickerView, SelectionInCodeAndByTheUser)
{
    struct Rows : UIPickerViewDataSource, UIPickerViewDelegate {
        std::vector<NSInteger> picked;
        NSInteger numberOfComponentsInPickerView(UIPickerView*) override { return 2; }
        NSInteger pickerView_numberOfRowsInComponent(UIPickerView*, NSInteger c) override { return c == 0 ? 24 : 4; }
        NSString pickerView_titleForRow_forComponent(UIPickerView*, NSInteger row, NSInteger) override
        {
            return NSString::stringWithFormat("%02ld", static_cast<long>(row));
        }
        // Records the row alone, so the test can tell picks by the user from selections made in
        // code.
        void pickerView_didSelectRow_inComponent(UIPickerView*, NSInteger row, NSInteger) override { picked.push_back(row); }
    };
    auto rows = std::make_shared<Rows>();
    auto picker = UIPickerView::initWithFrame(CGRectMake(0, 0, 320, 216));
    picker->dataSource = rows;
    picker->delegate = rows;
    picker->selectRow(3, 1, false);
    picker->selectRow(9, 1, false);  // beyond the component: ignored
    EXPECT_EQ(picker->selectedRowInComponent(1), 3);
    // Selecting in code does not tell the delegate; pickRow below acts as the user and does.
    EXPECT_TRUE(rows->picked.empty());
    picker->pickRow(12, 0);
    EXPECT_EQ(rows->picked, (std::vector<NSInteger>{12}));
    EXPECT_EQ(picker->titleForRow(7, 0), "07");

    auto countdown = UIDatePicker::initWithFrame(CGRectZero);
    countdown->datePickerMode = UIDatePickerModeCountDownTimer;
    // 3725 seconds are 62 minutes and 5 seconds; the countdown keeps whole minutes, 62 * 60 =
    // 3720.
    countdown->pick(3725);
    EXPECT_EQ(countdown->countDownDuration(), 3720);
}

// An activity indicator turns while it animates and is shown: its brightest
// spoke goes clockwise round a twelfth each twelfth of a second on the run
// loop's clock, the window told to draw it each time. Stopped or out of the
// window it stands still and asks for nothing.
TEST(UIActivityIndicatorView, TurnsOnTheClockWhileShownAndRestsOtherwise)
{
    NXUITestDriver driver;
    auto indicator = UIActivityIndicatorView::initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleGray);
    indicator->setFrame(CGRectMake(100, 100, 40, 40));
    driver.window()->addSubview(indicator);
    indicator->startAnimating();
    // The spoke at the top and the one at three o'clock, as opaque as drawn.
    const auto spokes = [&] {
        // The view is 40 points square, so both samples lie 13.5 points from its centre at (20,
        // 20), one straight up and one to the right.
        auto picture = NXSnapshotImage(indicator.get(), 1);
        return std::pair{NXImagePixelAt(picture, CGPointMake(20, 6.5)).a, NXImagePixelAt(picture, CGPointMake(33.5, 20)).a};
    };
    const auto start = spokes();
    EXPECT_GT(start.first, start.second);
    // Taking the marked area also clears it, so what is read after the clock step comes from the
    // turning alone.
    driver.window()->takeRectNeedingDisplay();
    // Three twelfths of a second, three spokes on: the brightest goes from the top to three
    // o'clock.
    driver.advanceClock(0.25);
    const auto quarter = spokes();
    EXPECT_LT(quarter.first, quarter.second);
    const CGRect marked = driver.window()->takeRectNeedingDisplay();
    EXPECT_TRUE(CGRectContainsPoint(marked, indicator->frame().origin));
    // The last whole point inside the frame, which ends at 140; with the origin above, it shows
    // that the whole indicator is marked.
    EXPECT_TRUE(CGRectContainsPoint(marked, CGPointMake(139, 139)));
    // Completes one second, twelve steps and a full circle, so the picture is the first one again.
    driver.advanceClock(0.75);
    EXPECT_EQ(spokes(), start);

    indicator->stopAnimating();
    EXPECT_TRUE(indicator->hidden());
    // Hiding the indicator may itself mark the window, so that is cleared before checking that the
    // clock adds nothing.
    driver.window()->takeRectNeedingDisplay();
    driver.advanceClock(1.0 / 12);
    EXPECT_EQ(driver.window()->takeRectNeedingDisplay().size.width, 0);
    // Animating out of any window: nothing turns until it is shown.
    indicator->removeFromSuperview();
    indicator->startAnimating();
    driver.advanceClock(1.0 / 12);
    // Comparable with the start because the indicator was stopped after exactly one full turn.
    EXPECT_EQ(spokes(), start);
    driver.window()->addSubview(indicator);
    driver.advanceClock(1.0 / 12);
    EXPECT_NE(spokes(), start);
}

// Typed past its end, a field being edited scrolls its text so that the
// end, where the caret is, shows; at rest it shows the beginning and cuts
// the tail.
TEST(UITextField, AFieldTypedPastItsEndShowsTheEndWhileEditedAndTheBeginningAtRest)
{
    NXUITestDriver driver;
    auto host = UIView::initWithFrame(CGRectMake(0, 0, 160, 40));
    host->setBackgroundColor(UIColor::whiteColor());
    auto field = UITextField::initWithFrame(CGRectMake(10, 5, 140, 30));
    field->borderStyle = UITextBorderStyleRoundedRect;
    host->addSubview(field);
    // The host is larger than the field and white, so the pictures take in the field's border as
    // well as its text.
    driver.window()->addSubview(host);
    ASSERT_TRUE(driver.type(field.get(), "13800138000 parent@example.com"));
    ASSERT_TRUE(field->editing());
    // Must be taken before the field resigns: the text is the same in both pictures, and only the
    // editing state decides which end shows.
    EXPECT_TRUE(snapshot::viewMatchesExpected(host.get(), "tests/platform/uikit/snapshots/text-field-edited-past-its-end", {}, 2));
    field->resignFirstResponder();
    EXPECT_TRUE(snapshot::viewMatchesExpected(host.get(), "tests/platform/uikit/snapshots/text-field-at-rest-past-its-end", {}, 2));
}

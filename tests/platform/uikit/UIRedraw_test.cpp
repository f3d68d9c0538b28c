// What a view shows, changed on a view already on screen the way screens
// change it (a field assigned, a setter called): the next frame, drawn from
// the views' marks alone, is pixel for pixel a full drawing of the window.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "platform/testing/NXFrameDifference.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/NXFrame.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIBarStyle.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIToolbar.h"

namespace {

// Pixels per point. The frame and the full drawing it is compared with must use the same value,
// and the expected rectangles in the scroll test at the end are pixels worked out from 2, so
// changing it means working those out again.
constexpr CGFloat kScale = 2;

// Draws a plain square 24 points wide, opaque and at scale 1, so 24 pixels a side. The image has
// to be taken before the context ends, since ending it removes the context that the image is read
// from.
std::shared_ptr<UIImage> solid(CGFloat r, CGFloat g, CGFloat b)
{
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(24, 24), true, 1);
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), r, g, b, 1);
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 24, 24));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// Three rows, the first with a disclosure mark, every row deletable.
struct Rows : UITableViewDataSource {
    // The count is fixed at 3 whatever the section, so the rows stay the same through every change
    // made to the table.
    NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger) override { return 3; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath ip) override
    {
        // Builds a new cell on each request instead of asking the table for one to reuse, so no
        // state set on an earlier cell can carry over into this one.
        auto cell = UITableViewCell::initWithStyle(UITableViewCellStyleDefault, "row");
        cell->textLabel()->setText(ip.row == 0 ? "First" : "Another");
        if (ip.row == 0) cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
        return cell;
    }
    // The edit, delete control and swipe cases rely on this answer: a row that could not be edited
    // would show no delete control to tap or uncover.
    std::optional<bool> tableView_canEditRowAtIndexPath(UITableView*, NSIndexPath) override { return true; }
    // Left empty because the row count above never drops. The cases that reach for deletion are
    // about what the table draws, not about rows going away.
    void tableView_commitEditingStyle_forRowAtIndexPath(UITableView*, UITableViewCellEditingStyle, NSIndexPath) override {}
};

// One of each kind of view, shown, with a frame drawn.
struct Screen {
    // Declared first, so it is built before the views and destroyed after them. Its window is the
    // one they are added to, and its clock and touches drive the changes.
    NXUITestDriver driver;
    std::shared_ptr<UILabel> label = UILabel::initWithFrame(CGRectMake(10, 30, 140, 30));
    std::shared_ptr<UIImageView> image = UIImageView::initWithFrame(CGRectMake(160, 30, 34, 24));  // wider than its picture
    // The size is zero because a switch takes its own fixed size and uses only the origin given
    // here.
    std::shared_ptr<UISwitch> toggle = UISwitch::initWithFrame(CGRectMake(200, 30, 0, 0));
    std::shared_ptr<UISegmentedControl> segments = UISegmentedControl::initWithItems({"One", "Two"});
    std::shared_ptr<UIPageControl> pages = UIPageControl::initWithFrame(CGRectMake(200, 70, 100, 20));
    std::shared_ptr<UITextField> field = UITextField::initWithFrame(CGRectMake(10, 110, 70, 30));
    std::shared_ptr<UITextField> hint = UITextField::initWithFrame(CGRectMake(80, 110, 70, 30));  // empty: its placeholder shows
    std::shared_ptr<UITextView> text = UITextView::initWithFrame(CGRectMake(160, 100, 150, 50));
    // The box holds the two views below. In its coordinates `inside` covers 30 to 80 across and 20
    // to 60 down, and `outside` covers 60 to 120 and 40 to 80, so they meet in a 20 by 20 square
    // where a change of order shows. The rest of `outside` hangs 40 points past the right edge and
    // 20 past the bottom, which is what makes clipping visible.
    std::shared_ptr<UIView> box = UIView::initWithFrame(CGRectMake(10, 160, 80, 60));
    std::shared_ptr<UIView> inside = UIView::initWithFrame(CGRectMake(30, 20, 50, 40));   // under `outside` where they meet
    std::shared_ptr<UIView> outside = UIView::initWithFrame(CGRectMake(60, 40, 60, 40));  // in the box, past its corner
    std::shared_ptr<UIView> plate = UIView::initWithFrame(CGRectMake(150, 170, 80, 40));
    // A bare layer with no view of its own, so that changes made to a layer directly are covered
    // as well as those made through a view.
    std::shared_ptr<CALayer> sublayer = CALayer::layer();
    std::shared_ptr<UIToolbar> toolbar = UIToolbar::initWithFrame(CGRectMake(0, 240, 320, 44));
    std::shared_ptr<UINavigationBar> bar = UIView::initWithFrame<UINavigationBar>(CGRectMake(0, 290, 320, 44));
    std::shared_ptr<UIButton> button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    std::shared_ptr<UIActivityIndicatorView> spinner = UIActivityIndicatorView::initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleGray);
    std::shared_ptr<UIProgressView> progress = UIProgressView::initWithProgressViewStyle(UIProgressViewStyleDefault);
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<UITableView> table = UITableView::initWithFrame(CGRectMake(0, 340, 320, 140), UITableViewStylePlain);
    // One frame is kept for the whole test and drawn into again and again. Each drawing builds on
    // the pixels of the last, so a part that should have been marked and was not keeps its old
    // pixels and shows up as a difference. At scale 2 it is 640 by 960 pixels.
    NXFrame frame{CGSizeMake(320, 480), kScale};

    Screen()
    {
        UIWindow* w = driver.window();
        w->setBackgroundColor(UIColor::whiteColor());
        label->setText("A label");
        // Set up front, as is the image view's highlighted picture, so that turning `highlighted`
        // on later has a different look to switch to.
        label->highlightedTextColor = UIColor::redColor();
        image->image = solid(0, 0, 1);
        image->highlightedImage = solid(1, 0, 0);
        segments->setFrame(CGRectMake(10, 70, 180, 30));
        // The first segment starts out chosen, so choosing the second changes the picture. The
        // tapped case aims at x = 150 in a control 180 wide, past the middle at 90 and so on the
        // second segment.
        segments->setSelectedSegmentIndex(0);
        pages->setNumberOfPages(4);
        pages->setBackgroundColor(UIColor::blackColor());  // its dots are white
        field->setText("typed");
        hint->placeholder = "Name";
        text->setText("Some lines of text in a text view.");
        box->setBackgroundColor(UIColor::blueColor());
        outside->setBackgroundColor(UIColor::greenColor());
        inside->setBackgroundColor(UIColor::redColor());
        box->addSubview(inside);
        box->addSubview(outside);
        button->setFrame(CGRectMake(240, 160, 70, 30));
        button->setTitle("Go", UIControlStateNormal);
        spinner->setFrame(CGRectMake(240, 200, 20, 20));
        progress->setFrame(CGRectMake(265, 205, 45, 9));
        table->setDataSource(rows);
        plate->setBackgroundColor(UIColor::orangeColor());
        sublayer->setFrame(CGRectMake(4, 4, 30, 20));
        sublayer->contents = solid(0, 0.6, 0);
        plate->layer()->addSublayer(sublayer);
        // The order here is the drawing order, later views over earlier ones. It matters where
        // something strays from its place: `outside` ends at y = 240 in the window, right where
        // the toolbar begins, and goes under the toolbar once it is turned.
        for (const auto& v : std::initializer_list<std::shared_ptr<UIView>>{label, image, toggle, segments, pages, field, hint, text, box,
                                                                             plate, toolbar, bar, button, spinner, progress, table})
            w->addSubview(v);
        // Draws everything once, so that a test starts from a screen already shown and the marks
        // left by building it do not hide a missing mark from the change under test.
        frame.draw(w);
    }

    // A state reached before the change, drawn as a frame.
    void settle() { frame.draw(driver.window()); }
    // Takes a row of section 0 that is on screen, since a table gives no cell for a row out of
    // view and callers use the result unchecked. The pointer does not own the cell, so use it at
    // once and do not keep it across a change to the table.
    UITableViewCell* row(NSInteger r) const { return table->cellForRowAtIndexPath({0, r}).get(); }

    // Where the frame drawn from the marks differs from a full drawing ("" when nowhere).
    std::string differenceFromFullFrame()
    {
        // The drawing from the marks has to come first, as it brings the kept frame up to date
        // with the change. Only then is it compared with a full drawing, made with the same size
        // and scale.
        frame.draw(driver.window());
        return NXFrameDifferenceFromFullDrawing(frame, driver.window(), CGSizeMake(320, 480), kScale);
    }
};

// One case of the test below. `make` gets a newly built screen and leaves its change undrawn,
// because the test itself draws the frame that is checked. `name` also becomes part of the test's
// name.
struct Change {
    const char* name;
    std::function<void(Screen&)> make;
};

// The list clips its rows over its own white, so a scroll moves its pixels.
// Changes made in a view animation, the frame drawn after `drawnAt`
// seconds of it, then checked `after` later.
void animate(Screen& s, const std::function<void()>& changes, NSTimeInterval drawnAt, NSTimeInterval after)
{
    // The animation lasts 0.4 seconds, so times are chosen against that. With `drawnAt` 0.2 and
    // `after` 0 the checked frame is the first one since the start, half way through. With `after`
    // at 1/60 a frame is drawn at 0.2 first, and the checked one has to clear what that frame left
    // behind.
    UIView::animateWithDuration(0.4, changes);
    s.driver.advanceClock(drawnAt);
    if (after > 0) {
        s.settle();
        s.driver.advanceClock(after);
    }
}

// Off from where it ends as it goes: marks of where it ends miss it.
void moveThePlate(Screen& s) { s.plate->setFrame(CGRectMake(150, 178, 60, 30)); }

void fadeAndTurn(Screen& s)
{
    // Fading the box fades its subviews with it, while one of them turns, so a parent and its
    // child are animated together. Turned by 0.4 about its centre, `outside` reaches about 30
    // points up and down instead of 20, beyond the rectangle it had before.
    s.box->setAlpha(0.3);
    s.outside->setTransform(CGAffineTransformMakeRotation(0.4));
}

void makeListOpaque(Screen& s)
{
    // Both settings are needed for a scroll to move pixels: clipping keeps the rows within the
    // list, and the opaque white means nothing behind it shows through. The frame drawn at the end
    // gives the next scroll pixels to move and keeps these two settings out of what is checked.
    s.table->setClipsToBounds(true);
    s.table->setBackgroundColor(UIColor::whiteColor());
    s.settle();
}

void scrollOpaqueList(Screen& s, CGPoint offset)
{
    // Leaves the scroll itself undrawn, for the caller to check or add to. Offsets are in points:
    // 7, 3 is a move of 14 by 6 pixels, while 20.25 comes to 40.5 pixels, which no move by whole
    // pixels can match.
    makeListOpaque(s);
    s.driver.scrollTo(s.table.get(), offset);
}

// Every case starts from a screen of its own, so the order of the list does not matter. A case
// that needs a state first reaches it and calls `settle`, so that only what follows is left to the
// marks. Names must stay different once reduced to letters and digits.
const Change kChanges[] = {
    {"view's alpha", [](Screen& s) { s.box->setAlpha(0.4); }},
    {"view hidden", [](Screen& s) { s.plate->setHidden(true); }},
    {"view's background colour", [](Screen& s) { s.plate->setBackgroundColor(UIColor::colorWithRed(0.5, 0, 0.5, 1)); }},
    {"view moved", [](Screen& s) { s.plate->setCenter(CGPointMake(200, 200)); }},
    {"view resized", [](Screen& s) { s.plate->setFrame(CGRectMake(150, 170, 40, 60)); }},
    {"view's bounds shifted", [](Screen& s) { s.box->setBounds(CGRectMake(15, 10, 80, 60)); }},
    {"view turned", [](Screen& s) { s.plate->setTransform(CGAffineTransformMakeRotation(0.3)); }},
    {"view moved in an animation, half way", [](Screen& s) { animate(s, [&] { moveThePlate(s); }, 0.2, 0); }},
    {"view moved in an animation, a frame later", [](Screen& s) { animate(s, [&] { moveThePlate(s); }, 0.2, 1.0 / 60); }},
    {"views faded and turned in an animation, a frame later", [](Screen& s) { animate(s, [&] { fadeAndTurn(s); }, 0.2, 1.0 / 60); }},
    {"views animated, arrived", [](Screen& s) {
         // The frame at 0.3 catches the views on their way and the 0.1 after it completes the 0.4,
         // so the checked frame must show the final state with nothing left of the one before.
         animate(s, [&] {
             moveThePlate(s);
             fadeAndTurn(s);
         }, 0.3, 0.1);
     }},
    {"view clips its subviews", [](Screen& s) { s.box->setClipsToBounds(true); }},
    {"view's content mode", [](Screen& s) { s.image->setContentMode(UIViewContentModeCenter); }},
    {"subview added", [](Screen& s) {
         auto v = UIView::initWithFrame(CGRectMake(5, 5, 20, 20));
         v->setBackgroundColor(UIColor::blackColor());
         s.plate->addSubview(v);
     }},
    {"subview removed", [](Screen& s) { s.outside->removeFromSuperview(); }},
    {"subview brought to the front", [](Screen& s) { s.box->bringSubviewToFront(s.inside.get()); }},
    {"subview sent to the back", [](Screen& s) { s.box->sendSubviewToBack(s.outside.get()); }},
    {"label's text", [](Screen& s) { s.label->setText("Another"); }},
    {"label's lines", [](Screen& s) {
         s.label->setText("A label of more words than a line holds");
         // Draws the long text on one line first. Otherwise the new text's own mark would cover
         // the label, and a missing mark for the line count would go unseen.
         s.settle();
         s.label->numberOfLines = 2;
     }},
    {"button's title", [](Screen& s) { s.button->setTitle("Stop", UIControlStateNormal); }},
    {"button's title colour", [](Screen& s) { s.button->setTitleColor(UIColor::redColor(), UIControlStateNormal); }},
    {"button's image", [](Screen& s) { s.button->setImage(solid(1, 0, 0), UIControlStateNormal); }},
    {"button's background", [](Screen& s) { s.button->setBackgroundImage(solid(0, 1, 0), UIControlStateNormal); }},
    {"button highlighted", [](Screen& s) { s.button->setHighlighted(true); }},
    {"button disabled", [](Screen& s) { s.button->setEnabled(false); }},
    {"image view's image set", [](Screen& s) { s.image->setImage(solid(1, 1, 0)); }},
    {"spinner started", [](Screen& s) { s.spinner->startAnimating(); }},
    {"spinner's style", [](Screen& s) {
         // A spinner at rest is hidden by default, so it has to be running for a change of style
         // to show. The frame in between keeps the start from covering for the style.
         s.spinner->startAnimating();
         s.settle();
         s.spinner->activityIndicatorViewStyle = UIActivityIndicatorViewStyleWhiteLarge;
     }},
    {"progress", [](Screen& s) { s.progress->setProgress(0.7f); }},
    {"page control's pages", [](Screen& s) { s.pages->setNumberOfPages(2); }},
    {"segment inserted", [](Screen& s) { s.segments->insertSegmentWithTitle("Three", 2, false); }},
    {"field's text", [](Screen& s) { s.field->setText("other"); }},
    {"text view's text", [](Screen& s) { s.text->setText("Other words."); }},
    {"row selected", [](Screen& s) { s.table->selectRowAtIndexPath(NSIndexPath{0, 0}, false, UITableViewScrollPositionNone); }},
    {"row highlighted", [](Screen& s) { s.row(0)->setHighlighted(true); }},
    {"row's accessory view", [](Screen& s) { s.row(1)->setAccessoryView(UISwitch::initWithFrame(CGRectZero)); }},
    {"row's background", [](Screen& s) {
         auto v = UIView::initWithFrame(CGRectZero);
         v->setBackgroundColor(UIColor::yellowColor());
         s.row(1)->setBackgroundView(v);
     }},
    {"table editing", [](Screen& s) { s.table->setEditing(true); }},
    {"row's delete control tapped", [](Screen& s) {
         s.table->setEditing(true);
         // Shows the table in its editing state first, so the checked frame has only the effect of
         // the tap to account for.
         s.settle();
         s.driver.tap(s.row(1)->deleteControl());
     }},
    {"row swiped", [](Screen& s) {
         // Touches are given in window coordinates, so the row's rectangle is converted out of the
         // table. The swipe runs 120 points to the left with a drift of 3 down, across enough to
         // be a swipe and not a scroll.
         const CGRect row = s.table->convertRect(s.table->rectForRowAtIndexPath({0, 2}), nullptr);
         s.driver.swipe(CGPointMake(260, CGRectGetMidY(row)), CGPointMake(140, CGRectGetMidY(row) + 3));
     }},
    {"table scrolled", [](Screen& s) { s.driver.scrollTo(s.table.get(), CGPointMake(0, 20)); }},
    {"opaque list scrolled", [](Screen& s) { scrollOpaqueList(s, CGPointMake(0, 20)); }},
    {"opaque list scrolled back", [](Screen& s) {
         scrollOpaqueList(s, CGPointMake(0, 20));
         s.settle();
         // From 20 back to 6 the rows move down by 14 points, or 28 pixels, so the strip that
         // comes into view is at the top of the list and not at the bottom.
         s.driver.scrollTo(s.table.get(), CGPointMake(0, 6));
     }},
    {"opaque list scrolled sideways", [](Screen& s) { scrollOpaqueList(s, CGPointMake(7, 3)); }},
    {"opaque list scrolled between pixels", [](Screen& s) { scrollOpaqueList(s, CGPointMake(0, 20.25)); }},
    {"opaque list scrolled twice between frames", [](Screen& s) {
         scrollOpaqueList(s, CGPointMake(0, 20));
         // The row is changed while the list stands at 20, and the list then goes to 12 before any
         // frame is drawn. The pixels on screen are still those of offset 0, so the move must be
         // 12 points in all, and the row's mark must follow the second scroll.
         s.row(0)->setHighlighted(true);
         s.driver.scrollTo(s.table.get(), CGPointMake(0, 12));
     }},
    {"opaque list scrolled after a row changed", [](Screen& s) {
         makeListOpaque(s);
         s.row(2)->setHighlighted(true);
         s.driver.scrollTo(s.table.get(), CGPointMake(0, -16));  // its old pixels go below the mark
     }},
    {"opaque list scrolled under a view over it", [](Screen& s) {
         // This view lies over the list but does not scroll with it. Moving the list's pixels up
         // by 18 points would carry its red along, so both its own place and the place 18 points
         // higher have to come out right.
         auto over = UIView::initWithFrame(CGRectMake(100, 400, 60, 30));
         over->setBackgroundColor(UIColor::redColor());
         s.driver.window()->addSubview(over);
         scrollOpaqueList(s, CGPointMake(0, 18));
     }},
    {"opaque list dragged", [](Screen& s) {
         makeListOpaque(s);
         s.driver.drag(s.table.get(), CGPointMake(0, -30));
     }},
    {"opaque box's bounds shifted while the list scrolls", [](Screen& s) {
         // Clipping is set before the list's frame is drawn, so it is already on screen. The
         // scroll and the shift of the box then fall into one frame, with two separate areas whose
         // content moves.
         s.box->setClipsToBounds(true);
         makeListOpaque(s);
         s.driver.scrollTo(s.table.get(), CGPointMake(0, 10));
         s.box->setBounds(CGRectMake(6, 4, 80, 60));
     }},
    {"label's font", [](Screen& s) { s.label->font = UIFont::boldSystemFontOfSize(20); }},
    {"label's text colour", [](Screen& s) { s.label->textColor = UIColor::blueColor(); }},
    {"label highlighted", [](Screen& s) { s.label->highlighted = true; }},
    {"label's shadow", [](Screen& s) { s.label->shadowColor = UIColor::grayColor(); }},
    {"label's alignment", [](Screen& s) { s.label->textAlignment = UITextAlignmentRight; }},
    {"image view's image", [](Screen& s) { s.image->image = solid(0, 1, 0); }},
    {"image view highlighted", [](Screen& s) { s.image->highlighted = true; }},
    {"switch turned on", [](Screen& s) { s.toggle->setOn(true); }},
    {"switch tapped", [](Screen& s) { s.driver.tap(s.toggle.get()); }},
    {"segment chosen in code", [](Screen& s) { s.segments->setSelectedSegmentIndex(1); }},
    {"segments emptied", [](Screen& s) { s.segments->removeAllSegments(); }},
    {"segment tapped", [](Screen& s) { s.driver.tapAt(s.segments->convertPoint(CGPointMake(150, 15), nullptr)); }},
    {"segment's title", [](Screen& s) { s.segments->setTitle("Uno", 0); }},
    {"segments' tint", [](Screen& s) { s.segments->tintColor = UIColor::redColor(); }},
    {"page control's page", [](Screen& s) { s.pages->setCurrentPage(2); }},
    {"field's placeholder", [](Screen& s) { s.hint->placeholder = "Your name"; }},
    {"field's font", [](Screen& s) { s.field->font = UIFont::systemFontOfSize(12); }},
    {"field's text colour", [](Screen& s) { s.field->textColor = UIColor::redColor(); }},
    {"field made secure", [](Screen& s) { s.field->secureTextEntry = true; }},
    {"field's border", [](Screen& s) { s.field->borderStyle = UITextBorderStyleRoundedRect; }},
    {"text view's colour", [](Screen& s) { s.text->textColor = UIColor::redColor(); }},
    {"layer's corner radius", [](Screen& s) { s.box->layer()->cornerRadius = 12; }},
    {"layer's border", [](Screen& s) {
         // The colour alone draws nothing while the width is zero, so the two are set together.
         s.box->layer()->borderColor = UIColor::blackColor();
         s.box->layer()->borderWidth = 3;
     }},
    {"layer clips its subviews", [](Screen& s) { s.box->layer()->masksToBounds = true; }},
    {"layer turned", [](Screen& s) { s.box->layer()->setTransform(CATransform3DMakeRotation(0.6, 0, 0, 1)); }},
    {"sublayer hidden", [](Screen& s) { s.sublayer->hidden = true; }},
    {"sublayer turned", [](Screen& s) { s.sublayer->setAffineTransform(CGAffineTransformMakeRotation(0.5)); }},
    {"sublayer moved", [](Screen& s) { s.sublayer->setFrame(CGRectMake(40, 10, 30, 20)); }},
    {"sublayer removed", [](Screen& s) { s.sublayer->removeFromSuperlayer(); }},
    {"toolbar's tint", [](Screen& s) { s.toolbar->tintColor = UIColor::redColor(); }},
    {"toolbar's style", [](Screen& s) { s.toolbar->barStyle = UIBarStyleBlack; }},
    {"navigation bar's tint", [](Screen& s) { s.bar->tintColor = UIColor::greenColor(); }},
    {"navigation bar made translucent", [](Screen& s) { s.bar->setTranslucent(true); }},
};

// The test library finds this by its name and prints the case's name with a failure, where it
// would otherwise print the raw bytes of the struct.
void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class Redraws : public testing::TestWithParam<Change> {};

TEST_P(Redraws, AFrameFromTheMarksIsAFullDrawing)
{
    Screen screen;
    // Stops the test if the screen is already wrong, so that a later difference can be put down to
    // the change. It also leaves an up to date frame to start from.
    ASSERT_EQ(screen.differenceFromFullFrame(), "") << "before the change";
    GetParam().make(screen);
    EXPECT_EQ(screen.differenceFromFullFrame(), "");
}

// A scroll of a list that clips over its own opaque background moves its
// pixels: the frame draws only the strip that came into view.
TEST(ContentMoves, AScrollOfAnOpaqueListDrawsOnlyWhatCameIntoView)
{
    Screen screen;
    makeListOpaque(screen);
    screen.driver.scrollTo(screen.table.get(), CGPointMake(0, 8));
    // `draw` returns the area whose pixels changed, and `drawnPart` tells how much of that was
    // drawn anew. The two differ when pixels were moved, which comparing pictures alone could not
    // reveal.
    const NXFrame::Rect changed = screen.frame.draw(screen.driver.window());
    const NXFrame::Rect drawn = screen.frame.drawnPart();
    // The list is at 0, 340 and measures 320 by 140 points, which doubles to 0, 680 and 640 by
    // 280. All of it counts as changed, since the moved pixels change too.
    EXPECT_EQ(std::tie(changed.x, changed.y, changed.w, changed.h), std::make_tuple(0, 680, 640, 280)) << "the list's pixels";
    // A scroll of 8 points is 16 pixels, and the list ends at pixel 960, so the strip starts at
    // 944. A larger height here would mean that rows were drawn again instead of moved.
    EXPECT_EQ(std::tie(drawn.x, drawn.y, drawn.w, drawn.h), std::make_tuple(0, 944, 640, 16)) << "the strip below the list's last row";
}

std::string caseName(const testing::TestParamInfo<Change>& info)
{
    std::string name;
    // Test names may not hold spaces or apostrophes, so only letters and digits are kept: "view's
    // alpha" becomes "viewsalpha". The cast is needed because `isalnum` is undefined for negative
    // values, which a plain `char` can have.
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

// Makes one test from each entry of the list, so a new entry there is enough to have it run.
INSTANTIATE_TEST_SUITE_P(Views, Redraws, testing::ValuesIn(kChanges), caseName);

}  // namespace

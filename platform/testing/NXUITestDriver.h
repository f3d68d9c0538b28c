#pragma once
// The test driver that screen tests use: a key window, finding views, and the
// user's taps, typing, alert presses and drags.

#include <functional>
#include <optional>

#include "platform/foundation/NSClock.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/NXButtonPanel.h"
#include "platform/uikit/NXComposeViewController.h"
#include "platform/uikit/NXTouchScreen.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

class NXUITestDriver {
public:
    // A fresh application state, the virtual clock (real time again at the
    // end) and a key window the size of the screen. The clock starts at
    // kDefaultStart, so that what a screen shows never hangs on the day it is
    // driven.
    NXUITestDriver();
    static constexpr NSTimeInterval kDefaultStart = 1796904000;  // 2026-12-10 12:00:00 UTC
    // The same, the virtual clock starting at that time (seconds since 1970),
    // for screens that read the day or the time of day.
    explicit NXUITestDriver(NSTimeInterval since1970);
    ~NXUITestDriver();
    NXUITestDriver(const NXUITestDriver&) = delete;
    NXUITestDriver& operator=(const NXUITestDriver&) = delete;

    UIWindow* window() const { return window_.get(); }
    // Drives the application's key window from now on (an application
    // launched through its main interface brings its own); false when there
    // is none.
    bool useKeyWindow();
    // Puts a controller's view on the window (it appears).
    void show(const std::shared_ptr<UIViewController>& vc);

    // Depth first from the window, in subview order.
    UIView* findView(const std::function<bool(UIView&)>& match) const;
    template <class T>
    T* find(const std::function<bool(T&)>& match = nullptr) const
    {
        return static_cast<T*>(findView([&](UIView& v) {
            auto* t = dynamic_cast<T*>(&v);
            return t && (!match || match(*t));
        }));
    }
    UIView* viewWithTag(NSInteger tag) const { return window_->viewWithTag(tag); }
    // A label, button (current title) or text field showing the text.
    UIView* viewWithText(const NSString& text) const;
    UIButton* buttonWithTitle(const NSString& title) const;

    // Every touch of the driver's is a user's who waits for a screen sliding
    // in or out to rest first: the virtual clock moves on to the slide's end.
    // A view animation (a box fading) is not waited for: a person touches
    // the screen meanwhile.
    void letSlidesEnd();
    // Everything comes to rest, view animations too, as a picture wants.
    void letTransitionsEnd();

    // A tap in the middle of the view as the user makes it: the view must be
    // the one (or inside the one) hit there, else nothing happens and false
    // comes back. A tap recogniser on the way up takes the tap; otherwise the
    // touches go to the view hit.
    bool tap(UIView* view);
    bool tapAt(CGPoint windowPoint);
    // A tap in the middle of the segment at the index, as a finger chooses it.
    bool tapSegment(UISegmentedControl* control, NSInteger index);
    // The same without waiting for a slide under way, as a finger tapping
    // again at once: during a slide it reaches nothing.
    bool tapAtWithoutWaiting(CGPoint windowPoint);
    // Two taps in the middle of the view, quick enough to count as one double
    // tap: the touches of the second carry tap count 2. False when the view
    // is not the one hit.
    bool doubleTap(UIView* view);

    // One finger as the user moves it: down at a point of the window (the
    // recognisers on the way and the view hit get touchesBegan; nullptr when
    // nothing is hit), moves, and up. Between them the clock may advance: a
    // finger held still long enough presses and holds. A move or lift given
    // its own earlier time is one handled late, as events that come in a
    // burst are: the time is when the finger was there.
    UIView* touchDown(CGPoint windowPoint);
    void touchMove(CGPoint windowPoint, std::optional<NSTimeInterval> at = std::nullopt);
    void touchUp(std::optional<NSTimeInterval> at = std::nullopt);
    // Several fingers down in one event and moved together, each to its
    // point; touchUp lifts them.
    UIView* touchDown(const std::vector<CGPoint>& windowPoints);
    void touchMove(const std::vector<CGPoint>& windowPoints);
    // The system takes the fingers (a call comes): whatever saw them hears
    // they are cancelled.
    void touchCancel();

    // Two fingers 20 points either side of the view's middle, down together
    // and lifted together, or (together false) the left one lifted first.
    // False when the view is not the one hit there.
    bool twoFingerTap(UIView* view, bool together = true);
    // One finger down in the middle of the view, held while the virtual
    // clock advances by the seconds, then lifted.
    bool pressAndHold(UIView* view, NSTimeInterval seconds);
    // Two fingers about a point of the scroll view's frame, spread (or
    // closed) as pinchWithFingers does until the scroll view's zoom is
    // `scale`; false when nothing there zooms.
    bool pinch(UIScrollView* sv, CGFloat scale, CGPoint focus);
    // Two fingers 40 points apart either side of a window point, spread (or
    // closed) to `scale` times that over the seconds, a move each 1/60 s,
    // then lifted: the zooming scroll view under them zooms as they move.
    // False when nothing there zooms.
    bool pinchWithFingers(CGPoint middle, CGFloat scale, NSTimeInterval seconds = 0.25);

    // The mail or message composer on screen ends as the user chose, and is
    // let go as it slides away (the clock advances to its end); false when
    // none is shown.
    bool finishComposer(NXComposeOutcome outcome);

    // A finger put down at one point of the window, moved to another and
    // lifted at once: the touches go to the recognisers on the way and the
    // view hit where it went down; false when nothing is hit there.
    bool swipe(CGPoint fromWindowPoint, CGPoint toWindowPoint);
    // The same with time: the finger moves evenly over the seconds (a move
    // each sixtieth of a second on the virtual clock), rests there for
    // restBeforeLift seconds and lifts. Without a rest it lifts while still
    // moving, as in a flick.
    bool flick(CGPoint fromWindowPoint, CGPoint toWindowPoint, NSTimeInterval seconds, NSTimeInterval restBeforeLift = 0);
    // The same finger on a busy machine: it goes down, moves and lifts as in
    // flick, but its moves are handled late, in one burst a millisecond
    // apart once it has lifted, each with the time it was made, and then
    // its lift.
    bool flickHandledLate(CGPoint fromWindowPoint, CGPoint toWindowPoint, NSTimeInterval seconds, NSTimeInterval restBeforeLift);
    // A tap in the middle of the item where its bar draws it (after a layout
    // pass, as the screen is drawn), as tap(view): false when the item is not
    // on screen (no bar shows it) or something covers it.
    bool tapBarButtonItem(UIBarButtonItem* item);

    // A person's tap on a row: a row off screen is first brought into view by
    // dragging the table as a finger does, then the middle of its cell is
    // tapped through the touch path. False when the row is not there, has no
    // height, cannot be brought into view or something covers it.
    bool tapRow(UITableView* table, NSIndexPath ip);
    // A row deleted by the finger the way the table offers it now: in editing
    // mode a tap on the row's delete control, otherwise a sideways swipe
    // across the row, then a tap on the Delete button that comes out. False
    // when the row cannot be reached or no Delete button comes out.
    bool deleteRow(UITableView* table, NSIndexPath ip);

    // Focuses the field and types the text one character at a time through the
    // delegate; false when the field would not take the focus.
    bool type(UITextField* field, const NSString& text);
    // What the field holds selected and deleted from the keyboard (Command+A,
    // Backspace), then the text typed in its place; false when the field
    // would not take the focus or kept some of what it held.
    bool retype(UITextField* field, const NSString& text);
    // The keyboard's return key, as the window's Return reaches the field
    // being edited; false when the field is not the one being edited.
    bool pressReturn(UITextField* field);
    // A key of a hardware keyboard pressed with the modifiers held, sent to
    // the window's first responder as the desktop window sends it.
    void pressKey(UIKeyboardHIDUsage key, NSInteger modifierFlags = 0);
    // Notches of a mouse wheel with the pointer at a window point, as the
    // desktop window sends them (UIScrollEvent's directions); false when
    // the pointer is over nothing.
    bool turnWheel(CGPoint windowPoint, CGPoint notches);

    // The alert or sheet on top, and a press on its button, after which the
    // dialog is let go as it animates out (the clock advances to its end).
    NXButtonPanel* visibleAlert() const;
    bool pressAlertButton(NSInteger index);

    // Scroll views, moved by a finger as a person's: it goes down in the
    // middle of the scroll view's visible part, set back by half the way so
    // that the stroke is centred there, moves by the translation over a
    // quarter of a second, a move each kStrokeStep on the virtual clock, and
    // lifts. drag rests before lifting, so the content comes to rest where
    // the finger left it (on the nearest page when paging); fling lifts
    // while moving at the velocity (points per second), and the content
    // glides on as the clock advances. False when the finger does not come
    // down on the scroll view (something covers it, or it is not shown).
    bool drag(UIScrollView* sv, CGPoint translation);
    bool fling(UIScrollView* sv, CGPoint translation, CGPoint velocity);
    // Near the display's 1/60 s and whole in binary, so that the speed the
    // pan measures over the last step (its way over its time) is exactly the
    // one asked for.
    static constexpr NSTimeInterval kStrokeStep = 1.0 / 64;
    void scrollTo(UIScrollView* sv, CGPoint offset) { if (sv) sv->setContentOffset(offset, false); }

    // Layout asked for anywhere in the window is done.
    void layout();

    // Runs the main run loop (default mode) until the condition holds or the
    // bound in real seconds passes; returns the condition.
    bool pumpUntil(const std::function<bool()>& done, NSTimeInterval timeout = 5);
    // Moves the virtual clock on: due timers, delayed performs and animation
    // ends fire in order.
    void advanceClock(NSTimeInterval seconds);
    // Runs `gate` before the clock moves, and again after each `step` seconds
    // of a longer move (every move of the driver's own gestures too). A run
    // whose pictures must repeat lets the exchanges under way end there: a
    // reply takes real time, and the virtual clock must not run past it.
    void setClockGate(NSTimeInterval step, std::function<void()> gate);
    // Runs `frame` where the desktop window would show a frame: after every
    // pass of the main loop the driver pumps and every move of the clock
    // (nullptr: nothing runs there).
    void setFrameHook(std::function<void()> frame) { frameHook_ = std::move(frame); }

private:
    void showFrame() const
    {
        if (frameHook_) frameHook_();
    }
    // Fingers moving over the seconds, a move each 1/60 s with the clock
    // advanced before it; `move` gets the share of the way made.
    void overTime(NSTimeInterval seconds, const std::function<void(CGFloat share)>& move);
    // One finger on the scroll view moved by the translation, its last step
    // at the velocity; false when it does not come down on the scroll view.
    bool stroke(UIScrollView* sv, CGPoint translation, CGPoint velocity);
    // Drags the table until the whole row (its middle, for a row taller than
    // the table's part on screen) shows; false when it cannot.
    bool bringRowIntoView(UITableView* table, NSIndexPath ip);
    std::shared_ptr<UIWindow> window_;
    std::unique_ptr<NXTouchScreen> screen_;
    std::function<void()> clockGate_;
    NSClock::Ticks clockGateStep_ = 0;
    std::function<void()> frameHook_;
};

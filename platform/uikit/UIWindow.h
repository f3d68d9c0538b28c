#pragma once
// The window: the root of a view tree, what it must draw again, its alerts,
// its first responder and the slides of its screens.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSClock.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIScrollEvent.h"
#include "platform/uikit/UIView.h"

// How long a screen takes to slide in or out.
constexpr NSTimeInterval kNXTransitionSeconds = 0.35;

class UIWindow : public UIView {
public:
    UIWindow() { window_ = this; }
    static std::shared_ptr<UIWindow> initWithFrame(CGRect frame) { return UIView::initWithFrame<UIWindow>(frame); }
    // Makes this the application's key window and shows it.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    // How many alert views and action sheets were shown on this window.
    NSUInteger alertsShown() const { return alertsShown_; }
    // The alert or sheet on top that is still showing, or nullptr.
    std::shared_ptr<UIView> visibleAlert() const;
    // An alert or sheet shown on this window. Only its place on the window
    // keeps it: once it has gone it is freed, however many a long session
    // shows.
    void recordShownAlert(const std::shared_ptr<UIView>& alert);
    // An alert or sheet is modal: under it lies a dimming layer that takes
    // every touch outside it, so until it goes nothing below it is reached.
    // It draws nothing here. While a screen slides in or out, no touch
    // reaches anything.
    UIView* hitTest(CGPoint p, UIEvent* event) override;
    // The keyboard stays above what the window is given while it shows
    // (a HUD, a screen laid over another), as on the phone, where it has a
    // window of its own; an alert or sheet comes over it.
    void didAddSubview(UIView* subview) override;
    // A screen slides in or out (a push, a pop, a presentation or a
    // dismissal) for the seconds on the main run loop's clock; one begun
    // while another runs lasts until the later end.
    void beginTransition(NSTimeInterval seconds);
    // Something slides over the window for the seconds that holds back no
    // touch (the keyboard coming or going: a finger reaches what it lies
    // over meanwhile, as on the phone); pictures, the trace and the test
    // driver's touches wait for it as for a transition.
    void beginMotion(NSTimeInterval seconds);
    // A view animation moves what is drawn for the seconds. A person does
    // not wait for one to touch the screen (the driver's touches do not
    // either); pictures and the trace wait for it as for a slide.
    void beginAnimation(NSTimeInterval seconds);
    bool transitionRunning() const { return transitionEnd_ != 0 || motionEnd_ != 0 || animationEnd_ != 0; }
    // Seconds until everything under way has come to rest; 0 when nothing moves.
    NSTimeInterval transitionTimeLeft() const;
    // Seconds until the slides a touch waits for end (view animations aside).
    NSTimeInterval slideTimeLeft() const;
    // The view that is first responder in this window, if any.
    UIResponder* firstResponder() const { return firstResponder_; }
    void setFirstResponder(UIResponder* r) { firstResponder_ = r; }
    // A hardware keyboard's event: to the first responder (the window
    // itself when there is none), and up the responder chain from there.
    void sendEvent(UIPressesEvent& event);
    // Text typed on a hardware keyboard (an input method's included): into
    // the first responder when it takes text, one character at a time.
    void sendText(const NSString& text);
    // A turn of the wheel: to the view under the pointer and up the
    // responder chain from there; false when the pointer is over nothing.
    bool sendEvent(UIScrollEvent& event);

    // What must be drawn again, in window points: the union of the views'
    // changes since the last take, with the status bar's strip when what it
    // shows changed (the clock's minute among them), within the window's
    // bounds. All of it until the first take; empty when nothing changed.
    void setNeedsDisplayInWindowRect(CGRect rect);
    CGRect takeRectNeedingDisplay();
    // Everything is already to be drawn again: marks can be skipped.
    bool needsWholeDisplay() const { return whole_; }

    // A view's content moved by `by` (window points) within `region` of the
    // window, where nothing else shows: the frame may move the region's
    // pixels rather than draw them again. What came into view is marked;
    // marks already in the region are marked again where their pixels go.
    // Moves of one region between frames add up; a move of another region
    // while one waits marks that region whole.
    // With a content layer (a view whose content is drawn as one layer, see
    // NXContentIsLayer), the content moves over what lies under it, which
    // stays: nothing is marked for the move itself, the frame lays the layer
    // at its new place, and from then on the marks of the layer's subviews
    // are also kept in the layer's own coordinates (`takeLayerMarks`).
    struct ContentMove {
        CGRect region;
        CGPoint by;
        bool layered = false;         // the content of a layer moved, not pixels
        std::weak_ptr<UIView> layer;  // the layer's view
    };
    void moveContent(CGRect region, CGPoint by, UIView* layer = nullptr);
    // The move waiting for the frame, if any (a zero move: none); taken
    // before the marks.
    std::optional<ContentMove> takeContentMove();
    // The view whose content layer the frame may keep, and what of its
    // content changed since the last take, in the view's coordinates (its
    // subviews' marks, seen or not; marks that meet are one, marks apart
    // stay apart, so that the two ends of a moved scroll indicator are not
    // the whole bar).
    struct LayerMarks {
        std::weak_ptr<UIView> layer;
        std::vector<CGRect> changed;
    };
    const UIView* contentLayer() const { return contentLayer_.lock().get(); }
    // A change of the layer's content, in the layer's coordinates (none for
    // a view drawn over the content) and where it shows in the window. While the layer's move waits, the frame lays
    // the layer's whole region anew from its pictures, so the window's part
    // is marked only if the move comes to nothing: a mark in the content
    // (a scroll indicator at the scroll view's edge) does not stretch the
    // union of marks across the region.
    void setContentLayerNeedsDisplay(CGRect inLayer, CGRect inWindow);
    LayerMarks takeLayerMarks() { return {contentLayer_, std::exchange(layerMarks_, {})}; }

private:
    // Marks what a move of the region's pixels leaves stale.
    void markUncovered(CGRect region, CGPoint by);
    std::vector<std::weak_ptr<UIView>> shownAlerts_;
    NSUInteger alertsShown_ = 0;
    CGRect needingDisplay_{};
    std::optional<ContentMove> contentMove_;
    std::weak_ptr<UIView> contentLayer_;
    std::vector<CGRect> layerMarks_;
    // The window's part of the layer's marks made while its move waits.
    CGRect layerMarksShown_{};
    bool whole_ = true;
    std::string statusBarShown_;
    UIResponder* firstResponder_ = nullptr;
    // Ends the slide whose end is kept in `end` no earlier than the seconds from now.
    void extend(NSClock::Ticks UIWindow::*end, NSTimeInterval seconds);
    NSClock::Ticks transitionEnd_ = 0;  // on the monotonic clock; 0: none runs
    NSClock::Ticks motionEnd_ = 0;      // likewise, for slides that hold no touch
    NSClock::Ticks animationEnd_ = 0;   // likewise, for view animations
};

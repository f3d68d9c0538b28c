#pragma once
// The scroll view: content size, offset, inset, paging, bounce and zoom, with
// its delegate calls. A finger drags it through its own pan on the touch path.

#include "platform/uikit/NXFrameClock.h"
#include "platform/uikit/NXMotion.h"
#include "platform/uikit/UIView.h"

class UIScrollView;
class NXScrollIndicator;
class UIGestureRecognizer;
class UIPanGestureRecognizer;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView* sv) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView* sv) {}
    // nullptr: the scroll view does not zoom.
    virtual std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView* sv) { return nullptr; }
    virtual void scrollViewWillBeginZooming_withView(UIScrollView* sv, UIView* view) {}
    virtual void scrollViewDidEndZooming_withView_atScale(UIScrollView* sv, UIView* view, CGFloat scale) {}
    virtual void scrollViewDidZoom(UIScrollView* sv) {}

protected:
    // A finger's drag and the glide after it: the scroll view's steps.
    friend class UIScrollView;
    virtual void scrollViewWillBeginDragging(UIScrollView* sv) {}
    virtual void scrollViewDidEndDragging_willDecelerate(UIScrollView* sv, bool decelerate) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView* sv) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView* sv) {}
};

class UIScrollView : public UIView {
public:
    // Content scrolled out of the bounds is not seen; the pan and the pinch
    // are the scroll view's from the start.
    UIScrollView();
    static std::shared_ptr<UIScrollView> initWithFrame(CGRect frame) { return UIView::initWithFrame<UIScrollView>(frame); }

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& d) { delegate_ = d; }

    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize s) { contentSize_ = s; }
    CGPoint contentOffset() const { return bounds().origin; }
    // Moves the content at once; animated, it eases there over about 0.3 s
    // on the frame clock as the phone's does (the delegate hears each step
    // scrolled and the scrolling animation's end), and a finger or a new
    // offset stops it where it is. The offset shown and read back lies on the
    // screen's device pixels (UIScreen::nativeScale), the nearest to the one
    // asked for, wherever it comes from: a program, a finger, a glide, a
    // spring, a zoom. A glide's or a spring's own motion runs unrounded.
    void setContentOffset(CGPoint offset, bool animated = false);
    UIEdgeInsets contentInset() const { return contentInset_; }
    // Out of a finger's hold, an offset the new insets leave outside the
    // content comes back within it, as a released pull does.
    void setContentInset(UIEdgeInsets inset);
    UIEdgeInsets scrollIndicatorInsets;
    void scrollRectToVisible(CGRect rect, bool animated);

    bool scrollEnabled = true;
    bool pagingEnabled = false;
    // Past an edge the content stretches like a rubber band under the finger
    // (NXMotion's rubber band), springs back when let go, and a fling that
    // meets an edge runs past it and back; off, the content stops at its
    // edges. Along a way the content does not scroll only with
    // alwaysBounceVertical/Horizontal.
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    // A pinch past the zoom's limits goes a little past and springs back.
    bool bouncesZoom = true;
    // While dragged, gliding or zooming, content longer (wider) than the
    // scroll view shows its indicator; it lingers kIndicatorLinger after
    // the content rests and fades over kIndicatorFade (docs:
    // showsVerticalScrollIndicator, default YES; the times measured).
    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;
    static constexpr NSTimeInterval kIndicatorLinger = 0.5;
    static constexpr NSTimeInterval kIndicatorFade = 0.25;
    bool directionalLockEnabled = false;
    // The content hears of a finger only once it is clear the finger does
    // not scroll: after kContentTouchesDelay at rest, or as it lifts (the
    // pan holds it back, delaysTouchesBegan); off, at once.
    bool delaysContentTouches = true;
    // A drag that begins cancels the content's touches, where
    // touchesShouldCancelInContentView lets it; off, content that has a
    // touch keeps it and the drag does not begin.
    bool canCancelContentTouches = true;
    // The delay delaysContentTouches holds a finger back: the platform's
    // documentation gives no figure; measured on the device, about 150 ms.
    static constexpr NSTimeInterval kContentTouchesDelay = 0.15;
    // Whether this content view hears of fingers going down on it, asked
    // as it would (after the delay, or at once when the content's touches
    // are not delayed); NO, it hears nothing of them. YES by default.
    virtual bool touchesShouldBegin(const NSSetOfTouches& touches, UIEvent* event, UIView* view) const;
    // Whether a drag may take a touch this content view already has: NO for
    // a control (a button held keeps its finger), YES for any other view
    // (the platform's documented default).
    virtual bool touchesShouldCancelInContentView(UIView* view) const;
    bool scrollsToTop = true;
    CGFloat decelerationRate = UIScrollViewDecelerationRateNormal;

    CGFloat zoomScale() const { return zoomScale_; }
    // Kept within the minimum and maximum; scales the zooming view.
    void setZoomScale(CGFloat scale, bool animated = false);
    CGFloat minimumZoomScale = 1;
    CGFloat maximumZoomScale = 1;
    void zoomToRect(CGRect rect, bool animated);

    bool dragging() const { return dragging_; }
    bool decelerating() const { return decelerating_; }
    bool zooming() const { return zooming_; }
    bool tracking() const { return dragging_; }
    // "<class>(gliding)" while the content glides on after a fling, so that
    // the desktop window's frame trace tells it.
    NSString description() const override;

    // The scroll view's own pan, among its gesture recognisers from when it
    // is made: a finger that moves the way the content scrolls drags it (the
    // touches of the view under the finger are cancelled; offsets past the
    // edges hold while dragging when the view bounces). Lifted at rest, the
    // content returns within its edges, on a page when paging; lifted
    // moving, it glides on at the finger's speed, falling by the deceleration
    // rate, a step each frame of NXFrameClock, and stops at an edge,
    // below the slowest speed the eye follows or when a finger takes it
    // again. Paging, it turns at most one page from where the drag began and
    // glides onto that page. A finger down on gliding content holds it where
    // it is and reaches nothing under it.
    UIPanGestureRecognizer* panGestureRecognizer();
    // The scroll view's own pinch, made beside the pan: two fingers that
    // spread or close on a scroll view that zooms zoom it by the ratio of
    // their spreads to the spread they went down with, the content at their
    // first midpoint staying under it, until they lift; on one that does
    // not zoom they do nothing.
    UIGestureRecognizer* pinchGestureRecognizer();
    // A turn of a mouse wheel: the content moves by the translation and
    // comes to rest as after a drag lifted at rest.
    void scrollBy(CGPoint translation);
    // The wheel under the pointer scrolls by its notches while scrolling is
    // enabled; otherwise it goes up the responder chain.
    void scrollWheel(UIScrollEvent* e) override;

protected:
    // Called whenever the offset changed, before the delegate hears of it.
    virtual void contentOffsetDidChange() {}
    CGPoint restingOffset(CGPoint offset) const;

private:
    class Pan;
    class Pinch;
    void panned();
    void pinched();
    // A drag from its start to its lift.
    void beginDragging();
    void dragTo(CGPoint offset);
    // The finger lifts moving at a velocity (points per second), the drag
    // having begun at an offset.
    void endDragging(CGPoint began, CGPoint velocity);
    // A pinch: false, with nothing begun, when the scroll view does not
    // zoom; the content scaled about a point of the frame; its end.
    bool beginPinch();
    void pinchTo(CGFloat scale, CGPoint focus);
    void endPinch();
    // A finger on gliding content: it stops where it is; false when it was not gliding.
    bool catchGlide();
    // Whether a view is the scroll view's content (below it, not itself).
    bool holdsInContent(const UIView* view) const;
    // Whether the drag or the zoom may take a touch a view already has.
    bool mayCancelTouchesIn(UIView* view) const;
    CGPoint clampedOffset(CGPoint offset) const;
    // Whether the content scrolls (or bounces, when it bounces) along x and y.
    bool scrollsAcross() const;
    bool scrollsDown() const;
    // An offset the finger asks for, rubber-banded past the edges (held at
    // them where the content does not bounce); and back from a shown offset
    // to the finger's.
    CGPoint bandedOffset(CGPoint wanted) const;
    CGPoint unbandedOffset(CGPoint shown) const;
    // The content glides on from the lift; false once it rests.
    bool glide(const NXMotion& path, NSTimeInterval t);
    // The content past an edge (the motion runs before the band, onto the
    // edge) springs back onto it; false once it rests.
    void spring(CGPoint edge, CGPoint past, CGPoint velocity);
    bool springFrame(const NXMotion& path, CGPoint edge, NSTimeInterval t);
    void flingToPage(unsigned run, CGPoint began, CGPoint velocity);
    // The content moves each frame of the clock along a motion its own
    // frame reads; the one under way stops.
    void move(std::function<bool(NSTimeInterval)> frame);
    // The content comes to rest after a glide, a spring or a settle.
    void endDecelerating();
    // The offset shown, on device pixels; the delegate hears of a change.
    void showOffset(CGPoint offset);
    // The indicators follow the content while it moves under a finger or
    // on its own, and fade once it rests.
    void showIndicators();
    void fadeIndicators();
    void fadeIndicatorsFrom(NSTimeInterval t);
    void applyZoomScale(CGFloat scale);
    // Where a zoom stood: its offset and scale.
    struct ZoomAt {
        CGPoint offset;
        CGFloat scale = 1;
    };
    bool zoomBack(const NXMotion& scale, ZoomAt letGo, CGPoint focus, NSTimeInterval t);
    void endZoom();
    unsigned glideRun_ = 0;
    unsigned indicatorRun_ = 0;
    std::shared_ptr<NXFrameClock::Frames> moving_, zoomMoving_, indicatorsFading_;
    std::shared_ptr<NXScrollIndicator> indicators_[2];
    std::shared_ptr<Pan> pan_;
    std::shared_ptr<Pinch> pinch_;
    ZoomAt pinchBegan_;
    CGPoint panStart_{};
    std::weak_ptr<UIScrollViewDelegate> delegate_;
    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    CGFloat zoomScale_ = 1;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool animatingOffset_ = false;
    bool zooming_ = false;
};

#pragma once
// The scroll view: content size, offset, inset, paging, bounce and zoom, with
// its delegate calls. A finger drags it through its own pan on the touch path.

#include "platform/uikit/UIView.h"

class UIScrollView;
class UIGestureRecognizer;
class UIPanGestureRecognizer;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView* sv) {}
    virtual void scrollViewWillBeginDragging(UIScrollView* sv) {}
    virtual void scrollViewDidEndDragging_willDecelerate(UIScrollView* sv, bool decelerate) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView* sv) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView* sv) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView* sv) {}
    // nullptr: the scroll view does not zoom.
    virtual std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView* sv) { return nullptr; }
    virtual void scrollViewWillBeginZooming_withView(UIScrollView* sv, UIView* view) {}
    virtual void scrollViewDidEndZooming_withView_atScale(UIScrollView* sv, UIView* view, CGFloat scale) {}
    virtual void scrollViewDidZoom(UIScrollView* sv) {}
};

// The share of its speed a flung scroll view keeps per millisecond.
constexpr CGFloat UIScrollViewDecelerationRateNormal = 0.998;
constexpr CGFloat UIScrollViewDecelerationRateFast = 0.99;

class UIScrollView : public UIView {
public:
    // Content scrolled out of the bounds is not seen.
    UIScrollView() { setClipsToBounds(true); }
    static std::shared_ptr<UIScrollView> initWithFrame(CGRect frame) { return UIView::initWithFrame<UIScrollView>(frame); }

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& d) { delegate_ = d; }

    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize s) { contentSize_ = s; }
    CGPoint contentOffset() const { return bounds().origin; }
    // Moves the content at once; animated, the end of the scrolling animation
    // is reported on the clock.
    void setContentOffset(CGPoint offset, bool animated = false);
    UIEdgeInsets contentInset() const { return contentInset_; }
    // Out of a finger's hold, an offset the new insets leave outside the
    // content comes back within it, as a released pull does.
    void setContentInset(UIEdgeInsets inset);
    UIEdgeInsets scrollIndicatorInsets;
    void scrollRectToVisible(CGRect rect, bool animated);

    bool scrollEnabled = true;
    bool pagingEnabled = false;
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;
    bool directionalLockEnabled = false;
    bool delaysContentTouches = true;
    bool canCancelContentTouches = true;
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

    // The scroll view's own pan, on the touch path from its first touch: a
    // finger that moves the way the content scrolls drags it (the touches of
    // the view under the finger are cancelled; offsets past the edges hold
    // while dragging when the view bounces). Lifted at rest, the content
    // returns within its edges, on a page when paging; lifted moving, it
    // glides on at the finger's speed, falling by the deceleration rate, a
    // step each 1/60 s of the run loop's clock, and stops at an edge, below
    // the slowest speed the eye follows or when a finger takes it again.
    // Paging, it turns at most one page from where the drag began and glides
    // onto that page. A finger down on gliding content holds it where it is
    // and reaches nothing under it.
    UIPanGestureRecognizer* panGestureRecognizer();
    // The scroll view's own pinch, on the touch path beside the pan: two
    // fingers that spread or close on a scroll view that zooms zoom it by the
    // ratio of their spreads to the spread they went down with, the content
    // at their first midpoint staying under it, until they lift.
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
    void panned(const id& pan);
    void pinched(const id& pinch);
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
    CGPoint clampedOffset(CGPoint offset) const;
    void glide(unsigned run, CGPoint start, CGPoint velocity, double decay, NSTimeInterval t, NSTimeInterval duration);
    void flingToPage(unsigned run, CGPoint began, CGPoint velocity);
    void settleOnPage(unsigned run, CGPoint from, CGPoint to, int step);
    unsigned glideRun_ = 0;
    Pan* pan_ = nullptr;
    Pinch* pinch_ = nullptr;
    struct {
        CGPoint offset;
        CGFloat scale = 1;
    } pinchBegan_;
    CGPoint panStart_{};
    std::weak_ptr<UIScrollViewDelegate> delegate_;
    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    CGFloat zoomScale_ = 1;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool zooming_ = false;
};

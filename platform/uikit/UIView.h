#pragma once
// The view tree: geometry, order, hit testing, coordinate conversion, touches,
// the layer, and view animations (final values apply at once, what is drawn
// moves to them on the frame clock, each animation is recorded, its stop
// callback fires when the motion ends).

#include <functional>
#include <optional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NXPresentation.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIResponder.h"

class NSCoder;
class UIView;
class UIWindow;
class UIViewController;
class UIGestureRecognizer;
class NXPageCurl;

// The demangled class name of an object ("UILabel"); names interface files
// and reuse identifiers. A class is named by its type as well.
NSString NSStringFromClass(const NSObject& object);
NSString NSStringFromClass(const std::type_info& type);

enum UIViewAutoresizing : NSUInteger {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum UIViewContentMode : NSInteger {
    UIViewContentModeScaleToFill = 0,
    UIViewContentModeScaleAspectFit = 1,
    UIViewContentModeScaleAspectFill = 2,
    UIViewContentModeRedraw = 3,
    UIViewContentModeCenter = 4,
};

enum UIViewAnimationCurve : NSInteger {
    UIViewAnimationCurveEaseInOut = 0,
    UIViewAnimationCurveEaseIn = 1,
    UIViewAnimationCurveEaseOut = 2,
    UIViewAnimationCurveLinear = 3,
};

enum UIViewAnimationTransition : NSInteger {
    UIViewAnimationTransitionNone = 0,
    UIViewAnimationTransitionFlipFromLeft = 1,
    UIViewAnimationTransitionFlipFromRight = 2,
    UIViewAnimationTransitionCurlUp = 3,
    UIViewAnimationTransitionCurlDown = 4,
};

enum UIViewAnimationOptions : NSUInteger {
    UIViewAnimationOptionAllowUserInteraction = 1 << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
    UIViewAnimationOptionCurveEaseInOut = 0 << 16,
    UIViewAnimationOptionCurveEaseIn = 1 << 16,
    UIViewAnimationOptionCurveEaseOut = 2 << 16,
    UIViewAnimationOptionCurveLinear = 3 << 16,
};

// What a view animation's did-stop selector receives as its argument (the
// original passes animation name, finished flag and context as three arguments).
class UIViewAnimationStop : public NSObject {
public:
    NSString animationID;
    bool finished = true;
    void* context = nullptr;
};

// One committed animation, as the tests see it.
struct UIViewAnimationRecord {
    NSString name;
    NSTimeInterval duration = 0;
    NSTimeInterval delay = 0;
    UIViewAnimationCurve curve = UIViewAnimationCurveEaseInOut;
    UIViewAnimationTransition transition = UIViewAnimationTransitionNone;
    std::weak_ptr<UIView> transitionView;
};

class UIView : public UIResponder {
public:
    UIView();
    ~UIView() override;

    // Any view class made with a frame; subclasses' factories call this.
    template <class T = UIView>
    static std::shared_ptr<T> initWithFrame(CGRect frame)
    {
        auto v = std::make_shared<T>();
        v->setFrame(frame);
        return v;
    }

    // Keyed coding of the view's own state, its frame ("UIFrame"); a
    // subclass encodes its keys after these.
    virtual void encodeWithCoder(NSCoder& coder) const;
    // The frame of a view made from an archive; zero when it holds none.
    static CGRect frameWithCoder(const NSCoder& coder);

    // Geometry. The frame is derived from center, bounds and transform.
    CGRect frame() const;
    virtual void setFrame(CGRect frame);
    CGRect bounds() const { return bounds_; }
    virtual void setBounds(CGRect bounds);
    CGPoint center() const { return center_; }
    void setCenter(CGPoint center);
    // The frame changed without marking what the view covered and covers:
    // for a view that marks itself the part its move changes.
    void setFrameMarkingNothing(CGRect frame);
    CGAffineTransform transform() const { return transform_; }
    void setTransform(const CGAffineTransform& t);

    CGFloat alpha() const { return alpha_; }
    void setAlpha(CGFloat a);
    // What is drawn of the values above: they themselves, or where a view
    // animation has them on their way to them. Hit testing, layout and
    // conversions use the values themselves, as on the phone.
    NXPresentation presentation() const;
    // The bounds as drawn: their origin with the drawn size.
    CGRect presentedBounds() const { return CGRect{bounds_.origin, presentation().size}; }
    // Where the view's own drawing and its marks reach: its bounds, and the
    // drawn bounds while they differ.
    CGRect markedBounds() const;
    // Where a point of this view is drawn in the superview's space.
    CGPoint drawnInSuperview(CGPoint p) const;
    // Whether a view animation is moving what is drawn of the view, or
    // drawing its transition in the view's place.
    bool animating() const { return animated_ != nullptr || curl_ != nullptr; }
    // The curl a view animation's transition draws in place of the view and
    // its subviews while it runs, or nullptr.
    const NXPageCurl* pageCurl() const { return curl_.get(); }
    bool hidden() const { return hidden_; }
    void setHidden(bool h);
    NSInteger tag() const { return tag_; }
    void setTag(NSInteger t) { tag_ = t; }
    std::shared_ptr<UIColor> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::shared_ptr<UIColor> c);
    bool clipsToBounds() const { return layer_->masksToBounds; }
    void setClipsToBounds(bool c);
    bool userInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool e) { userInteractionEnabled_ = e; }
    // Off (the default), the view hears only the first of several fingers on it.
    bool multipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool e) { multipleTouchEnabled_ = e; }
    // On, a finger on the view keeps other views from hearing other fingers
    // at the same time (and one on another view keeps this one from them).
    bool exclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool e) { exclusiveTouch_ = e; }
    // How the view follows a change of its superview's size: the flexible
    // margins and sizes share the change in proportion to their lengths.
    // Applied on every change of the bounds' size while the superview
    // autoresizes its subviews.
    NSUInteger autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(NSUInteger m) { autoresizingMask_ = m; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode m);
    bool opaque() const { return opaque_; }
    void setOpaque(bool o) { opaque_ = o; }
    CALayer* layer() const { return layer_.get(); }

    // The tree.
    UIView* superview() const { return superview_; }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubview(const std::shared_ptr<UIView>& view, NSInteger index);
    void insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const UIView* view);
    void sendSubviewToBack(const UIView* view);
    bool isDescendantOfView(const UIView* view) const;
    // Whether the view, a content layer (NXContentIsLayer), shows its content
    // over just that region of its window (points), seen through plain
    // ancestors, as when its offset moves under a finger: then that region
    // shows what lies under the view, the content laid over it, and what is
    // drawn after the view, nothing else.
    bool showsContentLayerOver(CGRect region) const;
    // This view or the first descendant (depth first, in order) with the tag.
    UIView* viewWithTag(NSInteger tag);
    UIWindow* window() const;
    std::shared_ptr<UIView> self() { return std::static_pointer_cast<UIView>(shared_from_this()); }

    // Hooks of the tree and of drawing.
    virtual void willMoveToWindow(UIWindow* newWindow) {}
    virtual void didMoveToWindow() {}
    virtual void willMoveToSuperview(UIView* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void didAddSubview(UIView* subview) {}
    virtual void willRemoveSubview(UIView* subview) {}
    virtual void layoutSubviews() {}
    // Custom drawing into UIGraphicsGetCurrentContext(), in bounds
    // coordinates, after the background and before the subviews.
    virtual void drawRect(CGRect rect) {}
    void setNeedsLayout() { needsLayout_ = true; }
    // Runs layoutSubviews when a layout was asked for.
    void layoutIfNeeded();
    // The view's part of its window drawn again at the next frame; nothing
    // for a view in no window. Every change of what a view shows asks for it.
    virtual void setNeedsDisplay();
    void setNeedsDisplayInRect(CGRect rect);
    // How often a redraw was asked for.
    NSUInteger displayRequests() const { return displayRequests_; }
    virtual CGSize sizeThatFits(CGSize size) const { return bounds_.size; }
    void sizeToFit();

    // Coordinates: nullptr means the window's coordinates.
    CGPoint convertPoint(CGPoint p, const UIView* toView) const;  // convertPoint:toView:
    CGPoint convertPointFromView(CGPoint p, const UIView* fromView) const;  // convertPoint:fromView:
    CGRect convertRect(CGRect r, const UIView* toView) const;
    CGRect convertRectFromView(CGRect r, const UIView* fromView) const;

    virtual bool pointInside(CGPoint p, UIEvent* event) const;
    // The deepest visible, interactive view under the point (in this view's coordinates).
    virtual UIView* hitTest(CGPoint p, UIEvent* event);

    UIResponder* nextResponder() const override;

    // Gesture recognisers attached to this view.
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& g);
    void removeGestureRecognizer(const UIGestureRecognizer* g);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

    // The controller whose view this is (set by the controller).
    UIViewController* viewController() const { return viewController_; }
    void setViewController(UIViewController* vc) { viewController_ = vc; }

    // ---- Animations (class-wide) -------------------------------------------
    static void beginAnimations(const NSString& animationID, void* context);
    static void setAnimationDuration(NSTimeInterval d);
    static void setAnimationDelay(NSTimeInterval d);
    static void setAnimationCurve(UIViewAnimationCurve c);
    static void setAnimationDelegate(const id& delegate);
    static void setAnimationDidStopSelector(SEL selector);
    static void setAnimationTransition(UIViewAnimationTransition t, UIView* view, bool cache);
    static void commitAnimations();
    static void animateWithDuration(NSTimeInterval duration, const std::function<void()>& animations,
                                    const std::function<void(bool)>& completion = nullptr);
    static void animateWithDuration(NSTimeInterval duration, NSTimeInterval delay, NSUInteger options,
                                    const std::function<void()>& animations,
                                    const std::function<void(bool)>& completion);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    // The latest 64 animations committed since the last clear, oldest first
    // (tests read it).
    static const std::vector<UIViewAnimationRecord>& committedAnimations();
    static void clearCommittedAnimations();

private:
    friend class UIWindow;
    friend class CALayer;
    friend class NXViewAnimation;
    // The values a view animation moves, as they are.
    NXPresentation model() const { return {center_, bounds_.size, transform_, alpha_}; }
    // A change of a value a view animation moves: inside an animation block
    // the view is drawn as it was, to move to the new value once the block
    // is committed; outside one the changed value is drawn at once while
    // the others go on moving.
    template <class Change>
    void changeLook(Change change);
    void moveToWindow(UIWindow* newWindow);
    void attach(const std::shared_ptr<UIView>& view, NSInteger index);
    void boundsSizeDidChange(CGSize oldSize);
    void resizeWithOldSuperviewSize(CGSize oldSize, CGSize newSize);
    CGPoint toSuperview(CGPoint p) const;
    CGPoint fromSuperview(CGPoint p) const;
    // The parts of the window the view and its subviews cover drawn again:
    // called before and after a change that moves, hides or removes them.
    void setTreeNeedsDisplay();
    // The subviews' trees marked, all but the views lying within this one's
    // marked bounds.
    void setSubtreesNeedDisplay();
    // Whether the window can move the pixels of the content for a bounds
    // origin change to `origin`; when it can, the move is handed to it.
    bool movesContentTo(CGPoint origin);
    // Where in the window the content moves as one when the offset changes
    // (as a layer, or as pixels over the view's opaque background), without
    // what views drawn over it hide whole; none when it cannot move so.
    std::optional<CGRect> regionOfMovingContent(bool asLayer) const;

    CGRect bounds_;
    CGPoint center_;
    CGAffineTransform transform_;
    CGFloat alpha_ = 1;
    bool hidden_ = false;
    NSInteger tag_ = 0;
    std::shared_ptr<UIColor> backgroundColor_;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool exclusiveTouch_ = false;
    NSUInteger autoresizingMask_ = UIViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    UIViewContentMode contentMode_ = UIViewContentModeScaleToFill;
    bool opaque_ = true;
    bool needsLayout_ = false;
    NSUInteger displayRequests_ = 0;
    std::shared_ptr<CALayer> layer_;
    UIView* superview_ = nullptr;
    UIWindow* window_ = nullptr;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;
    UIViewController* viewController_ = nullptr;
    // While a view animation moves the view: drawn `share` of the way from
    // `from` to the values themselves, for the animation `by`.
    struct Animated {
        NXPresentation from;
        double share = 0;
        unsigned long long by = 0;
    };
    std::unique_ptr<Animated> animated_;
    std::shared_ptr<NXPageCurl> curl_;
};

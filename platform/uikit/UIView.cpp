#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIView.h"

#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <typeinfo>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/NXDrawing.h"
#include "platform/uikit/detail/NXViewAnimation.h"

NSString NSStringFromClass(const NSObject& object) { return NSStringFromClass(typeid(object)); }

NSString NSStringFromClass(const std::type_info& type)
{
    int status = 0;
    const char* mangled = type.name();
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    NSString result(status == 0 && name ? name : mangled);
    std::free(name);
    return result;
}

// ---- View --------------------------------------------------------------------

UIView::UIView() : layer_(std::make_shared<CALayer>()) { layer_->owner = this; }

UIView::~UIView()
{
    // A subview that others keep leaves the tree, and its window, with it.
    for (auto& s : subviews_) {
        s->superview_ = nullptr;
        if (s->window_) s->moveToWindow(nullptr);
    }
    // A recogniser the touch screen still holds for a sequence under way
    // must not reach back into a view that is gone.
    for (const auto& g : gestureRecognizers_) g->setView(nullptr);
}

CGRect UIView::frame() const { return model().frame(); }

NXPresentation UIView::presentation() const
{
    return animated_ ? NXPresentation::between(animated_->from, model(), animated_->share) : model();
}

CGRect UIView::markedBounds() const { return animated_ ? CGRectUnion(bounds_, presentedBounds()) : bounds_; }

template <class Change>
void UIView::changeLook(Change change)
{
    const NXPresentation before = model();
    if (NXViewAnimation::capture(*this) || !animated_) {
        change();
        return;
    }
    change();
    const NXPresentation after = model();
    NXPresentation& from = animated_->from;
    if (!(after.center == before.center)) from.center = after.center;
    if (!(after.size == before.size)) from.size = after.size;
    if (!(after.transform == before.transform)) from.transform = after.transform;
    if (after.alpha != before.alpha) from.alpha = after.alpha;
}

void UIView::setFrame(CGRect frame)
{
    const CGPoint center = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
    if (center == center_ && bounds_.size == frame.size) return;
    setTreeNeedsDisplay();
    const CGSize old = bounds_.size;
    changeLook([&] {
        center_ = center;
        bounds_.size = frame.size;
    });
    if (!(old == frame.size)) boundsSizeDidChange(old);
    setTreeNeedsDisplay();
}

void UIView::setFrameMarkingNothing(CGRect frame)
{
    const CGSize old = bounds_.size;
    changeLook([&] {
        center_ = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
        bounds_.size = frame.size;
    });
    if (!(old == frame.size)) boundsSizeDidChange(old);
}

void UIView::setBounds(CGRect bounds)
{
    if (bounds == bounds_) return;
    if (bounds.size == bounds_.size && movesContentTo(bounds.origin)) {
        bounds_ = bounds;
        return;
    }
    setTreeNeedsDisplay();
    const CGSize old = bounds_.size;
    bounds_.origin = bounds.origin;
    if (!(old == bounds.size)) changeLook([&] { bounds_.size = bounds.size; });
    if (!(old == bounds.size)) boundsSizeDidChange(old);
    setTreeNeedsDisplay();
}

void UIView::setCenter(CGPoint center)
{
    if (center == center_) return;
    setTreeNeedsDisplay();
    changeLook([&] { center_ = center; });
    setTreeNeedsDisplay();
}

void UIView::setTransform(const CGAffineTransform& t)
{
    if (t == transform_) return;
    setTreeNeedsDisplay();
    changeLook([&] { transform_ = t; });
    setTreeNeedsDisplay();
}

void UIView::setAlpha(CGFloat a)
{
    if (a == alpha_) return;
    changeLook([&] { alpha_ = a; });
    setTreeNeedsDisplay();
}

void UIView::setHidden(bool h)
{
    if (h == hidden_) return;
    hidden_ = h;
    setTreeNeedsDisplay();
}

void UIView::setBackgroundColor(std::shared_ptr<UIColor> c)
{
    backgroundColor_ = std::move(c);
    setNeedsDisplay();
}

void UIView::setClipsToBounds(bool c) { layer_->masksToBounds = c; }

void UIView::setContentMode(UIViewContentMode m)
{
    if (m == contentMode_) return;
    contentMode_ = m;
    setNeedsDisplay();
}

void UIView::setNeedsDisplay()
{
    ++displayRequests_;
    setNeedsDisplayInRect(markedBounds());
}

static CGRect boundingRect(const CGPoint (&ps)[4]);

// Where a rectangle of the view is drawn in its window: as convertRect
// places it, but where view animations have the views on their way, each
// layer's own transform turning its view's drawing about the view's centre
// besides.
// Up to `in` (a view the rectangle's view lies in), where it is drawn in that
// view's coordinates.
static CGRect drawnIn(const UIView* v, CGRect r, const UIView* in)
{
    CGPoint ps[4] = {r.origin, {CGRectGetMaxX(r), r.origin.y}, {r.origin.x, CGRectGetMaxY(r)}, {CGRectGetMaxX(r), CGRectGetMaxY(r)}};
    for (; v != in && v->superview(); v = v->superview()) {
        const CGAffineTransform turn = CATransform3DGetAffineTransform(v->layer()->transform());
        const CGRect b = v->presentedBounds();
        const CGPoint middle{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
        for (CGPoint& p : ps) {
            const CGPoint t = CGPointApplyAffineTransform({p.x - middle.x, p.y - middle.y}, turn);
            p = v->drawnInSuperview({t.x + middle.x, t.y + middle.y});
        }
    }
    return boundingRect(ps);
}

static CGRect drawnInWindow(const UIView* v, CGRect r) { return drawnIn(v, r, nullptr); }

void UIView::setNeedsDisplayInRect(CGRect rect)
{
    if (!window_ || window_->needsWholeDisplay()) return;
    // A content layer the frame keeps hears of its content's changes, also
    // those scrolled out of sight; what lies over it is no change of it, but
    // is drawn again as the layer is laid.
    if (const UIView* layer = window_->contentLayer(); layer && layer != this && isDescendantOfView(layer))
        window_->setContentLayerNeedsDisplay(superview() == layer && NXDrawnOverContentLayer(*this) ? CGRectZero : drawnIn(this, rect, layer),
                                             drawnInWindow(this, rect));
    else
        window_->setNeedsDisplayInWindowRect(drawnInWindow(this, rect));
}

void UIView::setTreeNeedsDisplay()
{
    if (!window_ || window_->needsWholeDisplay()) return;
    setNeedsDisplayInRect(markedBounds());
    setSubtreesNeedDisplay();
}

// A subview drawn wholly within its superview's bounds is drawn within the
// superview's mark, which a window keeps as the rectangles around its marks:
// marking it again, with a walk up the tree, adds nothing. Not so under a
// content layer, whose subviews' marks go to the layer rather than to the
// window its own goes to.
void UIView::setSubtreesNeedDisplay()
{
    if (!window_) return;
    const bool marksCover = window_->contentLayer() != this;
    const CGRect marked = markedBounds();
    for (const auto& s : subviews_) {
        if (window_->needsWholeDisplay()) return;
        const bool within = marksCover && CATransform3DGetAffineTransform(s->layer()->transform()) == CGAffineTransformIdentity &&
                            CGRectContainsRect(marked, s->presentation().frame());
        if (within) s->setSubtreesNeedDisplay();
        else s->setTreeNeedsDisplay();
    }
}

namespace {

bool plainAndWhole(const UIView& v)
{
    return !v.hidden() && !v.animating() && v.alpha() >= 1 && v.transform() == CGAffineTransformIdentity &&
           CATransform3DGetAffineTransform(v.layer()->transform()) == CGAffineTransformIdentity;
}

// What of `region` the view and its subviews cover, marked: they lie over a
// content whose pixels move.
void markCovering(UIWindow& window, const UIView& view, CGRect region)
{
    if (view.hidden() || view.presentation().alpha <= 0.01) return;
    const CGRect covered = CGRectIntersection(drawnInWindow(&view, view.markedBounds()), region);
    window.setNeedsDisplayInWindowRect(covered);
    if (CGRectIsEmpty(covered) && view.clipsToBounds()) return;
    for (const auto& sub : view.subviews()) markCovering(window, *sub, region);
}

// The region without what an opaque view above it hides across its whole
// width from its top or bottom edge down or up to a whole point (a view's
// fill ends on a whole pixel there): nothing under that part shows.
CGRect uncovered(CGRect region, const UIView& above)
{
    const auto& bg = above.backgroundColor();
    if (!plainAndWhole(above) || !bg || bg->alpha < 1 || bg->patternImage() || NXBackgroundRadius(above) > 0) return region;
    const CGRect r = drawnInWindow(&above, above.bounds());
    if (r.origin.x > region.origin.x || CGRectGetMaxX(r) < CGRectGetMaxX(region)) return region;
    const CGFloat top = region.origin.y, bottom = CGRectGetMaxY(region);
    if (r.origin.y <= top && CGRectGetMaxY(r) > top && CGRectGetMaxY(r) < bottom && CGRectGetMaxY(r) == std::round(CGRectGetMaxY(r)))
        return CGRectMake(region.origin.x, CGRectGetMaxY(r), region.size.width, bottom - CGRectGetMaxY(r));
    if (CGRectGetMaxY(r) >= bottom && r.origin.y > top && r.origin.y < bottom && r.origin.y == std::round(r.origin.y))
        return CGRectMake(region.origin.x, top, region.size.width, r.origin.y - top);
    return region;
}

}  // namespace

namespace {

// The views drawn after the view and over it: its later siblings, and
// theirs up the tree.
std::vector<const UIView*> drawnOver(const UIView* view)
{
    std::vector<const UIView*> over;
    for (const UIView* v = view; v->superview(); v = v->superview()) {
        const auto& siblings = v->superview()->subviews();
        auto above = std::find_if(siblings.begin(), siblings.end(), [v](const auto& s) { return s.get() == v; });
        for (++above; above < siblings.end(); ++above) over.push_back(above->get());
    }
    return over;
}

}  // namespace

// The pixels of a content can move when the view clips it over its own
// opaque, square background and shows whole through plain ancestors: then
// what the region shows depends on the content alone, which moves as one.
// A content drawn as one layer moves too: the frame keeps the layer apart
// from what lies under it (the region's backdrop, which stays) and lays it
// at its new place. Not within another such layer, which holds it drawn
// into its own.
std::optional<CGRect> UIView::regionOfMovingContent(bool asLayer) const
{
    const CALayer& layer = *layer_;
    const auto& bg = backgroundColor_;
    if (!asLayer && (!layer.masksToBounds || layer.cornerRadius > 0 || layer.borderWidth > 0 || !bg || bg->alpha < 1 || bg->patternImage()))
        return std::nullopt;
    CGRect region = CGRectIntersection(drawnInWindow(this, bounds_), window_->bounds());
    for (const UIView* v = this; v; v = v->superview()) {
        if (!plainAndWhole(*v) || (v != this && (v->layer()->borderWidth > 0 || (asLayer && NXContentIsLayer(*v))))) return std::nullopt;
        if (v != this && v->clipsToBounds()) region = CGRectIntersection(region, drawnInWindow(v, v->bounds()));
    }
    for (const UIView* v : drawnOver(this)) region = uncovered(region, *v);
    if (CGRectIsEmpty(region)) return std::nullopt;
    return region;
}

bool UIView::movesContentTo(CGPoint origin)
{
    if (!window_ || window_->needsWholeDisplay()) return false;
    // Within the content layer the frame keeps, a change must reach the
    // layer's own marks: it is marked.
    if (const UIView* layer = window_->contentLayer(); layer && layer != this && isDescendantOfView(layer)) return false;
    // Only under a finger (or the glide it leaves): a program's own jumps
    // of the offset mark the content as before.
    const auto* scroll = dynamic_cast<const UIScrollView*>(this);
    const bool asLayer = NXContentIsLayer(*this) && (scroll->dragging() || scroll->decelerating());
    const auto region = regionOfMovingContent(asLayer);
    if (!region) return false;
    // Whatever is drawn over the region stays where it is. Over a layer
    // laid anew it is drawn again whole (and where the layer cannot be
    // laid, the region is): marks there would only draw what lies under the
    // layer again, which did not change.
    if (!asLayer)
        for (const UIView* v : drawnOver(this)) markCovering(*window_, *v, *region);
    if (window_->isKeyWindow() && !UIApplication::sharedApplication().statusBarHidden())
        window_->setNeedsDisplayInWindowRect(CGRectIntersection(CGRectMake(window_->bounds().origin.x, window_->bounds().origin.y, window_->bounds().size.width, kNXStatusBarHeight), *region));
    window_->moveContent(*region, CGPointMake(bounds_.origin.x - origin.x, bounds_.origin.y - origin.y), asLayer ? this : nullptr);
    return true;
}

bool UIView::showsContentLayerOver(CGRect region) const
{
    if (!window_ || !NXContentIsLayer(*this)) return false;
    const auto now = regionOfMovingContent(true);
    return now && *now == region;
}

void UIView::boundsSizeDidChange(CGSize oldSize)
{
    setNeedsLayout();
    if (!autoresizesSubviews_) return;
    const auto children = subviews_;
    for (const auto& s : children) s->resizeWithOldSuperviewSize(oldSize, bounds_.size);
}

namespace {

// One axis of a frame in its superview: the leading margin, the length and
// the trailing margin, of which the flexible ones share the superview's change
// in proportion to their lengths (evenly when they are all zero).
struct AxisSpan {
    CGFloat origin, length;
};

AxisSpan resizeAxis(AxisSpan span, CGFloat oldSuper, CGFloat newSuper, bool flexLead, bool flexLength, bool flexTrail)
{
    const int flexible = flexLead + flexLength + flexTrail;
    if (flexible == 0) return span;
    const CGFloat parts[3] = {span.origin, span.length, oldSuper - span.origin - span.length};
    const bool flex[3] = {flexLead, flexLength, flexTrail};
    CGFloat total = 0;
    for (int i = 0; i < 3; ++i)
        if (flex[i]) total += std::max<CGFloat>(parts[i], 0);
    const CGFloat delta = newSuper - oldSuper;
    auto share = [&](int i) -> CGFloat {
        if (!flex[i]) return 0;
        return total > 0 ? delta * std::max<CGFloat>(parts[i], 0) / total : delta / flexible;
    };
    return {span.origin + share(0), std::max<CGFloat>(span.length + share(1), 0)};
}

}  // namespace

void UIView::resizeWithOldSuperviewSize(CGSize oldSize, CGSize newSize)
{
    const NSUInteger m = autoresizingMask_;
    if (m == UIViewAutoresizingNone || !CGAffineTransformIsIdentity(transform_)) return;
    const CGRect f = frame();
    const AxisSpan x = resizeAxis({f.origin.x, f.size.width}, oldSize.width, newSize.width,
                                  m & UIViewAutoresizingFlexibleLeftMargin, m & UIViewAutoresizingFlexibleWidth,
                                  m & UIViewAutoresizingFlexibleRightMargin);
    const AxisSpan y = resizeAxis({f.origin.y, f.size.height}, oldSize.height, newSize.height,
                                  m & UIViewAutoresizingFlexibleTopMargin, m & UIViewAutoresizingFlexibleHeight,
                                  m & UIViewAutoresizingFlexibleBottomMargin);
    setFrame(CGRectMake(x.origin, y.origin, x.length, y.length));
}

void UIView::layoutIfNeeded()
{
    if (!needsLayout_) return;
    needsLayout_ = false;
    layoutSubviews();
}

void UIView::sizeToFit()
{
    const CGRect f = frame();
    const CGSize s = sizeThatFits(f.size);
    setFrame(CGRectMake(f.origin.x, f.origin.y, s.width, s.height));
}

UIWindow* UIView::window() const
{
    return window_;
}

// The controllers that hear of a view entering or leaving a window: the
// view's own controller when a window holds the view itself or a container
// (or a presentation) shows it, then, down its tree, the controllers that
// each one shows in turn. A controller whose view was only added to another
// view hears nothing, and neither do the controllers it holds.
static void collectShownControllers(UIView* v, const UIViewController* enclosing, std::vector<std::weak_ptr<UIViewController>>& out)
{
    if (auto* vc = v->viewController()) {
        if (vc->parentViewController() != enclosing) return;
        out.push_back(std::static_pointer_cast<UIViewController>(vc->shared_from_this()));
        enclosing = vc;
    }
    for (const auto& s : v->subviews()) collectShownControllers(s.get(), enclosing, out);
}

static void collectControllers(UIView* moved, bool heldByWindow, std::vector<std::weak_ptr<UIViewController>>& out)
{
    auto* vc = moved->viewController();
    if (!vc || !(heldByWindow || vc->parentViewController())) return;
    collectShownControllers(moved, vc->parentViewController(), out);
}

UIViewController::Controllers UIViewController::beginAppearanceTransitionInTree(UIView* root, bool appearing, bool animated,
                                                                              bool endsLater)
{
    Controllers vcs;
    if (root) collectControllers(root, true, vcs);
    for (auto& w : vcs)
        if (auto vc = w.lock()) {
            vc->beginAppearanceTransition(appearing, animated);
            vc->appearanceEndsLater_ = endsLater;
        }
    return vcs;
}

void UIViewController::endAppearanceTransitions(const Controllers& controllers)
{
    for (auto& w : controllers)
        if (auto vc = w.lock()) {
            vc->appearanceEndsLater_ = false;
            vc->endAppearanceTransition();
        }
}

static void announceWindow(UIView* v, UIWindow* w)
{
    v->willMoveToWindow(w);
    for (const auto& s : v->subviews()) announceWindow(s.get(), w);
}

void UIView::moveToWindow(UIWindow* newWindow)
{
    window_ = newWindow;
    for (const auto& s : subviews_) s->moveToWindow(newWindow);
    didMoveToWindow();
}

// The superview is the one the view leaves or joins.
template <class Change>
static void changeTree(UIView* moved, UIView* superview, UIWindow* from, UIWindow* to, Change&& change)
{
    if (from == to) {
        change();
        return;
    }
    std::vector<std::weak_ptr<UIViewController>> vcs;
    collectControllers(moved, dynamic_cast<UIWindow*>(superview) != nullptr, vcs);
    for (auto& w : vcs)
        if (auto vc = w.lock()) vc->beginAppearanceTransition(to != nullptr, false);
    announceWindow(moved, to);
    change();
    for (auto& w : vcs)
        if (auto vc = w.lock()) vc->endAppearanceTransition();
}

void UIView::attach(const std::shared_ptr<UIView>& view, NSInteger index)
{
    if (!view || view.get() == this) return;
    auto keep = view;
    auto clamp = [&](NSInteger i) { return std::clamp<NSInteger>(i, 0, static_cast<NSInteger>(subviews_.size())); };
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        const NSInteger old = it - subviews_.begin();
        subviews_.erase(it);
        subviews_.insert(subviews_.begin() + clamp(index > old ? index - 1 : index), view);
        view->setTreeNeedsDisplay();
        return;
    }
    view->willMoveToSuperview(this);
    view->setTreeNeedsDisplay();  // where it was, in its former window
    changeTree(view.get(), this, view->window_, window_, [&] {
        if (auto* old = view->superview_) {
            old->willRemoveSubview(view.get());
            old->subviews_.erase(std::find(old->subviews_.begin(), old->subviews_.end(), view));
        }
        subviews_.insert(subviews_.begin() + clamp(index), view);
        view->superview_ = this;
        if (view->window_ != window_) view->moveToWindow(window_);
    });
    view->setTreeNeedsDisplay();
    view->didMoveToSuperview();
    didAddSubview(view.get());
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) { attach(view, static_cast<NSInteger>(subviews_.size())); }
void UIView::insertSubview(const std::shared_ptr<UIView>& view, NSInteger index) { attach(view, index); }

void UIView::insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const UIView* sibling)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == sibling; });
    attach(view, it == subviews_.end() ? 0 : it - subviews_.begin());
}

void UIView::insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const UIView* sibling)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == sibling; });
    attach(view, it == subviews_.end() ? static_cast<NSInteger>(subviews_.size()) : it - subviews_.begin() + 1);
}

void UIView::removeFromSuperview()
{
    UIView* parent = superview_;
    if (!parent) return;
    auto keep = self();
    willMoveToSuperview(nullptr);
    setTreeNeedsDisplay();
    changeTree(this, parent, window_, nullptr, [&] {
        parent->willRemoveSubview(this);
        parent->subviews_.erase(std::find(parent->subviews_.begin(), parent->subviews_.end(), keep));
        superview_ = nullptr;
        if (window_) moveToWindow(nullptr);
    });
    didMoveToSuperview();
}

void UIView::bringSubviewToFront(const UIView* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
    keep->setTreeNeedsDisplay();
}

void UIView::sendSubviewToBack(const UIView* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), keep);
    keep->setTreeNeedsDisplay();
}

bool UIView::isDescendantOfView(const UIView* view) const
{
    for (const UIView* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

UIView* UIView::viewWithTag(NSInteger tag)
{
    if (tag_ == tag) return this;
    for (const auto& s : subviews_)
        if (auto* found = s->viewWithTag(tag)) return found;
    return nullptr;
}

// A point of this view's space in the superview's space and back. The bounds'
// origin is where the content is scrolled to.
CGPoint UIView::toSuperview(CGPoint p) const
{
    const CGPoint local{p.x - bounds_.origin.x - bounds_.size.width / 2, p.y - bounds_.origin.y - bounds_.size.height / 2};
    const CGPoint t = CGPointApplyAffineTransform(local, transform_);
    return {t.x + center_.x, t.y + center_.y};
}

CGPoint UIView::drawnInSuperview(CGPoint p) const
{
    const NXPresentation shown = presentation();
    const CGPoint local{p.x - bounds_.origin.x - shown.size.width / 2, p.y - bounds_.origin.y - shown.size.height / 2};
    const CGPoint t = CGPointApplyAffineTransform(local, shown.transform);
    return {t.x + shown.center.x, t.y + shown.center.y};
}

CGPoint UIView::fromSuperview(CGPoint p) const
{
    const CGPoint t = CGPointApplyAffineTransform({p.x - center_.x, p.y - center_.y}, CGAffineTransformInvert(transform_));
    return {t.x + bounds_.origin.x + bounds_.size.width / 2, t.y + bounds_.origin.y + bounds_.size.height / 2};
}

// Views share the space of their topmost ancestor; nullptr stands for it.
static CGPoint toRoot(const UIView* v, CGPoint p)
{
    for (; v && v->superview(); v = v->superview()) p = v->convertPoint(p, v->superview());
    return p;
}

CGPoint UIView::convertPoint(CGPoint p, const UIView* toView) const
{
    if (toView == superview_ && toView) return toSuperview(p);
    const CGPoint root = toRoot(this, p);
    return toView ? toView->convertPointFromView(root, nullptr) : root;
}

CGPoint UIView::convertPointFromView(CGPoint p, const UIView* fromView) const
{
    if (fromView && fromView != superview_) p = fromView->convertPoint(p, nullptr);
    else if (fromView) return fromSuperview(p);
    return superview_ ? fromSuperview(superview_->convertPointFromView(p, nullptr)) : p;
}

static CGRect boundingRect(const CGPoint (&ps)[4])
{
    CGFloat minX = ps[0].x, maxX = ps[0].x, minY = ps[0].y, maxY = ps[0].y;
    for (const auto& p : ps) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

CGRect UIView::convertRect(CGRect r, const UIView* toView) const
{
    const CGPoint ps[4] = {convertPoint(r.origin, toView), convertPoint({CGRectGetMaxX(r), r.origin.y}, toView),
                           convertPoint({r.origin.x, CGRectGetMaxY(r)}, toView),
                           convertPoint({CGRectGetMaxX(r), CGRectGetMaxY(r)}, toView)};
    return boundingRect(ps);
}

CGRect UIView::convertRectFromView(CGRect r, const UIView* fromView) const
{
    const CGPoint ps[4] = {convertPointFromView(r.origin, fromView),
                           convertPointFromView({CGRectGetMaxX(r), r.origin.y}, fromView),
                           convertPointFromView({r.origin.x, CGRectGetMaxY(r)}, fromView),
                           convertPointFromView({CGRectGetMaxX(r), CGRectGetMaxY(r)}, fromView)};
    return boundingRect(ps);
}

bool UIView::pointInside(CGPoint p, UIEvent*) const { return CGRectContainsPoint(bounds_, p); }

UIView* UIView::hitTest(CGPoint p, UIEvent* event)
{
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01 || !pointInside(p, event)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto keep = *it;
        if (auto* hit = keep->hitTest(keep->fromSuperview(p), event)) return hit;
    }
    return this;
}

UIResponder* UIView::nextResponder() const
{
    if (viewController_) return viewController_;
    return superview_;
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& g)
{
    if (!g) return;
    g->setView(this);
    gestureRecognizers_.push_back(g);
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* g)
{
    std::erase_if(gestureRecognizers_, [&](const auto& x) {
        if (x.get() != g) return false;
        x->setView(nullptr);
        return true;
    });
}

/*
 * Works out where standalone layers lie, which part of a view must be redrawn when they change,
 * and how they are drawn; it also tracks the animations of any layer. A parent owns its sublayers,
 * and each sublayer points back with a plain pointer that is cleared on removal and in the
 * parent's destructor. Changes climb those pointers to the nearest layer with a view and mark a
 * rectangle there. Animations are timed by a delayed call and end through stop, whether finished
 * or removed.
 */
#include "platform/uikit/CALayer.h"

// Layers that stand alone as sublayers of a view's layer: geometry, contents
// with gravity and scale, an affine transform, and their drawing; and the
// animations any layer runs.

#include <algorithm>

#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIKitClock.h"
#include "platform/uikit/UIView.h"

const NSString kCAGravityResize = "resize";
const NSString kCAGravityResizeAspect = "resizeAspect";
const NSString kCAGravityResizeAspectFill = "resizeAspectFill";
const NSString kCAGravityCenter = "center";

CALayer::~CALayer()
{
    // A sublayer may be held elsewhere and outlive this layer; its pointer back must not dangle.
    for (const auto& sub : sublayers_) sub->superlayer_ = nullptr;
}

CGRect CALayer::frame() const
{
    return CGRectMake(position.x - bounds.size.width / 2, position.y - bounds.size.height / 2, bounds.size.width,
                      bounds.size.height);
}

void CALayer::setFrame(CGRect frame)
{
    // Marked twice on purpose: first the place the layer leaves, then the place it takes. The
    // setters of the transforms do the same.
    setNeedsDisplay();
    bounds.size = frame.size;
    position = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
    setNeedsDisplay();
}

void CALayer::setTransform(const CATransform3D& t)
{
    if (t == transform_) return;
    setNeedsDisplay();
    transform_ = t;
    setNeedsDisplay();
}

void CALayer::setAffineTransform(const CGAffineTransform& t)
{
    if (t == affineTransform_) return;
    setNeedsDisplay();
    affineTransform_ = t;
    setNeedsDisplay();
}

void CALayer::setNeedsDisplay()
{
    if (owner) {
        // The clip, the border and the transform reach the subviews' drawing too.
        owner->setTreeNeedsDisplay();
        return;
    }
    // A layer of its own is drawn in its view's bounds coordinates, turned
    // about its position.
    const CALayer* in = superlayer_;
    while (in && !in->owner) in = in->superlayer_;
    if (!in) return;
    const CGRect f = frame();
    CGPoint corners[4] = {{f.origin.x, f.origin.y}, {CGRectGetMaxX(f), f.origin.y}, {f.origin.x, CGRectGetMaxY(f)}, {CGRectGetMaxX(f), CGRectGetMaxY(f)}};
    CGFloat minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        // The corners are turned about the position and the box around them is marked. A 40 by 20
        // layer at (100, 100) turned a quarter has corners at plus or minus 10 across and 20 down,
        // so the marked box is (90, 80, 20, 40).
        const CGPoint p = CGPointApplyAffineTransform({corners[i].x - position.x, corners[i].y - position.y}, affineTransform_);
        minX = i ? std::min(minX, p.x) : p.x, maxX = i ? std::max(maxX, p.x) : p.x;
        minY = i ? std::min(minY, p.y) : p.y, maxY = i ? std::max(maxY, p.y) : p.y;
    }
    in->owner->setNeedsDisplayInRect(CGRectMake(position.x + minX, position.y + minY, maxX - minX, maxY - minY));
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer)
{
    if (!layer || layer.get() == this) return;
    // A layer has one parent at most, so it leaves the old one first; adding it again to the same
    // parent moves it to the end, on top of the others.
    layer->removeFromSuperlayer();
    layer->superlayer_ = this;
    sublayers_.push_back(layer);
    layer->setNeedsDisplay();
}

void CALayer::removeFromSuperlayer()
{
    CALayer* parent = superlayer_;
    if (!parent) return;
    // Done while superlayer_ is still set, since the way up to the view goes through it.
    setNeedsDisplay();
    // The parent's vector may hold the last reference; without this one the layer could be
    // destroyed in the middle of its own method.
    auto keep = std::static_pointer_cast<CALayer>(shared_from_this());
    superlayer_ = nullptr;
    auto& siblings = parent->sublayers_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
}

void CALayer::renderSublayersInContext(CGContextRef context) const
{
    for (const auto& sub : sublayers_)
        if (!sub->hidden) sub->render(context);
}

namespace {

// Where the gravity puts contents of a size (in points) within the bounds.
CGRect placeContents(const NSString& gravity, CGSize size, CGRect bounds)
{
    if (gravity == kCAGravityResize || size.width <= 0 || size.height <= 0) return bounds;
    CGSize placed = size;
    if (gravity == kCAGravityResizeAspect || gravity == kCAGravityResizeAspectFill) {
        const CGFloat fx = bounds.size.width / size.width, fy = bounds.size.height / size.height;
        // The smaller factor fits the whole picture in, the larger one covers the bounds. A 100 by
        // 50 picture in 100 by 100 has factors 1 and 2: aspect gives 100 by 50 set 25 down, aspect
        // fill gives 200 by 100 overhanging 50 on each side.
        const CGFloat f = gravity == kCAGravityResizeAspect ? std::min(fx, fy) : std::max(fx, fy);
        placed = CGSizeMake(size.width * f, size.height * f);
    }
    return CGRectMake(CGRectGetMidX(bounds) - placed.width / 2, CGRectGetMidY(bounds) - placed.height / 2, placed.width,
                      placed.height);
}

}  // namespace

void CALayer::render(CGContextRef c) const
{
    CGContextSaveGState(c);
    CGContextTranslateCTM(c, position.x, position.y);
    CGContextConcatCTM(c, affineTransform_);
    // After this the middle of the bounds falls on the position. For bounds (0, 0, 40, 20) at
    // position (100, 50), the point (0, 0) lands on (80, 40), which is the origin frame() gives.
    CGContextTranslateCTM(c, -bounds.size.width / 2 - bounds.origin.x, -bounds.size.height / 2 - bounds.origin.y);
    if (masksToBounds) CGContextClipToRect(c, bounds);
    if (contents && contents->CGImage()) {
        const CGFloat scale = contentsScale > 0 ? contentsScale : 1;
        const CGSize size = CGSizeMake(static_cast<CGFloat>(CGImageGetWidth(contents->CGImage())) / scale,
                                       static_cast<CGFloat>(CGImageGetHeight(contents->CGImage())) / scale);
        contents->drawInRect(placeContents(contentsGravity, size, bounds));
    }
    renderSublayersInContext(c);
    CGContextRestoreGState(c);
}

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& anim, const NSString& key)
{
    if (!anim) return;
    if (!key.isNil()) removeAnimationForKey(key);
    animations_.emplace_back(key, anim);
    if (auto d = anim->delegate.lock()) d->animationDidStart(anim.get());
    // The timer holds the layer weakly, so a layer that goes before the time is up is simply not
    // reported. The layer itself must be owned by a shared pointer.
    std::weak_ptr<CALayer> self = std::static_pointer_cast<CALayer>(shared_from_this());
    nxuiAfterDelay(anim->duration, [self, anim] {
        if (auto layer = self.lock()) layer->stop(anim, true);
    });
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const NSString& key) const
{
    for (const auto& [k, a] : animations_)
        if (!key.isNil() && k == key) return a;
    return nullptr;
}

void CALayer::removeAnimationForKey(const NSString& key)
{
    if (auto a = animationForKey(key)) stop(a, false);
}

void CALayer::removeAllAnimations()
{
    // Walks a copy, because stop erases from animations_ and the delegate it calls may add or
    // remove more.
    auto all = animations_;
    for (const auto& entry : all) stop(entry.second, false);
}

// Reports the end once: an animation already removed is not reported again.
void CALayer::stop(const std::shared_ptr<CAAnimation>& anim, bool finished)
{
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](const auto& e) { return e.second == anim; });
    if (it == animations_.end()) return;
    // Erased before the delegate is told, so the delegate already finds it gone. One that finishes
    // with removedOnCompletion off stays attached.
    if (!finished || anim->removedOnCompletion) animations_.erase(it);
    if (auto d = anim->delegate.lock()) d->animationDidStop_finished(anim.get(), finished);
}

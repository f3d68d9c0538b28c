#pragma once
// A view's layer, or a layer of its own added as a sublayer: what it shows
// (corners, border, contents), its transform and its animations.

#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CoreGraphics.h"
#include "platform/uikit/NXShown.h"
#include "platform/uikit/UIGeometry.h"

class UIColor;
class UIImage;
class UIView;

// How a layer places its contents in its bounds.
extern const NSString kCAGravityResize;
extern const NSString kCAGravityResizeAspect;
extern const NSString kCAGravityResizeAspectFill;
extern const NSString kCAGravityCenter;

class CALayer : public NSObject {
public:
    // A layer of its own, to be added as a sublayer (see CALayer.cpp).
    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }
    ~CALayer() override;

    NXShown<CALayer, CGFloat> cornerRadius{this, 0};
    NXShown<CALayer, bool> masksToBounds{this, false};
    NXShown<CALayer, CGFloat> borderWidth{this, 0};
    NXShown<CALayer, std::shared_ptr<UIColor>> borderColor{this, nullptr};
    NXShown<CALayer, std::shared_ptr<UIImage>> contents{this, nullptr};
    // Turns the view's drawing about its centre, after the view's own
    // transform; hit testing and frames do not see it, as on the platform.
    const CATransform3D& transform() const { return transform_; }
    void setTransform(const CATransform3D& t);
    // Where the layer is drawn (its view with the view's subviews, or for a
    // layer of its own the view it is drawn in) drawn again at the next frame.
    void setNeedsDisplay();

    // Draws the layer's view and everything below it into the context, in
    // the view's bounds coordinates.
    void renderInContext(CGContextRef context) const;
    UIView* owner = nullptr;  // the view this layer belongs to

    // Layers that stand alone as sublayers: their own geometry (the anchor is
    // the middle), contents placed by the gravity at the contents scale, and
    // an affine transform about the middle. A view's own layer keeps the
    // view's geometry; these apply to standalone layers only.
    CGRect bounds;
    CGPoint position;
    CGRect frame() const;
    void setFrame(CGRect frame);
    NXShown<CALayer, NSString> contentsGravity{this, kCAGravityResize};
    NXShown<CALayer, CGFloat> contentsScale{this, 1};
    NXShown<CALayer, bool> hidden{this, false};
    CGAffineTransform affineTransform() const { return affineTransform_; }
    void setAffineTransform(const CGAffineTransform& t);
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void removeFromSuperlayer();
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
    CALayer* superlayer() const { return superlayer_; }
    // Draws the standalone sublayers in the owner's bounds coordinates (after
    // the view's own drawing, before its subviews).
    void renderSublayersInContext(CGContextRef context) const;

    // Runs the animation on the clock; a running animation under the same key is
    // replaced (stopped unfinished). A nil key gives an anonymous entry.
    void addAnimation(const std::shared_ptr<CAAnimation>& anim, const NSString& key);
    std::shared_ptr<CAAnimation> animationForKey(const NSString& key) const;
    void removeAnimationForKey(const NSString& key);
    void removeAllAnimations();
    // The animations still attached, in the order added.
    std::vector<std::pair<NSString, std::shared_ptr<CAAnimation>>> animations() const { return animations_; }

private:
    void stop(const std::shared_ptr<CAAnimation>& anim, bool finished);
    void render(CGContextRef context) const;
    std::vector<std::pair<NSString, std::shared_ptr<CAAnimation>>> animations_;
    CATransform3D transform_ = CATransform3DIdentity;
    CGAffineTransform affineTransform_;
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    CALayer* superlayer_ = nullptr;
};

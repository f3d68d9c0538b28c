/*
 * Plain data describing animations: these classes hold settings and run nothing themselves. A
 * layer takes one, reads its duration and removedOnCompletion, and reports start and stop to its
 * delegate. The subclasses add what changes: a key path with end values, a key path with a series
 * of values, or a transition's type.
 */
#pragma once
// Layer animations: the base with its timing and delegate, and the basic,
// keyframe and transition animations.

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/UIGeometry.h"

class UIColor;

using CAValue = std::variant<double, CGPoint, CGRect, CATransform3D, std::shared_ptr<UIColor>>;

class CAAnimation;
// Both calls have empty bodies, so a delegate overrides just the ones it needs.
class CAAnimationDelegate {
public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStart(CAAnimation* anim) {}
    virtual void animationDidStop_finished(CAAnimation* anim, bool finished) {}
};

extern const NSString kCAFillModeForwards;
extern const NSString kCAFillModeBoth;
extern const NSString kCATransitionFade;
extern const NSString kCATransitionPush;
extern const NSString kCATransitionMoveIn;
extern const NSString kCATransitionFromLeft;
extern const NSString kCATransitionFromRight;
extern const NSString kCATransitionFromTop;
extern const NSString kCATransitionFromBottom;

class CAAnimation : public NSObject {
public:
    // In seconds; a layer counts it from the moment the animation is added.
    NSTimeInterval duration = 0.25;
    bool removedOnCompletion = true;
    NSString fillMode;
    std::shared_ptr<CAMediaTimingFunction> timingFunction;
    // Weak, so an animation still attached to a layer does not keep its delegate alive; once the
    // delegate has gone, the reports are skipped.
    std::weak_ptr<CAAnimationDelegate> delegate;
    // Values the owner attaches to find its animation again (key-value coding
    // on an animation); nil when unset.
    void setValue(const id& value, const NSString& key) { values_[key] = value; }
    id valueForKey(const NSString& key) const
    {
        // Looked up with find, as operator[] would add an entry and could not be used in a const
        // method.
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : it->second;
    }

private:
    std::map<NSString, id> values_;
};

class CABasicAnimation : public CAAnimation {
public:
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(const NSString& keyPath)
    {
        auto a = std::make_shared<CABasicAnimation>();
        a->keyPath = keyPath;
        return a;
    }
    NSString keyPath;
    // Optional, so that an end left unset can be told from one set to zero.
    std::optional<CAValue> fromValue, toValue;
};

class CAKeyframeAnimation : public CAAnimation {
public:
    static std::shared_ptr<CAKeyframeAnimation> animationWithKeyPath(const NSString& keyPath)
    {
        auto a = std::make_shared<CAKeyframeAnimation>();
        a->keyPath = keyPath;
        return a;
    }
    NSString keyPath;
    std::vector<CAValue> values;
    // Where each value is reached, as fractions of the duration (empty: even
    // spacing).
    std::vector<double> keyTimes;
};

class CATransition : public CAAnimation {
public:
    static std::shared_ptr<CATransition> animation() { return std::make_shared<CATransition>(); }
    NSString type = kCATransitionFade;
    NSString subtype;
};

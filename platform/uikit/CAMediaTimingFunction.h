/*
 * A timing function here is just its name; it computes no curve, and whoever reads the animation
 * gives the name its meaning.
 */
#pragma once
// How an animation's pace changes over its duration.

#include <memory>

#include "platform/foundation/NSString.h"

extern const NSString kCAMediaTimingFunctionEaseIn;
extern const NSString kCAMediaTimingFunctionEaseOut;
extern const NSString kCAMediaTimingFunctionEaseInEaseOut;
extern const NSString kCAMediaTimingFunctionLinear;

class CAMediaTimingFunction : public NSObject {
public:
    static std::shared_ptr<CAMediaTimingFunction> functionWithName(const NSString& name)
    {
        auto f = std::make_shared<CAMediaTimingFunction>();
        f->name = name;
        return f;
    }
    NSString name;
};

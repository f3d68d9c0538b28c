#pragma once
// What of a view a view animation moves, as it is drawn: the view's values
// at rest, or where an animation has them on their way (the phone's
// presentation layer). The bounds' origin, where a view's content is
// scrolled to, is no part of it: it changes at once.

#include "platform/uikit/UIGeometry.h"

struct NXPresentation {
    CGPoint center{};
    CGSize size{};
    CGAffineTransform transform = CGAffineTransformIdentity;
    CGFloat alpha = 1;

    bool operator==(const NXPresentation&) const = default;
    // The box around the view's bounds turned by its transform about its centre.
    CGRect frame() const;
    // Each value the share of the way from `from` to `to`.
    static NXPresentation between(const NXPresentation& from, const NXPresentation& to, double share);
};

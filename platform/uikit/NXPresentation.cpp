#include "platform/uikit/NXPresentation.h"

#include <algorithm>

CGRect NXPresentation::frame() const
{
    const CGSize s = size;
    if (CGAffineTransformIsIdentity(transform)) return CGRectMake(center.x - s.width / 2, center.y - s.height / 2, s.width, s.height);
    const CGPoint corners[] = {{-s.width / 2, -s.height / 2}, {s.width / 2, -s.height / 2},
                               {-s.width / 2, s.height / 2}, {s.width / 2, s.height / 2}};
    CGFloat minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const CGPoint p = CGPointApplyAffineTransform(corners[i], transform);
        minX = i ? std::min(minX, p.x) : p.x;
        maxX = i ? std::max(maxX, p.x) : p.x;
        minY = i ? std::min(minY, p.y) : p.y;
        maxY = i ? std::max(maxY, p.y) : p.y;
    }
    return CGRectMake(center.x + minX, center.y + minY, maxX - minX, maxY - minY);
}

NXPresentation NXPresentation::between(const NXPresentation& from, const NXPresentation& to, double share)
{
    const auto s = static_cast<CGFloat>(share);
    const auto mix = [s](CGFloat a, CGFloat b) { return a + (b - a) * s; };
    const CGAffineTransform &f = from.transform, &t = to.transform;
    return {CGPointMake(mix(from.center.x, to.center.x), mix(from.center.y, to.center.y)),
            CGSizeMake(mix(from.size.width, to.size.width), mix(from.size.height, to.size.height)),
            {mix(f.a, t.a), mix(f.b, t.b), mix(f.c, t.c), mix(f.d, t.d), mix(f.tx, t.tx), mix(f.ty, t.ty)},
            mix(from.alpha, to.alpha)};
}

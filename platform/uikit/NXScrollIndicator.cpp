#include "platform/uikit/NXScrollIndicator.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/CoreGraphics.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/detail/NXPicture.h"

std::shared_ptr<NXScrollIndicator> NXScrollIndicator::indicatorAlong(Axis axis)
{
    auto bar = UIView::initWithFrame<NXScrollIndicator>(CGRectZero);
    bar->axis_ = axis;
    bar->setUserInteractionEnabled(false);  // a finger on it reaches the content
    return bar;
}

namespace {

// Where the bar lies along one way: its start and length, for the part shown
// (from `offset`, `shown` long) of content `content` long, within a track
// `track` long starting at `trackStart`.
std::pair<CGFloat, CGFloat> along(CGFloat offset, CGFloat shown, CGFloat content, CGFloat trackStart, CGFloat track)
{
    const CGFloat end = std::max(content - shown, CGFloat{0});
    const CGFloat pulled = std::max(-offset, CGFloat{0}) + std::max(offset - end, CGFloat{0});
    CGFloat length = content > 0 ? track * std::min(shown / content, CGFloat{1}) : track;
    length = std::max(std::max(length, NXScrollIndicator::kShortest) - pulled, NXScrollIndicator::kThickness);
    const CGFloat share = end > 0 ? std::clamp(offset / end, CGFloat{0}, CGFloat{1}) : 0;
    // On whole points, as the content's own views lie, so that a frame drawn
    // from marks draws it as a whole drawing does.
    return {std::round(trackStart + (track - length) * share), std::round(length)};
}

}  // namespace

void NXScrollIndicator::placeIn(const UIScrollView& sv)
{
    const CGRect b = sv.bounds();
    const UIEdgeInsets in = sv.scrollIndicatorInsets;
    const CGSize content = sv.contentSize();
    if (axis_ == Vertical) {
        const CGFloat track = b.size.height - in.top - in.bottom - 2 * kMargin;
        const auto [start, length] = along(b.origin.y, b.size.height, content.height, b.origin.y + in.top + kMargin, track);
        moveTo(CGRectMake(CGRectGetMaxX(b) - in.right - kMargin - kThickness, start, kThickness, length));
    } else {
        const CGFloat track = b.size.width - in.left - in.right - 2 * kMargin - kThickness;
        const auto [start, length] = along(b.origin.x, b.size.width, content.width, b.origin.x + in.left + kMargin, track);
        moveTo(CGRectMake(start, CGRectGetMaxY(b) - in.bottom - kMargin - kThickness, length, kThickness));
    }
}

// Along its length the bar is the same everywhere but its round ends, a
// thickness long, and it lies on whole points: moved along itself, only
// where its ends were and are changes. As it follows content that scrolls,
// the frame draws those two patches again, not the whole bar.
void NXScrollIndicator::moveTo(CGRect to)
{
    const CGRect from = frame();
    const bool vertical = axis_ == Vertical;
    const auto start = [&](CGRect r) { return vertical ? r.origin.y : r.origin.x; };
    const auto end = [&](CGRect r) { return vertical ? CGRectGetMaxY(r) : CGRectGetMaxX(r); };
    const auto across = [&](CGRect r) { return vertical ? std::pair{r.origin.x, r.size.width} : std::pair{r.origin.y, r.size.height}; };
    if (!superview() || across(from) != across(to) || end(from) <= start(to) || end(to) <= start(from)) {
        setFrame(to);
        return;
    }
    setFrameMarkingNothing(to);
    // The patches, from the bar's first point along its way to past its last.
    const CGFloat headFrom = std::min(start(from), start(to)), headTo = std::max(start(from), start(to)) + kThickness;
    const CGFloat tailFrom = std::min(end(from), end(to)) - kThickness, tailTo = std::max(end(from), end(to));
    for (const auto& [a, b] : {std::pair{headFrom, headTo}, std::pair{tailFrom, tailTo}}) {
        if (b <= a) continue;
        // In the bar's own coordinates, which start at its frame's origin.
        const CGFloat s = a - start(to), l = b - a;
        setNeedsDisplayInRect(vertical ? CGRectMake(0, s, kThickness, l) : CGRectMake(s, 0, l, kThickness));
    }
}

namespace {

// Black at half strength with round ends inside a light edge, as the
// platform's default style is, so that it shows over dark content and light.
void drawBar(CGContextRef c, CGRect bounds)
{
    const CGRect bar = CGRectInset(bounds, 0.5, 0.5);
    CGContextSetRGBFillColor(c, 0, 0, 0, 0.5);
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 0.5);
    CGContextSetLineWidth(c, 1);
    NXContextAddRoundedRect(c, bar, bar.size.width / 2, bar.size.width / 2);
    CGContextDrawPath(c, kCGPathFillStroke);
}

}  // namespace

// Painted from a picture of the bar made once for its size, as the device's
// compositor lays the indicator's layer: a drag's frames move it over the
// content without filling and stroking its round ends again each time.
void NXScrollIndicator::drawRect(CGRect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    const CGRect b = bounds();
    const auto at = NXWholePixelPlacement(c, b);
    if (!at) {
        drawBar(c, b);
        return;
    }
    if (!picture_ || !picture_->fits(*at))
        picture_ = std::make_shared<const NXPicture>(at->width, at->height, at->scale,
                                               [size = b.size](CGContextRef p) { drawBar(p, CGRect{CGPointZero, size}); });
    picture_->paint(c, *at, 1);
}

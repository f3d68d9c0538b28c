/*
 * Holds the segment titles and turns a finger's lift inside the control into a selection, dividing
 * its x by the equal segment width.
 */
#include "platform/uikit/UISegmentedControl.h"

#include <algorithm>

std::shared_ptr<UISegmentedControl> UISegmentedControl::initWithItems(const std::vector<NSString>& titles)
{
    auto s = UIView::initWithFrame<UISegmentedControl>(CGRectMake(0, 0, 0, 44));
    s->titles_ = titles;
    return s;
}

void UISegmentedControl::setTitle(const NSString& title, NSUInteger segment)
{
    if (segment >= titles_.size()) return;
    titles_[segment] = title;
    setNeedsDisplay();
}

void UISegmentedControl::insertSegmentWithTitle(const NSString& title, NSUInteger segment, bool)
{
    // An index past the end appends: 9 with three titles inserts at 3.
    titles_.insert(titles_.begin() + std::min<NSUInteger>(segment, titles_.size()), title);
    setNeedsDisplay();
}

void UISegmentedControl::touchesEnded(const NSSetOfTouches& t, UIEvent* e)
{
    setHighlighted(false);
    if (t.empty() || titles_.empty() || !touchInside(t)) return UIControl::touchesEnded(t, e);
    const CGFloat x = t.front()->locationInView(this).x;
    const CGFloat w = bounds().size.width / static_cast<CGFloat>(titles_.size());
    // At width 300 with three segments, x 250 gives 2, and x 300 gives 3, clamped to 2.
    const auto index = std::clamp<NSInteger>(w > 0 ? static_cast<NSInteger>(x / w) : 0, 0, static_cast<NSInteger>(titles_.size()) - 1);
    setSelectedSegmentIndex(index);
    // Sent even when the touched segment was already selected.
    sendActionsForControlEvents(UIControlEventValueChanged);
    UIControl::touchesEnded(t, e);
    // Cleared only after the event is sent, so its handlers can read the index.
    if (momentary) setSelectedSegmentIndex(UISegmentedControlNoSegment);
}

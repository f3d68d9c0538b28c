/*
 * Keeps a page count and a current page within it, and turns a tap into a step of one page.
 */
#include "platform/uikit/UIPageControl.h"

#include <algorithm>

void UIPageControl::setNumberOfPages(NSInteger n)
{
    pages_ = std::max<NSInteger>(n, 0);
    // Runs after the new count is stored: going from 5 pages to 3 moves page 4 to 2. The inner max
    // keeps the upper bound at 0 when there are no pages.
    current_ = std::clamp<NSInteger>(current_, 0, std::max<NSInteger>(pages_ - 1, 0));
    if (hidesForSinglePage) setHidden(pages_ <= 1);
    setNeedsDisplay();
}

void UIPageControl::setCurrentPage(NSInteger p)
{
    current_ = std::clamp<NSInteger>(p, 0, std::max<NSInteger>(pages_ - 1, 0));
    setNeedsDisplay();
}

CGFloat UIPageControl::dotCentreX(NSInteger page) const
{
    constexpr CGFloat kPitch = 16;
    // With 5 pages and a middle of 160, page 0 lies at 128 and page 4 at 192.
    return CGRectGetMidX(bounds()) + kPitch * (static_cast<CGFloat>(page) - static_cast<CGFloat>(pages_ - 1) / 2);
}

void UIPageControl::touchesEnded(const NSSetOfTouches& t, UIEvent* e)
{
    if (!t.empty() && touchInside(t) && pages_ > 1) {
        const CGFloat x = t.front()->locationInView(this).x, dot = dotCentreX(current_);
        const NSInteger turned = std::clamp<NSInteger>(current_ + (x < dot ? -1 : x > dot ? 1 : 0), 0, pages_ - 1);
        if (turned != current_) {
            setCurrentPage(turned);
            sendActionsForControlEvents(UIControlEventValueChanged);
        }
    }
    UIControl::touchesEnded(t, e);
}

#include "platform/uikit/UIPageControl.h"

#include <algorithm>

void UIPageControl::setNumberOfPages(NSInteger n)
{
    pages_ = std::max<NSInteger>(n, 0);
    current_ = std::clamp<NSInteger>(current_, 0, std::max<NSInteger>(pages_ - 1, 0));
    if (hidesForSinglePage) setHidden(pages_ <= 1);
    setNeedsDisplay();
}

void UIPageControl::setCurrentPage(NSInteger p)
{
    current_ = std::clamp<NSInteger>(p, 0, std::max<NSInteger>(pages_ - 1, 0));
    setNeedsDisplay();
}

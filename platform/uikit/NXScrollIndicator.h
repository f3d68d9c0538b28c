#pragma once
// A scroll view's indicator: a dark bar along the edge the content scrolls
// by, as long against the scroll view as the part shown is against the
// content, lying where that part lies; shortened past an edge by as much as
// the content is pulled. The scroll view shows it while dragged or gliding
// and fades it after (showsVerticalScrollIndicator,
// showsHorizontalScrollIndicator).

#include <memory>

#include "platform/uikit/UIView.h"

class NXPicture;
class UIScrollView;

class NXScrollIndicator : public UIView {
public:
    enum Axis { Vertical, Horizontal };
    static std::shared_ptr<NXScrollIndicator> indicatorAlong(Axis axis);
    Axis axis() const { return axis_; }
    // Placed for the scroll view's offset, content size and indicator insets.
    void placeIn(const UIScrollView& sv);
    void drawRect(CGRect rect) override;

    // The bar's thickness and its shortest length, and its room from the
    // scroll view's edge (points), as the device draws it.
    static constexpr CGFloat kThickness = 7;
    static constexpr CGFloat kShortest = 14;
    static constexpr CGFloat kMargin = 1;

private:
    // To another frame, marking only what changed.
    void moveTo(CGRect to);
    Axis axis_ = Vertical;
    // The bar as drawn at its present size.
    std::shared_ptr<const NXPicture> picture_;
};

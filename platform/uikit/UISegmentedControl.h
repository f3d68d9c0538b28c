#pragma once
// A row of segments of which one is chosen.

#include <memory>
#include <vector>

#include "platform/uikit/NXShown.h"
#include "platform/uikit/UIControl.h"

class UIColor;

enum UISegmentedControlStyle : NSInteger {
    UISegmentedControlStylePlain = 0,
    UISegmentedControlStyleBordered = 1,
    UISegmentedControlStyleBar = 2,
    UISegmentedControlStyleBezeled = 3,
};
inline constexpr NSInteger UISegmentedControlNoSegment = -1;

class UISegmentedControl : public UIControl {
public:
    static std::shared_ptr<UISegmentedControl> initWithItems(const std::vector<NSString>& titles);
    NSUInteger numberOfSegments() const { return titles_.size(); }
    NSString titleForSegmentAtIndex(NSUInteger i) const { return i < titles_.size() ? titles_[i] : NSString(); }
    void setTitle(const NSString& title, NSUInteger segment);
    void insertSegmentWithTitle(const NSString& title, NSUInteger segment, bool animated);
    void removeAllSegments()
    {
        titles_.clear();
        selected_ = UISegmentedControlNoSegment;
        setNeedsDisplay();
    }
    NSInteger selectedSegmentIndex() const { return selected_; }
    // Setting the index in code sends no event.
    void setSelectedSegmentIndex(NSInteger i)
    {
        if (i == selected_) return;
        selected_ = i;
        setNeedsDisplay();
    }
    // A touch on a segment selects it and sends value-changed (momentary
    // controls do not keep the selection).
    void touchesEnded(const NSSetOfTouches& t, UIEvent* e) override;
    NXShown<UISegmentedControl, UISegmentedControlStyle> segmentedControlStyle{this, UISegmentedControlStylePlain};
    bool momentary = false;
    NXShown<UISegmentedControl, std::shared_ptr<UIColor>> tintColor{this, nullptr};
    // A rounded outline split into equal segments with their titles centred; the selected
    // one filled with the tint colour (blue without one). Bar style: all tinted, selected darker.
    void drawRect(CGRect rect) override;

private:
    std::vector<NSString> titles_;
    NSInteger selected_ = UISegmentedControlNoSegment;
};

#pragma once
// What a person left in the controls of a view tree a memory warning
// releases: how far each scroll view (and table) was scrolled, the table's
// selected row, the rows a picker's wheels rest on and the chosen segment.
// Each is kept by the view's place in the tree (the subview indexes down to
// it) and given back to the view at the same place, of the same class, in
// the tree built again.

#include <optional>
#include <typeinfo>
#include <vector>

#include "platform/uikit/CoreGraphics.h"
#include "platform/uikit/NSIndexPath.h"

class UIView;

class NXKeptControls {
public:
    // Reads the controls of the tree; a view another controller owns is
    // that controller's to keep, and is passed over with what it holds.
    static NXKeptControls keep(const UIView& root);
    // Sets each kept value again on the view at its place, when the view
    // there is of the kind that was read.
    void giveBack(UIView& root) const;

private:
    struct Kept {
        std::vector<size_t> place;
        const std::type_info* kind = nullptr;
        std::optional<CGPoint> offset;
        std::optional<NSIndexPath> selectedRow;
        std::vector<NSInteger> wheelRows;
        std::optional<NSInteger> segment;
    };
    static void read(const UIView& view, std::vector<size_t>& place, const UIView& root, std::vector<Kept>& into);
    std::vector<Kept> kept_;
};

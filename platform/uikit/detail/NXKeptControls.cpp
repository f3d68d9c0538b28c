#include "platform/uikit/detail/NXKeptControls.h"

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

namespace {

// Rows, wheels and controls build their own insides: what they show is
// read from the view itself, never from the parts it made.
bool keepsItsOwnInsides(const UIView& view)
{
    return dynamic_cast<const UITableView*>(&view) || dynamic_cast<const UIPickerView*>(&view) ||
           dynamic_cast<const UIControl*>(&view);
}

}  // namespace

NXKeptControls NXKeptControls::keep(const UIView& root)
{
    NXKeptControls kept;
    std::vector<size_t> place;
    read(root, place, root, kept.kept_);
    return kept;
}

void NXKeptControls::read(const UIView& view, std::vector<size_t>& place, const UIView& root, std::vector<Kept>& into)
{
    if (&view != &root && view.viewController()) return;
    Kept k;
    if (const auto* scroll = dynamic_cast<const UIScrollView*>(&view)) k.offset = scroll->contentOffset();
    if (const auto* table = dynamic_cast<const UITableView*>(&view)) k.selectedRow = table->indexPathForSelectedRow();
    if (const auto* picker = dynamic_cast<const UIPickerView*>(&view))
        for (NSInteger c = 0; c < picker->numberOfComponents(); ++c) k.wheelRows.push_back(picker->selectedRowInComponent(c));
    if (const auto* segmented = dynamic_cast<const UISegmentedControl*>(&view)) k.segment = segmented->selectedSegmentIndex();
    if (k.offset || !k.wheelRows.empty() || k.segment) {
        k.place = place;
        k.kind = &typeid(view);
        into.push_back(std::move(k));
    }
    if (keepsItsOwnInsides(view)) return;
    const auto& subviews = view.subviews();
    for (size_t i = 0; i < subviews.size(); ++i) {
        place.push_back(i);
        read(*subviews[i], place, root, into);
        place.pop_back();
    }
}

void NXKeptControls::giveBack(UIView& root) const
{
    for (const Kept& k : kept_) {
        UIView* view = &root;
        for (size_t i : k.place) view = view && i < view->subviews().size() ? view->subviews()[i].get() : nullptr;
        if (!view || typeid(*view) != *k.kind) continue;
        if (auto* scroll = dynamic_cast<UIScrollView*>(view); scroll && k.offset) scroll->setContentOffset(*k.offset);
        if (auto* table = dynamic_cast<UITableView*>(view); table && k.selectedRow)
            table->selectRowAtIndexPath(k.selectedRow, false, UITableViewScrollPositionNone);
        if (auto* picker = dynamic_cast<UIPickerView*>(view))
            for (size_t c = 0; c < k.wheelRows.size(); ++c)
                picker->selectRow(k.wheelRows[c], static_cast<NSInteger>(c), false);
        if (auto* segmented = dynamic_cast<UISegmentedControl*>(view); segmented && k.segment)
            segmented->setSelectedSegmentIndex(*k.segment);
    }
}

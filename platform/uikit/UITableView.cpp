/*
 * Lays out a scrolling list from its data source and turns touches on it into selection and
 * deletion. The measured heights are cached in sections_, which answers for geometry, hit tests
 * and scrolling until the next reload or checked update. Header and footer views have to be
 * gathered before measuring, as their presence decides default heights. Layout then keeps cells
 * for the rows in view and passes those that leave through a reuse pool. Selection, editing and
 * the open Delete button are state of the table, put on a cell when its row comes into view.
 */
#include "platform/uikit/UITableView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSException.h"
#include "platform/uikit/UITableViewParts.h"

// ---- Table ---------------------------------------------------------------------

std::shared_ptr<UITableView> UITableView::initWithFrame(CGRect frame, UITableViewStyle style)
{
    auto tv = UIView::initWithFrame<UITableView>(frame);
    tv->style_ = style;
    // A table stretches under a vertical drag and springs back however few
    // its rows, as the phone's tables do (while it bounces).
    tv->alwaysBounceVertical = true;
    return tv;
}

// The scroll view is given the same object, so one delegate serves for both.
void UITableView::setDelegate(const std::shared_ptr<UITableViewDelegate>& d)
{
    delegate_ = d;
    UIScrollView::setDelegate(d);
}

// Null takes the header away. The old view has to leave its superview before the pointer is
// overwritten, or it would stay on screen with nothing here referring to it.
void UITableView::setTableHeaderView(std::shared_ptr<UIView> v)
{
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(v);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    layoutCells();
}

// Works as the header setter does; layoutCells puts the view under the last section and adds its
// height to the content.
void UITableView::setTableFooterView(std::shared_ptr<UIView> v)
{
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(v);
    if (tableFooterView_) addSubview(tableFooterView_);
    layoutCells();
}

// Runs y from top to bottom through the table header and each section's header, rows and footer.
// It only returns the result; reloadData and checkUpdates store it in sections_.
std::vector<UITableView::Section> UITableView::measure() const
{
    std::vector<Section> sections;
    auto ds = dataSource();
    if (!ds) return sections;
    auto d = delegate();
    auto* self = const_cast<UITableView*>(this);
    // No answer means one section, and a negative count is taken as none.
    const NSInteger n = std::max<NSInteger>(ds->numberOfSectionsInTableView(self).value_or(1), 0);
    CGFloat y = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
    for (NSInteger s = 0; s < n; ++s) {
        Section sec;
        sec.top = y;
        const auto header = headers_.find(s);
        std::optional<CGFloat> h = d ? d->tableView_heightForHeaderInSection(self, s) : std::nullopt;
        // The delegate's height wins. Without one, sectionHeaderHeight applies where the section
        // has a header view, and 0 elsewhere.
        sec.header = h.value_or(header != headers_.end() ? sectionHeaderHeight : 0);
        y += sec.header;
        const NSInteger rows = std::max<NSInteger>(ds->tableView_numberOfRowsInSection(self, s), 0);
        rowsLaidOut_ += static_cast<NSUInteger>(rows);
        for (NSInteger r = 0; r < rows; ++r) {
            const CGFloat rh = (d ? d->tableView_heightForRowAtIndexPath(self, {s, r}) : std::nullopt).value_or(rowHeight);
            // rowTops counts from the first row's top and holds one entry more than there are
            // rows: heights 44, 44 and 60 give 0, 44, 88, 148. A new Section must already hold its
            // first entry, since back() is read before anything is pushed.
            sec.rowTops.push_back(sec.rowTops.back() + rh);
            y += rh;
        }
        std::optional<CGFloat> f = d ? d->tableView_heightForFooterInSection(self, s) : std::nullopt;
        sec.footer = f.value_or(footers_.count(s) ? sectionFooterHeight : 0);
        y += sec.footer;
        sections.push_back(std::move(sec));
    }
    return sections;
}

// Answers from the measured sections, not from the data source, so it gives the old count until
// the next measuring. beginUpdates relies on that. A section out of range has 0 rows.
NSInteger UITableView::numberOfRowsInSection(NSInteger section) const
{
    return section >= 0 && section < numberOfSections() ? sections_[section].rowCount() : 0;
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath ip) const
{
    if (ip.section < 0 || ip.section >= numberOfSections() || ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section))
        return CGRectZero;
    const Section& s = sections_[ip.section];
    const CGFloat top = s.rowTops[ip.row];
    // The height is the distance to the next top, which the extra entry provides for the last row
    // too. With the section at 100, a header of 20 and tops 0, 44, 88, row 1 lies at y 164 and is
    // 44 high.
    return CGRectMake(0, s.top + s.header + top, bounds().size.width, s.rowTops[ip.row + 1] - top);
}

// A footer's title: centred grey text under the section.
static std::shared_ptr<UIView> footerLabel(const NSString& title)
{
    // Without a title there is no label, so reloadData stores no footer and the section gets no
    // default footer height.
    if (title.isNil()) return nullptr;
    auto label = UILabel::initWithFrame(CGRectZero);
    label->setText(title);
    label->font = UIFont::systemFontOfSize(15);
    label->textColor = UIColor::colorWithRed(0.30, 0.34, 0.42, 1);
    label->textAlignment = UITextAlignmentCenter;
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

// The selection is kept by index path if that row still exists; an open Delete button is always
// put away.
void UITableView::reloadData()
{
    // Holds the table through the calls below, in case the data source or delegate lets go of it.
    auto keep = self();
    // The iterator steps on before recycle erases the entry it stood at.
    for (auto it = visible_.begin(); it != visible_.end();) recycle((it++)->first);
    for (auto& [s, v] : headers_) v->removeFromSuperview();
    for (auto& [s, v] : footers_) v->removeFromSuperview();
    headers_.clear();
    footers_.clear();
    auto ds = dataSource();
    auto d = delegate();
    const NSInteger n = ds ? std::max<NSInteger>(ds->numberOfSectionsInTableView(this).value_or(1), 0) : 0;
    for (NSInteger s = 0; s < n; ++s) {
        std::shared_ptr<UIView> header = d ? d->tableView_viewForHeaderInSection(this, s) : nullptr;
        // The delegate's view comes before the data source's title. ds needs no check here, as the
        // loop does not run without one.
        if (!header) {
            const NSString title = ds->tableView_titleForHeaderInSection(this, s);
            if (!title.isNil()) header = UITableViewHeaderLabel::make(title, style_);
        }
        if (header) headers_[s] = header;
        std::shared_ptr<UIView> footer = d ? d->tableView_viewForFooterInSection(this, s) : nullptr;
        if (!footer) footer = footerLabel(ds->tableView_titleForFooterInSection(this, s));
        if (footer) footers_[s] = footer;
    }
    needsReload_ = false;
    sections_ = measure();
    // A section that is gone counts as 0 rows, so a selection in it is dropped too.
    if (selected_ && selected_->row >= numberOfRowsInSection(selected_->section)) selected_.reset();
    confirming_.reset();
    layoutCells();
}

void UITableView::layoutSubviews()
{
    // reloadData ends in layoutCells, so a pending reload covers the layout as well.
    if (needsReload_)
        reloadData();
    else
        layoutCells();
}

void UITableView::recycle(const NSIndexPath& ip)
{
    auto it = visible_.find(ip);
    if (it == visible_.end()) return;
    // This copy keeps the cell alive once its entry is gone. ip may refer to the key inside that
    // entry, so it must not be read after the erase.
    auto cell = it->second;
    visible_.erase(it);
    if (cell->superview() == this) cell->removeFromSuperview();
    // The pool keeps about a screen's worth of cells, whatever their
    // identifiers, so cells made afresh for every row (or under an
    // identifier of their row's own) do not pile up however far the list
    // scrolls.
    if (cell->reuseIdentifier().isNil() || pooled_ >= mostVisible_) return;
    reusable_[cell->reuseIdentifier()].push_back(cell);
    ++pooled_;
}

// Fits the content size, places headers and asks for the cells of the rows in view.
void UITableView::layoutCells()
{
    const CGFloat width = bounds().size.width;
    CGFloat y = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
    if (tableHeaderView_) tableHeaderView_->setFrame(CGRectMake(0, 0, width, y));
    for (const auto& s : sections_) y += s.header + s.rowsHeight() + s.footer;
    if (tableFooterView_) {
        const CGFloat h = tableFooterView_->frame().size.height;
        tableFooterView_->setFrame(CGRectMake(0, y, width, h));
        y += h;
    }
    setContentSize(CGSizeMake(width, y));
    auto ds = dataSource();
    // Without a data source the content size and the table's own header and footer are still set,
    // but no rows are placed.
    if (!ds) return;
    auto keep = self();
    const CGRect view = bounds();
    for (auto& [s, header] : headers_) {
        if (s >= numberOfSections()) continue;
        header->setFrame(CGRectMake(0, sections_[s].top, width, sections_[s].header));
        if (!header->superview()) addSubview(header);
    }
    for (auto& [s, footer] : footers_) {
        if (s >= numberOfSections()) continue;
        const Section& sec = sections_[s];
        footer->setFrame(CGRectMake(0, sec.top + sec.header + sec.rowsHeight(), width, sec.footer));
        if (!footer->superview()) addSubview(footer);
    }
    // The rows are collected first because recycle erases from visible_. They go before new cells
    // are asked for, so the data source can dequeue the cells that have just left the view.
    std::vector<NSIndexPath> gone;
    for (const auto& [ip, cell] : visible_)
        if (!CGRectIntersectsRect(rectForRowAtIndexPath(ip), view)) gone.push_back(ip);
    for (const auto& ip : gone) recycle(ip);
    for (NSInteger s = 0; s < numberOfSections(); ++s) {
        const auto [first, end] = rowsAcross(s, CGRectGetMinY(view), CGRectGetMaxY(view));
        for (NSInteger r = first; r < end; ++r) {
            ++rowsLaidOut_;
            const NSIndexPath ip{s, r};
            const CGRect rect = rectForRowAtIndexPath(ip);
            // A row that has its cell is not asked for again, so scrolling calls the data source
            // only for rows coming into view.
            if (!CGRectIntersectsRect(rect, view) || visible_.count(ip)) continue;
            auto cell = ds->tableView_cellForRowAtIndexPath(this, ip);
            if (!cell)
                throw NSException(NSInternalInconsistencyException,
                                  "UITableView dataSource must return a cell from tableView:cellForRowAtIndexPath:");
            cell->setFrame(rect);
            // The cell may have served another row, so its selected and editing looks are set
            // again from the table's state.
            cell->setSelected(selected_ == ip);
            prepare(*cell, ip);
            visible_[ip] = cell;
            // Index 0 puts the cell beneath the headers, footers and other subviews.
            insertSubview(cell, 0);
            // Comes last, so that the steps above do not overwrite what the delegate changes on
            // the cell.
            if (auto d = delegate()) d->tableView_willDisplayCell_forRowAtIndexPath(this, cell.get(), ip);
        }
    }
    // This mark never falls, and it is the limit recycle sets on the pool.
    mostVisible_ = std::max(mostVisible_, visible_.size());
}

// The rows of the section that reach into [minY, maxY), by search over
// where the rows begin.
std::pair<NSInteger, NSInteger> UITableView::rowsAcross(NSInteger section, CGFloat minY, CGFloat maxY) const
{
    // With the rows starting at 100, tops 0, 44, 88, 132 and a view from 150 to 200, the searches
    // look for 50 and 100. The first end above 50 is 88, so first is 1; no row begins at 100 or
    // later, so end is 3, and rows 1 and 2 are returned.
    const Section& s = sections_[section];
    const CGFloat origin = s.top + s.header;
    const auto tops = s.rowTops.begin();
    // The first row ending below minY, and the first one beginning at maxY or below.
    const auto first = std::upper_bound(tops + 1, s.rowTops.end(), minY - origin) - (tops + 1);
    const auto end = std::lower_bound(tops, s.rowTops.end() - 1, maxY - origin) - tops;
    // A row of no height can put end before first: tops 0, 0, 44 with both bounds at the rows'
    // origin give first 1 and end 0. The max turns that into an empty range.
    return {static_cast<NSInteger>(first), std::max(static_cast<NSInteger>(first), static_cast<NSInteger>(end))};
}

// Hands out the cell pooled last under the identifier, or null, in which case the caller has to
// make one. The cell leaves the pool, so it cannot be given out twice.
std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const NSString& identifier)
{
    auto it = reusable_.find(identifier);
    if (it == reusable_.end() || it->second.empty()) return nullptr;
    auto cell = it->second.back();
    it->second.pop_back();
    --pooled_;
    cell->prepareForReuse();
    return cell;
}

// Null means only that the row has no cell now; it may well exist out of view.
std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(NSIndexPath ip) const
{
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() const
{
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    for (const auto& [ip, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const
{
    std::vector<NSIndexPath> ips;
    for (const auto& [ip, cell] : visible_) ips.push_back(ip);
    return ips;
}

// Looks the cell up by address among those in view. A cell already recycled gives nothing, so the
// button handlers below ignore a tap from it.
std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const
{
    for (const auto& [ip, c] : visible_)
        if (c.get() == cell) return ip;
    return std::nullopt;
}

// Passing no index path clears the selection. The delegate is not told; tapRow does that for a
// finger's tap. A row out of view is only remembered, and layoutCells marks its cell when it
// appears.
void UITableView::selectRowAtIndexPath(std::optional<NSIndexPath> ip, bool animated, UITableViewScrollPosition position)
{
    if (selected_)
        if (auto cell = cellForRowAtIndexPath(*selected_)) cell->setSelected(false, animated);
    selected_ = ip;
    if (!ip) return;
    if (position != UITableViewScrollPositionNone) scrollToRowAtIndexPath(*ip, position, animated);
    if (auto cell = cellForRowAtIndexPath(*ip)) cell->setSelected(true, animated);
}

void UITableView::deselectRowAtIndexPath(NSIndexPath ip, bool animated)
{
    // A row that is not the selected one is left alone.
    if (selected_ != ip) return;
    selected_.reset();
    if (auto cell = cellForRowAtIndexPath(ip)) cell->setSelected(false, animated);
}

// Throws for a row that does not exist, judged by the last measured sections.
void UITableView::scrollToRowAtIndexPath(NSIndexPath ip, UITableViewScrollPosition position, bool animated)
{
    if (ip.section < 0 || ip.section >= numberOfSections() || ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section))
        throw NSException(NSRangeException, NSString::stringWithFormat("row (%ld) beyond bounds for section (%ld)",
                                                                       static_cast<long>(ip.row), static_cast<long>(ip.section)));
    const CGRect row = rectForRowAtIndexPath(ip);
    const CGFloat h = bounds().size.height;
    // For a row from 400 to 444 in a table 416 high, Top gives 400, Middle 422 - 208 = 214 and
    // Bottom 444 - 416 = 28. None moves as little as it can: from offset 0 it also gives 28, and a
    // row wholly in view leaves the offset as it was.
    CGPoint o = contentOffset();
    switch (position) {
    case UITableViewScrollPositionTop: o.y = row.origin.y; break;
    case UITableViewScrollPositionMiddle: o.y = CGRectGetMidY(row) - h / 2; break;
    case UITableViewScrollPositionBottom: o.y = CGRectGetMaxY(row) - h; break;
    case UITableViewScrollPositionNone:
        if (row.origin.y < o.y) o.y = row.origin.y;
        else if (CGRectGetMaxY(row) > o.y + h) o.y = CGRectGetMaxY(row) - h;
        break;
    }
    setContentOffset(restingOffset(o), animated);
}

// Only the outermost call notes the row counts and clears the tallies; nested calls just deepen
// the level. The counts come from the measured sections, so they are the old ones even if the data
// source has already changed.
void UITableView::beginUpdates()
{
    if (updateDepth_++ > 0) return;
    countsBefore_.clear();
    for (NSInteger s = 0; s < numberOfSections(); ++s) countsBefore_.push_back(numberOfRowsInSection(s));
    inserted_.clear();
    deleted_.clear();
}

// A call without a matching begin is ignored. The check and the new layout wait for the outermost
// end, when all the changes of a batch are in.
void UITableView::endUpdates()
{
    if (updateDepth_ == 0 || --updateDepth_ > 0) return;
    checkUpdates();
}

// The inner begin and end make a lone call a complete update, while inside a batch they only add
// to its tally. Just the number of rows per section is kept, as checkUpdates rebuilds every cell;
// the animation is not used.
void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& ips, UITableViewRowAnimation)
{
    beginUpdates();
    for (const auto& ip : ips) ++inserted_[ip.section];
    endUpdates();
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& ips, UITableViewRowAnimation)
{
    beginUpdates();
    for (const auto& ip : ips) ++deleted_[ip.section];
    endUpdates();
}

// The data source must already hold the rows as they are after the update.
void UITableView::checkUpdates()
{
    auto ds = dataSource();
    if (!ds) return;
    const NSInteger n = ds->numberOfSectionsInTableView(this).value_or(1);
    if (n != static_cast<NSInteger>(countsBefore_.size()))
        throw NSException(NSInternalInconsistencyException, "Invalid update: the number of sections changed");
    for (NSInteger s = 0; s < n; ++s) {
        const NSInteger now = ds->tableView_numberOfRowsInSection(this, s);
        // With 5 rows before, 2 inserted and 1 deleted, the data source must now report 6. A
        // section without changes adds 0 from both tallies.
        const NSInteger expected = countsBefore_[s] + inserted_[s] - deleted_[s];
        if (now != expected)
            throw NSException(NSInternalInconsistencyException,
                              NSString::stringWithFormat("Invalid update: invalid number of rows in section %ld: %ld "
                                                         "after the update, %ld expected",
                                                         static_cast<long>(s), static_cast<long>(now), static_cast<long>(expected)));
    }
    // Rows may have moved to other index paths, and layoutCells would keep a cell already filed
    // under a path, so all of them go back first. Section header and footer views are kept.
    for (auto it = visible_.begin(); it != visible_.end();) recycle((it++)->first);
    needsReload_ = false;
    sections_ = measure();
    if (selected_ && selected_->row >= numberOfRowsInSection(selected_->section)) selected_.reset();
    confirming_.reset();
    layoutCells();
}

void UITableView::tapRow(NSIndexPath ip)
{
    if (!allowsSelection || ip.section >= numberOfSections() || ip.row >= numberOfRowsInSection(ip.section)) return;
    auto keep = self();
    // Selects before telling the delegate, so the delegate finds the row selected and may deselect
    // it at once.
    selectRowAtIndexPath(ip, false, UITableViewScrollPositionNone);
    if (auto d = delegate()) d->tableView_didSelectRowAtIndexPath(this, ip);
}

void UITableView::tapAccessoryButton(NSIndexPath ip)
{
    auto keep = self();
    if (auto d = delegate()) d->tableView_accessoryButtonTappedForRowWithIndexPath(this, ip);
}

// Returns whether the data source was asked to delete. The table removes nothing itself: the data
// source changes its rows and then reports that or reloads.
bool UITableView::commitDelete(NSIndexPath ip)
{
    auto ds = dataSource();
    if (!ds || ds->tableView_canEditRowAtIndexPath(this, ip) == false) return false;
    auto d = delegate();
    const auto style = (d ? d->tableView_editingStyleForRowAtIndexPath(this, ip) : std::nullopt).value_or(UITableViewCellEditingStyleDelete);
    if (style != UITableViewCellEditingStyleDelete) return false;
    auto keep = self();
    ds->tableView_commitEditingStyle_forRowAtIndexPath(this, style, ip);
    return true;
}

// ---- Editing and the finger ----------------------------------------------------

UITableViewCellEditingStyle UITableView::editingStyleForRow(NSIndexPath ip) const
{
    auto* self = const_cast<UITableView*>(this);
    auto ds = dataSource();
    // Only an answer of false rules the row out; with no answer it counts as editable, and with no
    // style from the delegate it gets Delete.
    if (!ds || ds->tableView_canEditRowAtIndexPath(self, ip) == false) return UITableViewCellEditingStyleNone;
    auto d = delegate();
    return (d ? d->tableView_editingStyleForRowAtIndexPath(self, ip) : std::nullopt).value_or(UITableViewCellEditingStyleDelete);
}

bool UITableView::swipeDeletes(NSIndexPath ip) const
{
    auto ds = dataSource();
    // Stricter than editingStyleForRow: the data source has to say true outright, so a table that
    // never answers shows no Delete button on a swipe. In editing mode the delete control brings
    // it out instead.
    return !editing_ && ds && ds->tableView_canEditRowAtIndexPath(const_cast<UITableView*>(this), ip) == true &&
           editingStyleForRow(ip) == UITableViewCellEditingStyleDelete;
}

// Brings a cell's editing look in line with the table, both for a cell just placed and, from
// setEditing, for those in view.
void UITableView::prepare(UITableViewCell& cell, NSIndexPath ip)
{
    cell.editingStyle = editingStyleForRow(ip);
    // A row that cannot be edited stays as it is, accessory and all.
    auto ds = dataSource();
    cell.setEditing(editing_ && ds && ds->tableView_canEditRowAtIndexPath(this, ip) != false);
    cell.setShowingDeleteConfirmation(confirming_ == ip);
    cell.setNeedsLayout();
}

void UITableView::setEditing(bool editing, bool)
{
    editing_ = editing;
    // Must come before the loop, since prepare reads it to decide whether a cell shows its Delete
    // button.
    confirming_.reset();
    for (const auto& [ip, cell] : visible_) prepare(*cell, ip);
}

// At most one row shows the button. Moving from row 2 to row 5 visits both: row 2 no longer
// matches and hides it, row 5 matches and shows it. A row without a cell is skipped and gets its
// look from prepare later.
void UITableView::setConfirming(std::optional<NSIndexPath> ip)
{
    const auto before = confirming_;
    confirming_ = ip;
    for (const auto& changed : {before, ip})
        if (changed)
            if (auto cell = cellForRowAtIndexPath(*changed)) cell->setShowingDeleteConfirmation(confirming_ == changed);
}

std::optional<NSIndexPath> UITableView::rowAt(CGPoint point) const
{
    for (NSInteger s = 0; s < numberOfSections(); ++s) {
        // Only the first row ending below the point can hold it.
        const NSInteger r = rowsAcross(s, point.y, point.y).first;
        // r equals the row count when the point lies below the section's rows, hence the first
        // test. A point in the section header gives row 0, which the rectangle test then refuses.
        if (r < numberOfRowsInSection(s) && CGRectContainsPoint(rectForRowAtIndexPath({s, r}), point)) return NSIndexPath{s, r};
    }
    return std::nullopt;
}

void UITableView::touchesBegan(const NSSetOfTouches& t, UIEvent*)
{
    putLightOut();
    touchStart_.reset();
    if (t.empty()) return;
    touchStart_ = t.front()->locationInView(this);
    const auto ip = rowAt(*touchStart_);
    // While a Delete button is open a tap only closes it, so no row lights up.
    if (ip && selectsRows() && !confirming_) light(*ip);
}

void UITableView::touchesMoved(const NSSetOfTouches& t, UIEvent*)
{
    if (!touchStart_ || t.empty()) return;
    const CGPoint at = t.front()->locationInView(this);
    // Only the light is lost. touchStart_ stays, because touchesEnded still needs it to tell a
    // swipe from a tap.
    if (std::fabs(at.x - touchStart_->x) > kTapSlop || std::fabs(at.y - touchStart_->y) > kTapSlop) putLightOut();
}

void UITableView::touchesCancelled(const NSSetOfTouches&, UIEvent*)
{
    putLightOut();
    // With the start forgotten, a later touchesEnded does nothing.
    touchStart_.reset();
}

void UITableView::light(NSIndexPath ip)
{
    if (auto cell = cellForRowAtIndexPath(ip)) {
        cell->setHighlighted(true);
        // lit_ does not own the cell, so a cell dropped in the middle of a touch can go, and
        // putLightOut then finds nothing to change.
        lit_ = cell;
    }
}

void UITableView::putLightOut()
{
    if (auto cell = lit_.lock()) cell->setHighlighted(false);
    lit_.reset();
}

void UITableView::touchesEnded(const NSSetOfTouches& t, UIEvent*)
{
    putLightOut();
    if (!touchStart_ || t.empty()) return;
    const CGPoint start = *touchStart_, end = t.front()->locationInView(this);
    touchStart_.reset();
    const CGFloat dx = end.x - start.x, dy = end.y - start.y;
    auto keep = self();
    // The row is the one where the finger went down, not where it was lifted.
    const auto ip = rowAt(start);
    // A swipe goes at least 30 across, either way, and more than twice as far across as down. 40
    // by 15 is one, since 40 > 30; 40 by 25 is not, since 40 < 50.
    if (std::fabs(dx) >= 30 && std::fabs(dx) > 2 * std::fabs(dy)) {
        // A swipe puts an open Delete button away, else brings the row's out.
        if (confirming_) setConfirming(std::nullopt);
        else if (ip && swipeDeletes(*ip)) setConfirming(ip);
        return;
    }
    // Any other movement beyond the slop was a drag and selects nothing.
    if (std::fabs(dx) > kTapSlop || std::fabs(dy) > kTapSlop) return;
    // This tap is used up by closing the button; selecting the row takes another.
    if (confirming_) {
        setConfirming(std::nullopt);
        return;
    }
    if (ip && selectsRows()) tapRow(*ip);
}

void UITableView::deleteControlTapped(UITableViewCell* cell)
{
    const auto ip = indexPathForCell(cell);
    // A second tap on the same row's control closes its button again.
    if (ip) setConfirming(confirming_ == ip ? std::nullopt : ip);
}

void UITableView::deleteButtonTapped(UITableViewCell* cell)
{
    const auto ip = indexPathForCell(cell);
    auto ds = dataSource();
    if (!ip || !ds) return;
    auto keep = self();
    // Closed before the commit, because once the data source has removed the row this index path
    // may name a different one.
    setConfirming(std::nullopt);
    ds->tableView_commitEditingStyle_forRowAtIndexPath(this, UITableViewCellEditingStyleDelete, *ip);
}

void UITableView::accessoryButtonTapped(UITableViewCell* cell)
{
    if (const auto ip = indexPathForCell(cell)) tapAccessoryButton(*ip);
}

#pragma once
// The table view. Reloading asks the data source for the counts
// and heights and for the cells that fit the visible bounds; scrolling asks
// for the cells that come into view; cells that leave are kept for reuse.
// Cells draw the standard accessories and, in editing mode, their delete
// controls; a finger on the table selects a row, a sideways swipe offers the
// row's Delete button, and a tap on Delete commits the deletion.

#include <map>
#include <optional>

#include "platform/foundation/NXNotByHand.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"

enum UITableViewStyle : NSInteger { UITableViewStylePlain = 0, UITableViewStyleGrouped = 1 };
enum UITableViewCellSeparatorStyle : NSInteger {
    UITableViewCellSeparatorStyleNone = 0,
    UITableViewCellSeparatorStyleSingleLine = 1,
};
enum UITableViewRowAnimation : NSInteger {
    UITableViewRowAnimationFade = 0,
    UITableViewRowAnimationRight = 1,
    UITableViewRowAnimationLeft = 2,
    UITableViewRowAnimationTop = 3,
    UITableViewRowAnimationBottom = 4,
    UITableViewRowAnimationNone = 5,
    UITableViewRowAnimationMiddle = 6,
};
enum UITableViewScrollPosition : NSInteger {
    UITableViewScrollPositionNone = 0,
    UITableViewScrollPositionTop = 1,
    UITableViewScrollPositionMiddle = 2,
    UITableViewScrollPositionBottom = 3,
};

class UITableView;

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual std::optional<NSInteger> numberOfSectionsInTableView(UITableView* tv) { return std::nullopt; }
    virtual NSInteger tableView_numberOfRowsInSection(UITableView* tv, NSInteger section) = 0;
    virtual std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip) = 0;
    virtual NSString tableView_titleForHeaderInSection(UITableView* tv, NSInteger section) { return NSString(); }
    virtual NSString tableView_titleForFooterInSection(UITableView* tv, NSInteger section) { return NSString(); }
    virtual std::optional<bool> tableView_canEditRowAtIndexPath(UITableView* tv, NSIndexPath ip) { return std::nullopt; }

protected:
    // A row deleted by the finger (its Delete button): the table's step.
    friend class UITableView;
    virtual void tableView_commitEditingStyle_forRowAtIndexPath(UITableView* tv, UITableViewCellEditingStyle style,
                                                                NSIndexPath ip) {}
};

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual std::optional<CGFloat> tableView_heightForRowAtIndexPath(UITableView* tv, NSIndexPath ip) { return std::nullopt; }
    virtual std::optional<CGFloat> tableView_heightForHeaderInSection(UITableView* tv, NSInteger section) { return std::nullopt; }
    virtual std::shared_ptr<UIView> tableView_viewForHeaderInSection(UITableView* tv, NSInteger section) { return nullptr; }
    virtual std::optional<CGFloat> tableView_heightForFooterInSection(UITableView* tv, NSInteger section) { return std::nullopt; }
    virtual std::shared_ptr<UIView> tableView_viewForFooterInSection(UITableView* tv, NSInteger section) { return nullptr; }
    virtual void tableView_willDisplayCell_forRowAtIndexPath(UITableView* tv, UITableViewCell* cell, NSIndexPath ip) {}
    virtual std::optional<UITableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(UITableView* tv, NSIndexPath ip)
    {
        return std::nullopt;
    }

protected:
    // A row or its accessory button tapped: the table's steps.
    friend class UITableView;
    virtual void tableView_didSelectRowAtIndexPath(UITableView* tv, NSIndexPath ip) {}
    virtual void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tv, NSIndexPath ip) {}
};

class UITableView : public UIScrollView {
public:
    // A finger that strays further (points) from where it went down is no tap.
    static constexpr CGFloat kTapSlop = 10;
    static std::shared_ptr<UITableView> initWithFrame(CGRect frame, UITableViewStyle style);
    UITableViewStyle style() const { return style_; }

    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    // A new data source is asked for its rows at the next layout.
    void setDataSource(const std::shared_ptr<UITableViewDataSource>& ds)
    {
        dataSource_ = ds;
        needsReload_ = true;
        setNeedsLayout();
    }
    std::shared_ptr<UITableViewDelegate> delegate() const { return delegate_.lock(); }
    // The table's delegate is its scroll view's delegate too.
    void setDelegate(const std::shared_ptr<UITableViewDelegate>& d);

    CGFloat rowHeight = 44;
    CGFloat sectionHeaderHeight = 22;
    CGFloat sectionFooterHeight = 22;
    UITableViewCellSeparatorStyle separatorStyle = UITableViewCellSeparatorStyleSingleLine;
    std::shared_ptr<UIColor> separatorColor;
    bool allowsSelection = true;
    std::shared_ptr<UIView> backgroundView;
    std::shared_ptr<UIView> tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<UIView> v);
    std::shared_ptr<UIView> tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<UIView> v);

    // Asks the data source for its sections, rows and the cells in view. A
    // table never loaded does so at its first layout, as when it is shown.
    void reloadData();
    NSInteger numberOfSections() const { return static_cast<NSInteger>(sections_.size()); }
    NSInteger numberOfRowsInSection(NSInteger section) const;
    CGRect rectForRowAtIndexPath(NSIndexPath ip) const;

    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const NSString& identifier);
    // The cell shown for the row; nullptr when the row is not in view.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(NSIndexPath ip) const;
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleRows() const;
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell) const;

    std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
    // In code: no delegate call.
    void selectRowAtIndexPath(std::optional<NSIndexPath> ip, bool animated, UITableViewScrollPosition position);
    void deselectRowAtIndexPath(NSIndexPath ip, bool animated);
    void scrollToRowAtIndexPath(NSIndexPath ip, UITableViewScrollPosition position, bool animated);

    // Row inserts and deletes must match the data source's new counts, else
    // NSInternalInconsistencyException.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& ips, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& ips, UITableViewRowAnimation animation);

    // Editing mode: rows with the delete style show their delete controls;
    // a Delete button that is out goes back.
    bool editing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    bool allowsSelectionDuringEditing = false;

    // The row whose Delete button is out.
    std::optional<NSIndexPath> rowShowingDeleteConfirmation() const { return confirming_; }

    // A finger on the table, as the user's touches arrive from the cells: a
    // tap selects the row (or puts an open Delete button away), a sideways
    // swipe of 30 points or more on an editable row outside editing mode
    // brings out its Delete button.
    void touchesBegan(const NSSetOfTouches& t, UIEvent* e) override;
    void touchesMoved(const NSSetOfTouches& t, UIEvent* e) override;
    void touchesEnded(const NSSetOfTouches& t, UIEvent* e) override;
    void touchesCancelled(const NSSetOfTouches& t, UIEvent* e) override;

    // The table's own steps once a finger has done its part: a tap on a row
    // (selection and did-select), on its accessory button, and a
    // swipe-to-delete confirmed. The table's own tests call them; a
    // screen's test or the tour touches instead.
    void tapRow(NSIndexPath ip)
        NX_NOT_BY_HAND("a test taps a row as a finger does, through the touch path: driver.tapRow(table, row)");
    void tapAccessoryButton(NSIndexPath ip)
        NX_NOT_BY_HAND("a test taps a row's accessory button as a finger does: driver.tap(cell->accessoryPart())");
    // False when the row cannot be edited or has no delete style.
    bool commitDelete(NSIndexPath ip)
        NX_NOT_BY_HAND("a test deletes a row as a finger does, through the touch path: driver.deleteRow(table, row)");

    // From the cells' standard parts: the delete control brings the Delete
    // button out or puts it away, the Delete button commits the deletion,
    // the detail-disclosure button tells the delegate.
    void deleteControlTapped(UITableViewCell* cell);
    void deleteButtonTapped(UITableViewCell* cell);
    void accessoryButtonTapped(UITableViewCell* cell);

    // Loads the rows when they were never loaded, else places the rows in
    // view for the table's size now.
    void layoutSubviews() override;

    // Rows measured or placed since the table was made: a frame of scrolling
    // or a redraw adds about the rows in view, however long the list.
    NSUInteger rowsLaidOut() const { return rowsLaidOut_; }

protected:
    void contentOffsetDidChange() override { layoutCells(); }

private:
    struct Section {
        CGFloat top = 0, header = 0, footer = 0;
        // Where each row begins, from the section's top, and where the last
        // one ends: kept with the heights, so a scroll frame finds its rows
        // by search whatever the list's length.
        std::vector<CGFloat> rowTops{0};
        NSInteger rowCount() const { return static_cast<NSInteger>(rowTops.size()) - 1; }
        CGFloat rowsHeight() const { return rowTops.back(); }
    };
    std::vector<Section> measure() const;
    void layoutCells();
    std::pair<NSInteger, NSInteger> rowsAcross(NSInteger section, CGFloat minY, CGFloat maxY) const;
    // The row's editing style: none when the data source says it cannot be
    // edited, else the delegate's (delete when it says nothing).
    UITableViewCellEditingStyle editingStyleForRow(NSIndexPath ip) const;
    // Swiping needs the data source to take deletions; it says so by
    // answering that the row can be edited.
    bool swipeDeletes(NSIndexPath ip) const;
    void prepare(UITableViewCell& cell, NSIndexPath ip);
    void setConfirming(std::optional<NSIndexPath> ip);
    std::optional<NSIndexPath> rowAt(CGPoint point) const;
    bool selectsRows() const { return allowsSelection && (!editing_ || allowsSelectionDuringEditing); }
    // The row a finger rests on lights as the row hears of the finger (a
    // scroll view holds its content's touches back until it is clear they do
    // not scroll it, so a finger that goes on to scroll lights nothing); the
    // finger moving away or lifting puts it out.
    void light(NSIndexPath ip);
    void putLightOut();
    void recycle(const NSIndexPath& ip);
    void checkUpdates();

    UITableViewStyle style_ = UITableViewStylePlain;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> delegate_;
    std::shared_ptr<UIView> tableHeaderView_, tableFooterView_;
    std::vector<Section> sections_;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visible_;
    std::map<NSInteger, std::shared_ptr<UIView>> headers_, footers_;
    std::map<NSString, std::vector<std::shared_ptr<UITableViewCell>>> reusable_;
    // The most cells shown at once: what the pool keeps in all.
    size_t mostVisible_ = 1;
    size_t pooled_ = 0;
    mutable NSUInteger rowsLaidOut_ = 0;
    std::optional<NSIndexPath> selected_;
    bool needsReload_ = true;
    bool editing_ = false;
    std::optional<NSIndexPath> confirming_;
    std::optional<CGPoint> touchStart_;
    // The row a resting finger lit, and the count of touch changes that
    // tells a pending light whether its finger is still the one down.
    std::weak_ptr<UITableViewCell> lit_;
    int updateDepth_ = 0;
    std::vector<NSInteger> countsBefore_;
    std::map<NSInteger, NSInteger> inserted_, deleted_;
};

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/foundation/NSException.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewParts.h"
#include "tools/snapshot/Snapshot.h"

namespace {

// A paged list: the last row is the "more" row that loads the next page.
struct PagedList : UITableViewDataSource, UITableViewDelegate {
    std::vector<NSString> items;
    int created = 0, pagesLoaded = 0;
    std::vector<NSIndexPath> asked, selected;
    bool canEdit = true;

    NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger) override { return static_cast<NSInteger>(items.size()) + 1; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip) override
    {
        asked.push_back(ip);
        auto cell = tv->dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = UITableViewCell::initWithStyle(UITableViewCellStyleSubtitle, "row");
            ++created;
        }
        if (ip.row == static_cast<NSInteger>(items.size())) {
            cell->textLabel()->setText("more");
            loadPage();
        } else {
            cell->textLabel()->setText(items[ip.row]);
        }
        return cell;
    }
    // The "more" row is no item and cannot be deleted.
    std::optional<bool> tableView_canEditRowAtIndexPath(UITableView*, NSIndexPath ip) override
    {
        return canEdit && ip.row < static_cast<NSInteger>(items.size());
    }
    void tableView_commitEditingStyle_forRowAtIndexPath(UITableView* tv, UITableViewCellEditingStyle, NSIndexPath ip) override
    {
        committed.push_back(ip);
        items.erase(items.begin() + ip.row);
        tv->deleteRowsAtIndexPaths({ip}, UITableViewRowAnimationFade);
    }
    void tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath ip) override { selected.push_back(ip); }
    std::vector<NSIndexPath> committed;
    void loadPage() { ++pagesLoaded; }
};

// A table of the list's rows on the driver's window, loaded.
std::shared_ptr<UITableView> shownTable(NXUITestDriver& driver, const std::shared_ptr<PagedList>& list,
                                        UITableViewStyle style = UITableViewStylePlain)
{
    auto tv = UITableView::initWithFrame(CGRectMake(0, 0, 320, 440), style);
    tv->setDataSource(list);
    tv->setDelegate(list);
    driver.window()->addSubview(tv);
    tv->reloadData();
    driver.layout();
    return tv;
}

// A list of sixty rows, "row 0" to "row 59": several screens long.
std::shared_ptr<PagedList> sixtyRows()
{
    auto list = std::make_shared<PagedList>();
    for (int i = 0; i < 60; ++i) list->items.push_back(NSString::stringWithFormat("row %d", i));
    return list;
}

// A finger drawn sideways across the row, from its right part leftwards.
bool swipeRow(NXUITestDriver& driver, UITableView* tv, NSIndexPath ip)
{
    const CGRect row = tv->convertRect(tv->rectForRowAtIndexPath(ip), nullptr);
    return driver.swipe(CGPointMake(260, CGRectGetMidY(row)), CGPointMake(140, CGRectGetMidY(row) + 3));
}

std::vector<NSString> texts(const PagedList& list) { return list.items; }

}  // namespace

TEST(UITableView, ReloadAsksOnlyForTheRowsInViewAndReusesCells)
{
    NXUITestDriver driver;
    auto list = std::make_shared<PagedList>();
    for (int i = 0; i < 30; ++i) list->items.push_back(NSString::stringWithFormat("item %d", i));
    auto tv = UITableView::initWithFrame(CGRectMake(0, 0, 320, 440), UITableViewStylePlain);
    tv->setDataSource(list);
    tv->setDelegate(list);
    driver.window()->addSubview(tv);
    tv->reloadData();
    EXPECT_EQ(list->asked.size(), 10u);  // 440 / 44
    EXPECT_EQ(list->created, 10);
    EXPECT_EQ(tv->contentSize().height, 31 * 44);
    EXPECT_EQ(tv->cellForRowAtIndexPath({0, 10}), nullptr);
    auto first = tv->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tv->indexPathForCell(first.get()), (NSIndexPath{0, 0}));
    EXPECT_NE(driver.viewWithText("item 3"), nullptr);

    // Scrolling to the end shows the "more" row: the next page is asked for,
    // with cells that left the view handed out again.
    tv->scrollToRowAtIndexPath({0, 30}, UITableViewScrollPositionBottom, false);
    EXPECT_EQ(list->pagesLoaded, 1);
    EXPECT_EQ(list->created, 10);
    EXPECT_EQ(tv->contentOffset().y, 31 * 44 - 440);
    EXPECT_THROW(tv->scrollToRowAtIndexPath({0, 31}, UITableViewScrollPositionTop, false), NSException);

    // A reload puts every cell back in the pool first.
    list->asked.clear();
    tv->reloadData();
    EXPECT_EQ(list->created, 10);
    EXPECT_EQ(list->asked.front(), (NSIndexPath{0, 21}));
}

// A table shown asks for its rows at its first layout, as the screen it is
// on is drawn; later layouts only place the rows for the table's size, and a
// new data source is asked again.
TEST(UITableView, TheFirstLayoutLoadsTheRowsInView)
{
    NXUITestDriver driver;
    auto list = std::make_shared<PagedList>();
    for (int i = 0; i < 30; ++i) list->items.push_back(NSString::stringWithFormat("item %d", i));
    auto tv = UITableView::initWithFrame(CGRectMake(0, 0, 320, 220), UITableViewStylePlain);
    tv->setDataSource(list);
    tv->setDelegate(list);
    driver.window()->addSubview(tv);
    driver.layout();
    EXPECT_EQ(tv->visibleCells().size(), 5u);  // 220 / 44
    EXPECT_EQ(tv->contentSize().height, 31 * 44);
    EXPECT_NE(driver.viewWithText("item 4"), nullptr);

    list->asked.clear();
    tv->setFrame(CGRectMake(0, 0, 320, 440));
    driver.layout();
    EXPECT_EQ(tv->visibleCells().size(), 10u);
    EXPECT_EQ(list->asked.size(), 5u) << "the rows shown stay; only those coming into view are asked for";

    auto other = std::make_shared<PagedList>();
    other->items = {"another"};
    tv->setDataSource(other);
    driver.layout();
    EXPECT_EQ(tv->visibleCells().size(), 2u);
    EXPECT_NE(driver.viewWithText("another"), nullptr);
}

TEST(UITableView, SelectionDeleteAndCheckedUpdates)
{
    NXUITestDriver driver;
    auto list = std::make_shared<PagedList>();
    list->items = {"a", "b", "c"};
    auto tv = UITableView::initWithFrame(CGRectMake(0, 0, 320, 440), UITableViewStylePlain);
    tv->setDataSource(list);
    tv->setDelegate(list);
    driver.window()->addSubview(tv);
    tv->reloadData();

    tv->tapRow({0, 1});
    EXPECT_EQ(list->selected, (std::vector<NSIndexPath>{{0, 1}}));
    EXPECT_TRUE(tv->cellForRowAtIndexPath({0, 1})->selected());
    tv->deselectRowAtIndexPath({0, 1}, true);
    EXPECT_FALSE(tv->indexPathForSelectedRow());

    EXPECT_TRUE(tv->commitDelete({0, 0}));
    EXPECT_EQ(tv->numberOfRowsInSection(0), 3);  // b, c and "more"
    EXPECT_EQ(tv->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "b");
    list->canEdit = false;
    EXPECT_FALSE(tv->commitDelete({0, 0}));

    // An update that does not match the data source is refused loudly.
    list->items.push_back("d");
    EXPECT_THROW(tv->deleteRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimationTop), NSException);
    tv->beginUpdates();
    tv->insertRowsAtIndexPaths({{0, 2}}, UITableViewRowAnimationTop);
    EXPECT_NO_THROW(tv->endUpdates());
    EXPECT_EQ(tv->numberOfRowsInSection(0), 4);
}

TEST(UITableView, CellStylesCarryTheirLabels)
{
    struct Case {
        UITableViewCellStyle style;
        bool detail;
    };
    for (const auto& c : {Case{UITableViewCellStyleDefault, false}, Case{UITableViewCellStyleSubtitle, true},
                          Case{UITableViewCellStyleValue1, true}}) {
        auto cell = UITableViewCell::initWithStyle(c.style, "id");
        EXPECT_NE(cell->textLabel(), nullptr);
        EXPECT_EQ(cell->detailTextLabel() != nullptr, c.detail);
        EXPECT_EQ(cell->reuseIdentifier(), "id");
    }
    auto cell = UITableViewCell::initWithStyle(UITableViewCellStyleDefault, "id");
    auto arrow = UIImageView::initWithFrame(CGRectMake(0, 0, 20, 20));
    cell->setAccessoryView(arrow);
    EXPECT_EQ(arrow->superview(), cell.get());
    cell->setAccessoryView(nullptr);
    EXPECT_EQ(arrow->superview(), nullptr);
}

// The title stands over the subtitle, the pair centred, and the background
// fills the row, whatever the row's height and the fonts a screen sets after
// making the cell.
TEST(UITableView, SubtitleCellsStackTheirLabelsInTheRow)
{
    for (CGFloat height : {44.0, 60.0}) {
        auto cell = UITableViewCell::initWithStyle(UITableViewCellStyleSubtitle, "id");
        cell->textLabel()->font = UIFont::boldSystemFontOfSize(20);
        cell->detailTextLabel()->font = UIFont::boldSystemFontOfSize(18);
        auto band = UIView::initWithFrame(CGRectMake(0, 0, 10, 10));
        cell->setBackgroundView(band);
        cell->setFrame(CGRectMake(0, 0, 320, height));
        cell->layoutIfNeeded();
        EXPECT_EQ(band->frame().size.height, height) << "the background fills the row";
        const CGRect title = cell->textLabel()->frame(), detail = cell->detailTextLabel()->frame();
        EXPECT_LE(CGRectGetMaxY(title), detail.origin.y) << height;
        EXPECT_GE(title.size.height, 20) << height;
        EXPECT_GE(detail.size.height, 18) << height;
        EXPECT_NEAR(title.origin.y, height - CGRectGetMaxY(detail), 1.0) << height;
    }
}

// A sideways swipe brings out the row's Delete button, a tap on it commits
// the deletion and the row goes; a tap elsewhere puts the button away
// without selecting; rows the data source cannot delete are not swiped.
TEST(UITableView, ASwipedRowsDeleteButtonDeletesIt)
{
    NXUITestDriver driver;
    auto list = std::make_shared<PagedList>();
    list->items = {"a", "b", "c"};
    auto tv = shownTable(driver, list);

    ASSERT_TRUE(swipeRow(driver, tv.get(), {0, 1}));
    driver.layout();
    auto cell = tv->cellForRowAtIndexPath({0, 1});
    EXPECT_TRUE(cell->showingDeleteConfirmation());
    ASSERT_NE(cell->deleteButton(), nullptr);
    EXPECT_EQ(cell->deleteButton()->superview(), cell.get());
    EXPECT_LE(CGRectGetMaxX(cell->contentView()->frame()), cell->deleteButton()->frame().origin.x)
        << "the content makes room for the button";

    // A tap on another row only puts the button away.
    ASSERT_TRUE(driver.tap(tv->cellForRowAtIndexPath({0, 0}).get()));
    driver.layout();
    EXPECT_FALSE(cell->showingDeleteConfirmation());
    EXPECT_EQ(cell->deleteButton()->superview(), nullptr);
    EXPECT_TRUE(list->selected.empty());

    ASSERT_TRUE(swipeRow(driver, tv.get(), {0, 1}));
    driver.layout();
    ASSERT_TRUE(driver.tap(tv->cellForRowAtIndexPath({0, 1})->deleteButton()));
    EXPECT_EQ(list->committed, (std::vector<NSIndexPath>{{0, 1}}));
    EXPECT_EQ(texts(*list), (std::vector<NSString>{"a", "c"}));
    EXPECT_EQ(tv->numberOfRowsInSection(0), 3);  // a, c and "more"
    EXPECT_FALSE(tv->rowShowingDeleteConfirmation());

    // The "more" row cannot be edited; a table in editing mode is not swiped.
    ASSERT_TRUE(swipeRow(driver, tv.get(), {0, 2}));
    EXPECT_FALSE(tv->rowShowingDeleteConfirmation());
    tv->setEditing(true);
    ASSERT_TRUE(swipeRow(driver, tv.get(), {0, 0}));
    EXPECT_FALSE(tv->rowShowingDeleteConfirmation());

    // Without the data source's word that rows can be edited nothing is offered.
    tv->setEditing(false);
    list->canEdit = false;
    ASSERT_TRUE(swipeRow(driver, tv.get(), {0, 0}));
    EXPECT_FALSE(tv->rowShowingDeleteConfirmation());

    // A plain tap selects the row.
    ASSERT_TRUE(driver.tap(tv->cellForRowAtIndexPath({0, 1}).get()));
    EXPECT_EQ(list->selected, (std::vector<NSIndexPath>{{0, 1}}));
}

// In editing mode each deletable row shows its delete control, its content
// moved right and its accessory gone; the control brings out the Delete
// button, which deletes the row; a tap on the row selects nothing.
TEST(UITableView, EditingModesDeleteControlThenDeleteButtonDeleteTheRow)
{
    NXUITestDriver driver;
    auto list = std::make_shared<PagedList>();
    list->items = {"a", "b", "c"};
    auto tv = shownTable(driver, list);
    auto first = tv->cellForRowAtIndexPath({0, 0});
    first->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
    first->setNeedsLayout();
    driver.layout();
    ASSERT_NE(first->accessoryPart(), nullptr);
    EXPECT_EQ(first->contentView()->frame().origin.x, 0);

    tv->setEditing(true, true);
    driver.layout();
    ASSERT_NE(first->deleteControl(), nullptr);
    EXPECT_EQ(first->deleteControl()->superview(), first.get());
    EXPECT_EQ(first->contentView()->frame().origin.x, UITableViewCellEditControl::kWidth);
    EXPECT_EQ(first->accessoryPart(), nullptr);
    auto more = tv->cellForRowAtIndexPath({0, 3});
    EXPECT_FALSE(more->editing()) << "the more row cannot be edited";
    EXPECT_EQ(more->deleteControl() ? more->deleteControl()->superview() : nullptr, nullptr);

    ASSERT_TRUE(driver.tap(tv->cellForRowAtIndexPath({0, 2}).get()));
    EXPECT_TRUE(list->selected.empty()) << "no selection while editing";

    auto third = tv->cellForRowAtIndexPath({0, 2});
    ASSERT_TRUE(driver.tap(third->deleteControl()));
    driver.layout();
    EXPECT_TRUE(third->showingDeleteConfirmation());
    ASSERT_TRUE(driver.tap(third->deleteButton()));
    EXPECT_EQ(texts(*list), (std::vector<NSString>{"a", "b"}));
    EXPECT_TRUE(tv->editing()) << "the table stays in editing mode";
    driver.layout();
    EXPECT_NE(tv->cellForRowAtIndexPath({0, 0})->deleteControl()->superview(), nullptr);

    // Leaving editing mode brings the accessory back.
    tv->setEditing(false);
    driver.layout();
    EXPECT_EQ(tv->cellForRowAtIndexPath({0, 0})->deleteControl()->superview(), nullptr);
    EXPECT_EQ(tv->cellForRowAtIndexPath({0, 0})->contentView()->frame().origin.x, 0);
}

namespace {

// One row per accessory, under a titled section header.
struct AccessoryList : UITableViewDataSource, UITableViewDelegate {
    std::vector<NSIndexPath> buttonTaps;
    NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger) override { return 4; }
    NSString tableView_titleForHeaderInSection(UITableView*, NSInteger) override { return "Accessories"; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath ip) override
    {
        static const UITableViewCellAccessoryType kinds[] = {UITableViewCellAccessoryNone, UITableViewCellAccessoryDisclosureIndicator,
                                                            UITableViewCellAccessoryDetailDisclosureButton, UITableViewCellAccessoryCheckmark};
        static const char* const titles[] = {"None", "Disclosure indicator with a title that runs long", "Detail disclosure", "Checkmark"};
        auto cell = UITableViewCell::initWithStyle(UITableViewCellStyleDefault, "row");
        cell->textLabel()->setText(titles[ip.row]);
        cell->accessoryType = kinds[ip.row];
        return cell;
    }
    void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView*, NSIndexPath ip) override { buttonTaps.push_back(ip); }
};

}  // namespace

// The accessories stand at the rows' right ends, the text ends before them,
// and the title of a plain table's section header reads white on its band;
// the detail-disclosure button answers a finger.
TEST(UITableView, AccessoriesAndTheSectionHeaderAreDrawn)
{
    NXUITestDriver driver;
    auto list = std::make_shared<AccessoryList>();
    auto tv = UITableView::initWithFrame(CGRectMake(0, 0, 320, 200), UITableViewStylePlain);
    tv->setBackgroundColor(UIColor::whiteColor());
    tv->setDataSource(list);
    tv->setDelegate(list);
    driver.window()->addSubview(tv);
    tv->reloadData();
    driver.layout();

    auto indicator = tv->cellForRowAtIndexPath({0, 1});
    ASSERT_NE(indicator->accessoryPart(), nullptr);
    EXPECT_EQ(CGRectGetMaxX(indicator->accessoryPart()->frame()), 310);
    EXPECT_LE(CGRectGetMaxX(indicator->contentView()->convertRect(indicator->textLabel()->frame(), indicator.get())),
              indicator->accessoryPart()->frame().origin.x)
        << "the title ends before the chevron";
    EXPECT_EQ(tv->cellForRowAtIndexPath({0, 0})->accessoryPart(), nullptr);

    // The detail-disclosure button takes the finger; the row is not selected.
    ASSERT_TRUE(driver.tap(tv->cellForRowAtIndexPath({0, 2})->accessoryPart()));
    EXPECT_EQ(list->buttonTaps, (std::vector<NSIndexPath>{{0, 2}}));
    EXPECT_FALSE(tv->indexPathForSelectedRow());

    auto* header = driver.find<UITableViewHeaderLabel>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->label()->text(), "Accessories");
    EXPECT_TRUE(snapshot::viewMatchesExpected(tv.get(), "tests/platform/uikit/snapshots/table-accessories"));

    // In editing mode with one Delete button out.
    tv->setEditing(true);
    driver.layout();
    ASSERT_TRUE(driver.tap(tv->cellForRowAtIndexPath({0, 1})->deleteControl()));
    EXPECT_TRUE(snapshot::viewMatchesExpected(tv.get(), "tests/platform/uikit/snapshots/table-editing"));
}

namespace {

// Rows of varied heights whose cells are made afresh for every row, never
// asked of the pool (as some screens do), each remembered weakly.
struct LongList : UITableViewDataSource, UITableViewDelegate {
    NSInteger rows = 0;
    std::vector<NSInteger> asked;
    std::vector<std::weak_ptr<UITableViewCell>> made;
    NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger) override { return rows; }
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath ip) override { return 30 + ip.row % 3 * 10; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath ip) override
    {
        asked.push_back(ip.row);
        auto cell = UITableViewCell::initWithStyle(UITableViewCellStyleDefault, "row");
        made.push_back(cell);
        return cell;
    }
    size_t live() const
    {
        return static_cast<size_t>(std::count_if(made.begin(), made.end(), [](const auto& w) { return !w.expired(); }));
    }
};

}  // namespace

// However long the list, a scroll end to end asks for each row once and in
// order, places each where the heights above it put it, and keeps about a
// screen of cells alive.
TEST(UITableView, LongListsScrollEndToEndWithAboutAScreenOfCells)
{
    for (const NSInteger rows : {20, 1000, 5000}) {
        SCOPED_TRACE(rows);
        NXUITestDriver driver;
        auto list = std::make_shared<LongList>();
        list->rows = rows;
        auto tv = UITableView::initWithFrame(CGRectMake(0, 0, 320, 440), UITableViewStylePlain);
        tv->setDataSource(list);
        tv->setDelegate(list);
        driver.window()->addSubview(tv);
        tv->reloadData();
        const size_t screen = tv->visibleCells().size();
        CGFloat expectedTop = 0;
        for (NSInteger r = 0; r < rows; ++r) expectedTop += 30 + r % 3 * 10;
        EXPECT_EQ(tv->contentSize().height, expectedTop);
        EXPECT_EQ(tv->rectForRowAtIndexPath({0, rows - 1}).origin.y, expectedTop - (30 + (rows - 1) % 3 * 10));
        for (CGFloat y = 0; y + 440 < tv->contentSize().height; y += 37) {
            tv->setContentOffset(CGPointMake(0, y), false);
            for (const auto& ip : tv->indexPathsForVisibleRows())
                EXPECT_TRUE(CGRectIntersectsRect(tv->cellForRowAtIndexPath(ip)->frame(), tv->bounds()));
            EXPECT_LE(list->live(), 2 * screen + 2);
        }
        tv->scrollToRowAtIndexPath({0, rows - 1}, UITableViewScrollPositionBottom, false);
        std::vector<NSInteger> once(static_cast<size_t>(rows));
        std::iota(once.begin(), once.end(), 0);
        EXPECT_EQ(list->asked, once);
        EXPECT_LE(list->live(), 2 * screen + 2);
        const auto last = tv->cellForRowAtIndexPath({0, rows - 1});
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(CGRectGetMaxY(last->frame()), expectedTop);
    }
}

// A frame of a long list's glide, or a redraw of it, lays out the rows that
// are in view then and no others: the work of a frame does not grow with the
// list.
TEST(UITableView, AFrameLaysOutOnlyTheRowsInView)
{
    NXUITestDriver driver;
    auto list = std::make_shared<LongList>();
    list->rows = 5000;
    auto tv = UITableView::initWithFrame(CGRectMake(0, 0, 320, 440), UITableViewStylePlain);
    tv->setDataSource(list);
    tv->setDelegate(list);
    driver.window()->addSubview(tv);
    driver.layout();
    // In view at most: 440 points over rows of 30 to 50, a part row at either end.
    constexpr NSUInteger inView = 440 / 30 + 2;
    ASSERT_LE(tv->visibleCells().size(), inView);
    auto frame = [&](const char* what) {
        SCOPED_TRACE(what);
        const NSUInteger before = tv->rowsLaidOut();
        driver.advanceClock(1.0 / 60);
        tv->setNeedsLayout();
        driver.layout();
        EXPECT_LE(tv->rowsLaidOut() - before, 2 * inView);
    };
    driver.fling(tv.get(), CGPointMake(0, -200), CGPointMake(0, -3000));
    const CGFloat flungFrom = tv->contentOffset().y;
    for (int i = 0; i < 120; ++i) frame("gliding");
    EXPECT_GT(tv->contentOffset().y, flungFrom + 440);
    for (int i = 0; i < 3; ++i) frame("at rest");
}

// A list is moved by a finger drawn along it (its own pan, the rows under
// the finger selecting nothing); a finger put on the list while it glides
// stops it there and selects nothing; at rest a tap selects.
TEST(UITableView, AFingerDragsTheListAndATouchStopsItsGlide)
{
    NXUITestDriver driver;
    auto list = sixtyRows();
    auto tv = shownTable(driver, list);

    ASSERT_TRUE(driver.flick(CGPointMake(160, 400), CGPointMake(160, 100), 0.5, 0.2));
    EXPECT_EQ(tv->contentOffset(), CGPointMake(0, 300));
    EXPECT_FALSE(tv->decelerating());

    ASSERT_TRUE(driver.flick(CGPointMake(160, 400), CGPointMake(160, 200), 0.1));
    driver.advanceClock(0.1);
    ASSERT_TRUE(tv->decelerating());
    const CGPoint caught = tv->contentOffset();
    EXPECT_GT(caught.y, 500);
    EXPECT_TRUE(driver.tapAt(CGPointMake(160, 200)));
    EXPECT_FALSE(tv->decelerating());
    const CGPoint stopped = tv->contentOffset();
    driver.advanceClock(1);
    EXPECT_EQ(tv->contentOffset(), stopped);
    EXPECT_TRUE(list->selected.empty()) << "the touch that stopped the glide chose a row";

    EXPECT_TRUE(driver.tapAt(CGPointMake(160, 200)));
    ASSERT_EQ(list->selected.size(), 1u);
    EXPECT_EQ(list->selected.front().row, static_cast<NSInteger>(std::floor((stopped.y + 200) / tv->rowHeight)));
}

// A row lights once a finger has rested on it as long as the list holds its
// content's touches back, not at once, so a finger that goes on to scroll
// the list lights nothing; a finger that moves away after it lit puts it
// out before it lifts (by the list's drag, or by the row itself in a list too
// short to scroll) and selects nothing; a finger lifted in place selects the
// row and leaves no row lit.
TEST(UITableView, ARestingFingerLightsItsRowAndADragPutsItOut)
{
    constexpr NSTimeInterval held = UIScrollView::kContentTouchesDelay;
    const struct {
        const char* what;
        int rows;
        NSTimeInterval rest;
        bool lit;
        bool drags;
    } presses[] = {
        {"rests briefly", 60, held * 0.9, false, false},
        {"rests", 60, held * 2, true, false},
        {"drags after it lit", 60, held * 2, true, true},
        {"drags at once", 60, held * 0.2, false, true},
        {"moves away after it lit in a list too short to scroll", 3, held * 2, true, true},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        NXUITestDriver driver;
        auto list = std::make_shared<PagedList>();
        for (int i = 0; i < p.rows; ++i) list->items.push_back(NSString::stringWithFormat("row %d", i));
        auto tv = shownTable(driver, list);
        const auto litRows = [&] {
            const auto cells = tv->visibleCells();
            return std::count_if(cells.begin(), cells.end(), [](const auto& c) { return c->highlighted(); });
        };
        const auto row = tv->cellForRowAtIndexPath({0, 2});
        const CGPoint at = row->convertPoint(CGPointMake(160, 22), nullptr);

        ASSERT_TRUE(driver.touchDown(at));
        driver.advanceClock(p.rest);
        EXPECT_EQ(row->highlighted(), p.lit);
        EXPECT_EQ(litRows(), p.lit ? 1 : 0);
        if (p.drags) {
            for (int i = 1; i <= 4; ++i) {
                driver.advanceClock(1.0 / 60);
                driver.touchMove(CGPointMake(at.x, at.y - 10 * i));
            }
            EXPECT_EQ(litRows(), 0);
            driver.advanceClock(held * 2);
            EXPECT_EQ(litRows(), 0) << "a row lit while the finger moved";
        }
        driver.touchUp();
        EXPECT_EQ(litRows(), 0);
        EXPECT_EQ(list->selected.size(), p.drags ? 0u : 1u);
    }
}

namespace {

// What a button heard of its finger: it went down on it, and lifted inside it.
struct ButtonPresses : NSObject {
    int downs = 0, ups = 0;
    void down(const id&) { ++downs; }
    void up(const id&) { ++ups; }
};

}  // namespace

// A finger that lands on a button in a row and drags at once scrolls the
// list, and the button hears nothing of it: the list holds a touch back for
// the content-touch delay (docs: UIScrollView delaysContentTouches; the
// delay, 150 ms, measured on the device), so a drag that begins within it
// takes a touch no button has yet. A finger that rests past the delay, or
// lifts before it without moving, presses the button and leaves the list
// where it was.
TEST(UITableView, AQuickDragFromAButtonInARowScrollsAndARestingFingerPressesIt)
{
    constexpr NSTimeInterval delay = UIScrollView::kContentTouchesDelay;
    ASSERT_EQ(delay, 0.15);
    const struct {
        const char* what;
        NSTimeInterval rest;  // before the finger moves
        CGFloat way;          // it moves up, over six frames
        bool scrolls;
    } fingers[] = {
        {"lands and drags far within the delay", delay - 7.0 / 60, 120, true},
        {"rests past the delay and lifts", delay * 2, 0, false},
        {"lifts within the delay", delay * 0.3, 0, false},
    };
    for (const auto& f : fingers) {
        SCOPED_TRACE(f.what);
        NXUITestDriver driver;
        auto list = sixtyRows();
        auto tv = shownTable(driver, list);
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(200, 4, 100, 36));
        auto presses = std::make_shared<ButtonPresses>();
        button->addTarget(presses, NX_SEL(ButtonPresses, down), UIControlEventTouchDown);
        button->addTarget(presses, NX_SEL(ButtonPresses, up), UIControlEventTouchUpInside);
        tv->cellForRowAtIndexPath({0, 3})->contentView()->addSubview(button);
        const CGPoint at = button->convertPoint(CGPointMake(50, 18), nullptr);

        ASSERT_EQ(driver.touchDown(at), button.get());
        driver.advanceClock(f.rest);
        bool lit = button->highlighted();
        if (f.way > 0) {
            for (int i = 1; i <= 6; ++i) {
                driver.advanceClock(1.0 / 60);
                driver.touchMove(CGPointMake(at.x, at.y - f.way * i / 6));
                lit = lit || button->highlighted();
            }
            driver.advanceClock(delay * 2);
            lit = lit || button->highlighted();
        }
        driver.touchUp();
        driver.advanceClock(1);
        if (f.scrolls) {
            EXPECT_EQ(tv->contentOffset().y, f.way) << "the list did not follow the finger";
            EXPECT_FALSE(lit) << "the button lit under a finger that scrolled";
            EXPECT_EQ(presses->downs, 0);
            EXPECT_EQ(presses->ups, 0);
        } else {
            EXPECT_EQ(tv->contentOffset().y, 0);
            EXPECT_EQ(presses->downs, 1);
            EXPECT_EQ(presses->ups, 1);
        }
    }
}

// A table whose rows fit still follows a finger drawn down it, past its top
// on the rubber band, and springs back once the finger lifts, as the
// phone's tables do however few their rows (docs: UIScrollView
// alwaysBounceVertical, with bounces YES: "allows vertical dragging even if
// the content is smaller than the bounds"; a table has it on from its
// start). One that does not bounce stays where it is.
TEST(UITableView, AShortTableStretchesUnderAFingerAndSpringsBack)
{
    for (const bool bounces : {true, false}) {
        SCOPED_TRACE(bounces);
        NXUITestDriver driver;
        auto list = std::make_shared<PagedList>();
        list->items = {"row 0"};
        auto tv = shownTable(driver, list);
        tv->bounces = bounces;
        ASSERT_LT(tv->contentSize().height, tv->bounds().size.height);
        constexpr CGFloat kPull = 80;
        const CGPoint at = CGPointMake(160, 100);
        driver.touchDown(at);
        for (int i = 1; i <= 8; ++i) {
            driver.advanceClock(1.0 / 60);
            driver.touchMove(CGPointMake(at.x, at.y + kPull * i / 8));
        }
        const CGFloat d = tv->bounds().size.height;
        const CGFloat banded = bounces ? (1 - 1 / (kPull * NXMotion::kRubberBandCoefficient / d + 1)) * d : 0;
        // Shown on the phone's device pixels: the nearest half point.
        EXPECT_EQ(tv->contentOffset(), CGPointMake(0, -std::floor(banded * 2 + 0.5) / 2));
        driver.advanceClock(0.2);
        driver.touchUp();
        int frames = 0;
        for (; tv->decelerating() && frames < 120; ++frames) driver.advanceClock(1.0 / 60);
        EXPECT_EQ(frames > 5, bounces) << "sprang back in " << frames << " frames";
        EXPECT_EQ(tv->contentOffset(), CGPointZero);
        EXPECT_TRUE(list->selected.empty()) << "the drag chose a row";
    }
}

// The speed a list glides on at is the finger's over its last movements: a
// finger reported again where it already is before it lifts (the desktop's
// button let go a moment after the mouse's last move) has not slowed, and
// the list glides; a finger that rested longer than a tenth of a second
// before lifting stops it.
TEST(UITableView, AFlickLiftedAMomentAfterItsLastMoveGlidesAndARestedOneStops)
{
    const struct {
        NSTimeInterval rest;
        bool glides;
    } cases[] = {{0.015, true}, {0.3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        NXUITestDriver driver;
        auto list = sixtyRows();
        auto tv = shownTable(driver, list);
        const CGPoint at = CGPointMake(160, 400);
        driver.touchDown(at);
        for (int i = 1; i <= 8; ++i) {
            driver.advanceClock(0.015);
            driver.touchMove(CGPointMake(at.x, at.y - 300.0 * i / 8));
        }
        driver.advanceClock(c.rest);
        driver.touchMove(CGPointMake(at.x, at.y - 300));
        driver.touchUp();
        EXPECT_EQ(tv->decelerating(), c.glides) << tv->contentOffset().y;
    }
}

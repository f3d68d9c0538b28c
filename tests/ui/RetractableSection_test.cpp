// Retractable table sections: a tap on a section's title row opens or closes
// it with the matching row updates, arrow and colour; content rows from an
// array with their remarks; the refusal of an owner without a table.

#include <gtest/gtest.h>

#include "platform/foundation/NSException.h"
#include "platform/testing/NXScreenLint.h"
#include "platform/testing/NXUITestDriver.h"
#include "tools/snapshot/Snapshot.h"
#include "ui/RetractableSectionController.h"

namespace {

// Turns a colour into values that EXPECT_EQ can compare, where comparing the pointers would tell
// only whether it is the same object. A null colour becomes four times -1, outside the 0 to 1
// range of the colours used here, so it matches none of them.
std::tuple<double, double, double, double> rgba(const std::shared_ptr<UIColor>& c)
{
    return c ? std::tuple{c->red, c->green, c->blue, c->alpha} : std::tuple{-1.0, -1.0, -1.0, -1.0};
}

// One content row's data. setRemark writes to the same field that remark reads, so a test can see
// when the section controller has changed the item itself.
struct Period : ArraySectionItem {
    Period(NSString a, NSString b, NSString r) : from(std::move(a)), to(std::move(b)), note(std::move(r)) {}
    NSString from, to, note;
    NSString titleStr() const override { return from; }
    NSString titleStr_1() const override { return to; }
    NSString remark() const override { return note; }
    void setRemark(const NSString& r) override { note = r; }
};

// A screen with one section controller per table section, forwarding to them.
class SectionsScreen : public UIViewController,
                       public RetractableSectionOwner,
                       public UITableViewDataSource,
                       public UITableViewDelegate {
public:
    std::shared_ptr<UITableView> table;
    // The position in this vector is the table's section number. The calls below index it
    // unchecked and rely on the table asking only for sections it was told of.
    std::vector<std::shared_ptr<RetractableSectionController>> sections;

    // A plain pointer to a table the screen goes on owning. This is the answer a section
    // controller requires of its owner.
    UITableView* tableView() const override { return table.get(); }
    std::optional<NSInteger> numberOfSectionsInTableView(UITableView*) override { return static_cast<NSInteger>(sections.size()); }
    NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger s) override { return sections[s]->numberOfRow(); }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath ip) override
    {
        return sections[ip.section]->cellForRow(ip.row);
    }
    void tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath ip) override { sections[ip.section]->didSelectCellAtRow(ip.row); }
};

class RetractableSections : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = UIViewController::init<SectionsScreen>();
        // The table is made before the section controllers, which get this screen as their owner
        // and reach the table through it.
        screen->table = UITableView::initWithFrame(CGRectMake(0, 0, 320, 300), UITableViewStylePlain);
        screen->table->setBackgroundColor(UIColor::colorWithRed(0.22, 0.27, 0.35, 1));
        screen->table->separatorStyle = UITableViewCellSeparatorStyleNone;
        // The three remarks cover the cases a row must tell apart: real text, the literal text
        // "(null)" and a nil string.
        weekdays = ArraySectionController::initWithArray(
            {std::make_shared<Period>("08:00", "12:00", "School"), std::make_shared<Period>("14:00", "17:00", "(null)"),
             std::make_shared<Period>("19:00", "21:00", NSString())},
            screen);
        weekdays->setTitle("Weekdays");
        weekdays->setHoliday("Holidays off");
        weekend = ArraySectionController::initWithArray({}, screen);
        weekend->setTitle("Weekend");
        // Fixes weekdays as section 0 and weekend as section 1. It has to come before reloadData,
        // which asks for the section and row counts.
        screen->sections = {weekdays, weekend};
        screen->table->setDataSource(screen);
        screen->table->setDelegate(screen);
        driver.window()->addSubview(screen->table);
        screen->table->reloadData();
    }
    UITableView* table() const { return screen->table.get(); }
    // The plain pointer is good only while the table holds the cell. A tap may replace cells, so
    // tests ask again after each one and do not keep the result.
    UITableViewCell* cell(NSInteger row, NSInteger section) const
    {
        return table()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section)).get();
    }
    // Tells the arrow by its image's name. A cell without an accessory image gives a nil string,
    // which matches no arrow name.
    NSString arrowOf(UITableViewCell* c) const
    {
        auto* v = dynamic_cast<UIImageView*>(c->accessoryView().get());
        return v && v->image ? v->image->name() : NSString();
    }

    NXUITestDriver driver;
    std::shared_ptr<SectionsScreen> screen;
    std::shared_ptr<ArraySectionController> weekdays, weekend;
};

}  // namespace

TEST(RetractableSectionController, RefusesAnOwnerWithoutATableView)
{
    try {
        // A plain view controller has no tableView() to offer, so the factory must throw; FAIL is
        // reached only if it returns.
        RetractableSectionController::initWithViewController(UIViewController::init());
        FAIL() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), "Wrong view controller");
        EXPECT_EQ(e.reason(), "The passed view controller to RetractableSectionController must respond to the tableView proprety");
    }
}

TEST_F(RetractableSections, ClosedSectionsShowTheirTitleRowOnly)
{
    // The title is itself a row, row 0, so a closed section has one row whatever its array holds.
    // The number in the title is the size of the array.
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(cell(0, 0)->textLabel()->text(), "Weekdays (3)");
    EXPECT_EQ(cell(0, 0)->detailTextLabel()->text(), "Holidays off");
    EXPECT_EQ(cell(0, 0)->reuseIdentifier(), "ArraySectionControllertitle");
    EXPECT_EQ(arrowOf(cell(0, 0)), "DownAccessory");
    EXPECT_EQ(cell(0, 1)->textLabel()->text(), "Weekend (0)");
    EXPECT_EQ(cell(0, 1)->detailTextLabel()->text(), "");
}

TEST_F(RetractableSections, TitleTapsOpenAndCloseWithRowUpdates)
{
    EXPECT_TRUE(driver.tapRow(table(), NSIndexPath::indexPathForRow(0, 0)));
    EXPECT_TRUE(weekdays->isOpen());
    // One title row plus three periods. Content row n shows item n - 1, so row 2 is the period
    // whose remark was "(null)".
    ASSERT_EQ(table()->numberOfRowsInSection(0), 4);
    EXPECT_EQ(cell(1, 0)->textLabel()->text(), "   08:00 -- 12:00 School");
    EXPECT_EQ(cell(2, 0)->textLabel()->text(), "   14:00 -- 17:00 ");  // "(null)" shows as nothing...
    EXPECT_EQ(weekdays->content()[1]->remark(), "");                 // ...and is cleared on the item
    EXPECT_EQ(cell(3, 0)->textLabel()->text(), "   19:00 -- 21:00 ");
    EXPECT_EQ(cell(1, 0)->reuseIdentifier(), "ArraySectionControllercontent");
    EXPECT_EQ(rgba(cell(1, 0)->textLabel()->textColor), rgba(UIColor::whiteColor()));
    EXPECT_EQ(arrowOf(cell(0, 0)), "UpAccessory");
    // No alternative title colour was set here, so this is the controller's default for an open
    // section; closing brings back black.
    EXPECT_EQ(rgba(cell(0, 0)->textLabel()->textColor), rgba(UIColor::colorWithRed(0.191, 0.264, 0.446, 1)));
    // The tap on the title selected its row, and the controller has to clear that selection again.
    EXPECT_FALSE(table()->indexPathForSelectedRow().has_value());

    EXPECT_TRUE(driver.tapRow(table(), NSIndexPath::indexPathForRow(2, 0)));  // a content row only deselects
    EXPECT_FALSE(table()->indexPathForSelectedRow().has_value());
    EXPECT_EQ(table()->numberOfRowsInSection(0), 4);

    // The same tap now closes the section: its three content rows go and the title row stays.
    EXPECT_TRUE(driver.tapRow(table(), NSIndexPath::indexPathForRow(0, 0)));
    EXPECT_FALSE(weekdays->isOpen());
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(arrowOf(cell(0, 0)), "DownAccessory");
    EXPECT_EQ(rgba(cell(0, 0)->textLabel()->textColor), rgba(UIColor::blackColor()));
}

// Styled as the program styles them for its dark rows: white titles, holiday
// notes and arrows, open and closed.
TEST_F(RetractableSections, WhiteTitlesReadOnTheirRowsOpenAndClosed)
{
    for (const auto& section : {weekdays, weekend}) {
        section->setTitleTextColor(UIColor::whiteColor());
        section->setTitleAlternativeTextColor(UIColor::whiteColor());
        section->setUseOnlyWhiteImages(true);
    }
    // The title cells were already made in SetUp, so the table has to ask for them again before
    // the new colours and arrows show.
    table()->reloadData();
    EXPECT_EQ(rgba(cell(0, 0)->detailTextLabel()->textColor), rgba(UIColor::whiteColor()));
    EXPECT_TRUE(driver.tapRow(table(), NSIndexPath::indexPathForRow(0, 0)));
    EXPECT_EQ(rgba(cell(0, 0)->detailTextLabel()->textColor), rgba(UIColor::whiteColor()));
    // Lint and picture are taken in both states, since a tap changes the title row's colour and
    // arrow as well as the rows below it.
    EXPECT_TRUE(NXLintViewTree(table()).empty());
    EXPECT_TRUE(snapshot::viewMatchesExpected(table(), "tests/ui/snapshots/sections-open"));
    EXPECT_TRUE(driver.tapRow(table(), NSIndexPath::indexPathForRow(0, 0)));
    EXPECT_TRUE(NXLintViewTree(table()).empty());
    EXPECT_TRUE(snapshot::viewMatchesExpected(table(), "tests/ui/snapshots/sections-closed"));
}

TEST_F(RetractableSections, AnEmptySectionOnlyTurnsItsArrow)
{
    // Set without a reload: the colour is first needed when the tap opens the section and its
    // title row is styled anew.
    weekend->setTitleAlternativeTextColor(UIColor::redColor());
    EXPECT_TRUE(driver.tapRow(table(), NSIndexPath::indexPathForRow(0, 1)));
    EXPECT_TRUE(weekend->isOpen());
    // Open, but with an empty array there is nothing to insert: the count stays at the title's one
    // row, and only arrow and colour tell the state.
    EXPECT_EQ(table()->numberOfRowsInSection(1), 1);
    EXPECT_EQ(arrowOf(cell(0, 1)), "UpAccessory");
    EXPECT_EQ(rgba(cell(0, 1)->textLabel()->textColor), rgba(UIColor::redColor()));
    // White arrows when asked for, the white one always when highlighted.
    weekend->setUseOnlyWhiteImages(true);
    // The second tap closes the section, hence the down arrow, and now picks the white one because
    // of the flag set just before.
    EXPECT_TRUE(driver.tapRow(table(), NSIndexPath::indexPathForRow(0, 1)));
    EXPECT_EQ(arrowOf(cell(0, 1)), "DownAccessoryWhite");
    EXPECT_EQ(dynamic_cast<UIImageView*>(cell(0, 1)->accessoryView().get())->highlightedImage->name(), "DownAccessoryWhite");
}

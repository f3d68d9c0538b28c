// The statistics screens driven against the double: the percentage row, the
// records home with its two category pages and the day picker, the ranking
// with the double's pie chart, and the paged record browser.
#include <gtest/gtest.h>

#include <cmath>

#include "app/AppText.h"
#include "app/LoginViewController.h"
#include "http/NXHTTPRequest.h"
#include "pc/ListViewController.h"
#include "pc/GameRankingViewController.h"
#include "pc/UrlRankingViewController.h"
#include "pc/RecordHomeViewController.h"
#include "pc/RecordViewController.h"
#include "pc/StatisticsCommon.h"
#include "platform/cfnetwork/NSURL.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"
#include "protocol/Internet.h"
#include "tests/pc/ScreenLint.h"
#include "tests/pc/StatisticsFixture.h"
#include "tools/service-double/ChartImages.h"
#include "tools/snapshot/Snapshot.h"
#include "ui/MonthCalendarView.h"

namespace {

// ---- Percentage rows ---------------------------------------------------------

struct RowCase {
    // May lie outside 0 to 100 or be no number at all. The text keeps a finite value as given,
    // while the bar's share is held between 0 and 1.
    double percent;
    const char* text;
    double barShare;  // of the full bar
};

// Builds a row the way a table cell would use it: title, colour and percent are in place before
// view() is first called, because that call loads the view from them. Setting them afterwards
// would test a different path.
std::shared_ptr<PercentView> loadedRow(double percent)
{
    auto row = UIViewController::init<PercentView>();
    row->frame = CGRectMake(0, 0, 320, 44);
    row->title = "Study";
    row->color = UIColor::redColor();
    row->percent = percent;
    row->view();
    return row;
}

// Text and bar treat odd input differently. 150 reads "150.00%" over a full bar and -5 reads
// "-5.00%" over an empty one, while NaN and infinity give "0.00%" and an empty bar, so no such
// value reaches the label or the frame's width.
TEST(PercentRow, TheBarIsTheShareOfTheFullLengthAndTheLabelItsValue)
{
    // A second row on which only loadView() is called keeps its bar as first laid out. It supplies
    // the full length, so the expected widths follow the layout rather than a number copied into
    // the test.
    auto reference = UIViewController::init<PercentView>();
    reference->loadView();
    const CGRect bar = reference->colorLabel->frame();
    for (const RowCase& c : std::vector<RowCase>{{37.5, "37.50%", 0.375},
                                                 {100, "100.00%", 1},
                                                 {0, "0.00%", 0},
                                                 {150, "150.00%", 1},
                                                 {-5, "-5.00%", 0},
                                                 {std::nan(""), "0.00%", 0},
                                                 {INFINITY, "0.00%", 0}}) {
        SCOPED_TRACE(c.percent);
        auto row = loadedRow(c.percent);
        EXPECT_EQ(row->percentLabel->text(), c.text);
        EXPECT_EQ(row->buttonTitle->text(), "Study");
        // Loading the row moves the bar 3 points left of its laid-out place, whatever the percent.
        // The row with an empty bar is moved as well.
        EXPECT_EQ(row->colorLabel->frame().origin.x, bar.origin.x - 3);
        // An exact comparison is possible because the shares used are 0, 0.375 and 1, which have
        // exact binary values. A share such as 0.1 might need a tolerance here.
        EXPECT_EQ(row->colorLabel->frame().size.width, bar.size.width * c.barShare);
        EXPECT_EQ(row->view()->frame().size.width, 320);
    }
}

// Unlike the row above, this bar's label shows the held value too: 150 reads "100.00%", the same
// as 100. Both percents must therefore give identical labels and lengths.
TEST(PercentRow, TheCodeBuiltBarHoldsSharesOverAHundredToAFullBar)
{
    for (double percent : {150.0, 100.0}) {
        // The subviews are reached by position, so their order matters: 0 is the percent label and
        // 2 is the bar, whose own first subview carries the name. Adding a view in front of them
        // breaks the casts below.
        auto bar = PercentWithLabel::initWithFrame(CGRectMake(0, 0, 300, 50), UIColor::greenColor(), percent, "Games");
        // W = 150, H = 40: the bar is W + 20 long, the label reads 100.00%.
        ASSERT_EQ(bar->subviews().size(), 3u);
        EXPECT_EQ(dynamic_cast<UILabel*>(bar->subviews()[0].get())->text(), "100.00%");
        EXPECT_EQ(bar->subviews()[2]->frame().size.width, 170);
        EXPECT_EQ(dynamic_cast<UILabel*>(bar->subviews()[2]->subviews()[0].get())->text(), "Games");
    }
    auto half = PercentWithLabel::initWithFrame(CGRectMake(0, 0, 300, 50), UIColor::greenColor(), 50, "Games");
    // The 20 points are a fixed part that does not shrink with the share: 150 * 0.5 + 20 = 95, not
    // half of the full bar's 170.
    EXPECT_EQ(half->subviews()[2]->frame().size.width, 95);
}

// The rules for a count as text: leading blanks are skipped, digits are read up to the first other
// character, and text that starts with something else counts as 0. A negative or null value is 0
// too, and a number too long for the type stops at the largest long long instead of wrapping.
TEST(PercentRow, CountsAreReadLeniantlyAndSharesOfANothingAreZero)
{
    EXPECT_EQ(countValue("12"), 12);
    EXPECT_EQ(countValue(" 7 visits"), 7);
    EXPECT_EQ(countValue("x12"), 0);
    EXPECT_EQ(countValue("-5"), 0);
    EXPECT_EQ(countValue(NSString()), 0);
    EXPECT_EQ(countValue("99999999999999999999999"), std::numeric_limits<long long>::max());
    // A total of 0 gives a share of 0 instead of a division by zero. A day whose counts are all 0
    // relies on this when its bars are drawn.
    EXPECT_EQ(shareOf(5, 0), 0);
    // Counts past 32 bits still share exactly.
    EXPECT_EQ(PercentView::percentText(shareOf(3000000000LL, 3000000000LL + 2000000000LL)), "60.00%");
}

// ---- The records home and its pages -----------------------------------------

class RecordsHome : public StatisticsFixture {
protected:
    // Replies, faults and gates that a test wants for the first load have to be set before this
    // call, since showing the home starts the requests of both pages.
    void open()
    {
        home = UIViewController::init<RecordHomeViewController>();
        nav = UINavigationController::initWithRootViewController(home);
        driver->show(nav);
    }
    // Both pages reported; the loading boxes have faded.
    bool loaded()
    {
        // The refresh button is the signal that loading has ended: it is disabled while a page is
        // still reading and enabled once both have reported, also when one of them failed. True
        // therefore means finished, not that there are rows.
        const bool done = driver->pumpUntil([&] { return home->navigationItem()->rightBarButtonItem->enabled; }, 10);
        // Runs after the wait and whatever its outcome, so the result is kept in done first.
        // Without these two seconds the loading boxes could still cover rows that a test taps or
        // compares as pictures.
        driver->advanceClock(2);
        return done;
    }
    void TearDown() override
    {
        // Lets go of this fixture's own hold on the screen before the base takes the world down,
        // so that the screen is not kept alive by it past that point.
        home.reset();
        StatisticsFixture::TearDown();
    }
    // Gives rows as "37.50% Games", in the order they stand on screen. Hidden parts of the page
    // are skipped, so a page showing its no-data view instead of rows gives an empty list.
    std::vector<std::string> labels(UIView* page)
    {
        std::vector<std::string> out;
        for (auto* row : percentRows(page)) out.push_back(row->percentLabel->text().str() + " " + row->title.str());
        return out;
    }
    // A finger on a day of the picker's month, December 2026 (the 1st is a
    // Tuesday).
    bool tapCalendarDay(RequestTimeSelect& picker, int day)
    {
        // Looked up anew on each call, because a memory warning can release the picker's view and
        // the calendar with it. When there is none the result is false, which the caller's
        // assertion reports.
        auto* calendar = dynamic_cast<MonthCalendarView*>(picker.view()->viewWithTag(RequestTimeSelect::kCalendarTag));
        if (!calendar) return false;
        const int first = calendar->getMonthWeekday(calendar->currentMonthDate());
        // Turns a day into a cell counted from 0. Both the day and the first weekday count from 1,
        // hence the 2. With first = 3, day 1 falls in cell 2 and day 6 in cell 7, the first cell
        // of the second row.
        const int i = day + first - 2;
        // Cells are 45 points wide, so 22 is about the middle of a column, and 17 points lies
        // inside the row below the title. Cell 7 gives x = 22 and y = one row height + the title +
        // 17. Converting to a null view gives window coordinates, which the driver taps in.
        return driver->tapAt(calendar->convertPoint(
            CGPointMake((i % 7) * 45 + 22, (i / 7) * MonthCalendarView::kRowHeight + MonthCalendarView::kTitleHeight + 17),
            nullptr));
    }
    // Held beside nav so that tests can reach the pages and buttons directly, also while another
    // screen is on top.
    std::shared_ptr<RecordHomeViewController> home;
};

// Follows one load from the replies to the screen: the entries are cut to ten, sorted by count,
// summed, and drawn as rows whose text and bar both come from that sum. The tabs are then tapped
// to check that scroll offset, page control and selected button move together.
TEST_F(RecordsHome, BothPagesShowTheTenLargestCategoriesWithBarsOfTheirShare)
{
    // 25 web categories with counts 1..25; the ten shown are 25..16 (sum 205).
    service.reply("RQUrlTypeBrowse", listBody("Type", numbered("Web", 25, [](int i) { return i; })));
    service.reply("RQGameTypeBrowse", listBody("Type", {{"Games", 30}, {"Study", 10}, {"Office", 25}, {"Chat", 15}}));
    open();
    ASSERT_TRUE(loaded());

    UrlTypeViewController* web = home->utvc.get();
    // Ten categories and the head row in front of them. A category's row number is thus its rank
    // counted from 1, which the row taps in later tests depend on.
    ASSERT_EQ(web->tableview->numberOfRowsInSection(0), 11);
    // The sum of the ten counts kept, (25 + 16) * 5 = 205. It is neither the 25 of the reply's
    // TotalRecord nor the 325 that all 25 counts add up to.
    EXPECT_EQ(web->totalRecord, 205);
    const auto rows = percentRows(web->view().get());
    // Stops the test when too few rows were drawn. The loop below would otherwise pass without
    // having looked at anything.
    ASSERT_GE(rows.size(), 5u);  // the rows in view
    auto reference = UIViewController::init<PercentView>();
    reference->loadView();
    const CGFloat full = reference->colorLabel->frame().size.width;  // the interface file's full bar
    for (size_t i = 0; i < rows.size(); ++i) {
        // The rows come top to bottom and the counts fall by one from 25, so row i holds count 25
        // - i. The first row reads 25 * 100 / 205 = "12.20%".
        const long long count = 25 - static_cast<long long>(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->title, NSString("Web" + std::to_string(count)));
        EXPECT_EQ(rows[i]->percentLabel->text(), PercentView::percentText(count * 100.0 / 205));
        // shareOf gives a percentage, not a fraction, hence the division by 100. For 25 of 205 the
        // bar is about 0.122 of its full length.
        EXPECT_EQ(rows[i]->colorLabel->frame().size.width, full * shareOf(count, 205) / 100);
        // The row's texts stay in the cell's content area, clear of its
        // disclosure indicator.
        auto* cell = dynamic_cast<UITableViewCell*>(rows[i]->view()->superview());
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->accessoryType, UITableViewCellAccessoryDisclosureIndicator);
        const CGRect content = cell->contentView()->frame();
        for (UILabel* text : {rows[i]->buttonTitle.get(), rows[i]->percentLabel.get()}) {
            // The labels lie inside the row's view, not directly in the cell. Their bounds are
            // converted to the cell's coordinates, the ones the content view's frame is given in,
            // as the comparison would mean nothing otherwise.
            const CGRect inCell = text->convertRect(text->bounds(), cell);
            EXPECT_GE(inCell.origin.x, content.origin.x);
            EXPECT_LE(CGRectGetMaxX(inCell), CGRectGetMaxX(content));
        }
    }
    // The shown counts from the largest down, with a comma after the last one too. This is the
    // form the pie chart's list parameter takes.
    EXPECT_EQ(web->imgURL, "25,24,23,22,21,20,19,18,17,16,");

    // The software page's base is every entry of the reply: 80.
    EXPECT_EQ(labels(home->gtvc->view().get()),
              (std::vector<std::string>{"37.50% Games", "31.25% Office", "18.75% Chat", "12.50% Study"}));
    // Both requests asked for the day shown.
    for (const char* type : {"RQUrlTypeBrowse", "RQGameTypeBrowse"})
        EXPECT_NE(sent(type).back().message.find("<DataDate>2026-12-07</DataDate>"), std::string::npos) << type;
    EXPECT_EQ(home->dateLabel->text(), "2026-12-07");
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/records-home"));

    // The second tab scrolls to the software page and selects only itself.
    ASSERT_TRUE(driver->tap(home->secondBtn.get()));
    // Gives the scroll started by the tap time to finish. The offset and the picture read next
    // would otherwise be from the middle of the movement.
    driver->advanceClock(0.5);
    // A page of this scroll view is 294 points wide, not the full 320 of the screen, so the second
    // page starts here.
    EXPECT_EQ(home->scrollview->contentOffset().x, 294);
    EXPECT_EQ(home->pageControl->currentPage(), 1);
    EXPECT_TRUE(home->secondBtn->selected());
    EXPECT_FALSE(home->firstBtn->selected());
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/by-type"));
    ASSERT_TRUE(driver->tap(home->firstBtn.get()));
    driver->advanceClock(0.5);
    EXPECT_EQ(home->scrollview->contentOffset().x, 0);
    EXPECT_EQ(home->pageControl->currentPage(), 0);
    EXPECT_TRUE(home->firstBtn->selected());
}

// The pages and the one shown are the screen's own: the software page, left
// for a screen pushed over it while a memory warning releases the view,
// comes back with its bars once both pages have read the day again.
TEST_F(RecordsHome, TheSoftwarePageComesBackAsItWasAfterAMemoryWarning)
{
    open();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(driver->tap(home->secondBtn.get()));
    driver->advanceClock(1);
    // Rendered a second after the tab was tapped, when the scrolling has ended, so that the
    // picture is of a resting screen and can be matched again later.
    const snapshot::Image before = snapshot::renderView(nav->view().get());
    // The home must be covered before the warning: a controller whose view is on screen keeps it,
    // and the rebuild under test would not take place.
    nav->pushViewController(UIViewController::init(), false);
    UIApplication::sharedApplication().receiveMemoryWarning();
    EXPECT_FALSE(home->isViewLoaded());
    nav->popViewControllerAnimated(false);
    // The rebuilt home reads the day again. Waiting for both pages keeps the comparison from being
    // made against empty tables and loading boxes.
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(home->secondBtn->selected());
    EXPECT_TRUE(snapshot::matches(before, snapshot::renderView(nav->view().get())));
}

// A page whose view a memory warning released while it held its categories
// builds its view again and reads the day again, its new table empty until
// the reply comes.
TEST_F(RecordsHome, APageReleasedWhileItHeldItsCategoriesLoadsAgain)
{
    service.reply("RQUrlTypeBrowse", listBody("Type", numbered("Web", 5, [](int i) { return i; })));
    open();
    ASSERT_TRUE(loaded());
    UrlTypeViewController* page = home->utvc.get();
    ASSERT_FALSE(page->topTenList.empty());
    // Taking the page's view out of its parent is what lets the warning release it. The page
    // itself lives on in the home, with whatever data it still holds.
    page->view()->removeFromSuperview();
    page->didReceiveMemoryWarning();
    ASSERT_FALSE(page->isViewLoaded());
    // Counted before view() is called, since that call sends the new request. The last line can
    // then tell one reload from none or two.
    const size_t asked = sent("RQUrlTypeBrowse").size();
    // Building the view makes a new table ask the page for its rows while the day has not been
    // read again. Row count and list have to agree at that moment, or a row would be looked up
    // that is not there.
    EXPECT_NO_THROW(page->view());
    ASSERT_TRUE(driver->pumpUntil([&] { return !page->topTenList.empty(); }, 10));
    EXPECT_EQ(sent("RQUrlTypeBrowse").size(), asked + 1);
}

// Keeps one page waiting to show that the buttons depend on both reports, then reloads twice to
// show that nothing is left over from the load before: no extra request, no doubled list, no
// second row view in a cell.
TEST_F(RecordsHome, TheBarButtonsWaitForBothPagesAndReloadsNeitherPileUpNorGrow)
{
    // The reply handler refers to this gate, so it has to outlive the requests of that type. Once
    // released it stays open, and the two reloads further down pass through without waiting.
    Gate gate;
    service.reply("RQUrlTypeBrowse", listBody("Type", {{"Study", 30}, {"News", 10}}));
    replyAfter(gate, "RQGameTypeBrowse", listBody("Type", {{"Games", 6}}));
    open();
    EXPECT_FALSE(home->navigationItem()->rightBarButtonItem->enabled);
    // The web page reported; the software page has not.
    ASSERT_TRUE(driver->pumpUntil([&] { return !labels(home->utvc->view().get()).empty(); }, 10));
    EXPECT_EQ(labels(home->utvc->view().get()), (std::vector<std::string>{"75.00% Study", "25.00% News"}));
    EXPECT_FALSE(home->navigationItem()->rightBarButtonItem->enabled);
    gate.release();
    ASSERT_TRUE(loaded());

    // Reloading redraws the same cells: one row view each, the same list.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(driver->tapBarButtonItem(home->navigationItem()->rightBarButtonItem.get()));
        EXPECT_FALSE(home->navigationItem()->rightBarButtonItem->enabled);
        ASSERT_TRUE(loaded());
    }
    // One request for the opening and one for each of the two taps. A higher number would mean
    // that a reload started more than one fetch.
    EXPECT_EQ(sent("RQUrlTypeBrowse").size(), 3u);
    EXPECT_EQ(labels(home->utvc->view().get()), (std::vector<std::string>{"75.00% Study", "25.00% News"}));
    // The list is built anew on each load. Appending to the old one would give
    // "30,10,30,10,30,10," after two reloads and a chart with repeated slices.
    EXPECT_EQ(home->utvc->imgURL, "30,10,");
    for (const auto& cell : home->utvc->tableview->visibleCells()) {
        int rowViews = 0;
        // Counts the subviews that belong to a percentage row. A reused cell has to drop its old
        // row view before taking a new one, or rows would pile up on top of each other. The limit
        // is at most one because the head row's cell need not hold any.
        for (const auto& v : cell->subviews()) rowViews += dynamic_cast<PercentView*>(v->viewController()) ? 1 : 0;
        EXPECT_LE(rowViews, 1);
    }
}

// Three days without usable numbers: entries that are all 0, a reply without entries, and a
// request that fails. Categories with a count of 0 are still listed, while the other two leave the
// table without rows.
TEST_F(RecordsHome, AllCountsZeroAndEmptyOrFailedDaysLoadWithoutFailing)
{
    service.reply("RQUrlTypeBrowse", listBody("Type", {{"Study", 0}, {"News", 0}}));
    service.reply("RQGameTypeBrowse", "<TotalRecord>0</TotalRecord>");
    open();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(labels(home->utvc->view().get()), (std::vector<std::string>{"0.00% Study", "0.00% News"}));
    for (auto* row : percentRows(home->utvc->view().get())) EXPECT_EQ(row->colorLabel->frame().size.width, 0);
    EXPECT_FALSE(home->gtvc->dataNotFound->hidden());
    EXPECT_EQ(home->gtvc->lblNoData->text(), localized("gametypeviewctrl_nodata"));
    // With no entries the head row is gone as well, so the table has 0 rows and not 1.
    EXPECT_EQ(home->gtvc->tableview->numberOfRowsInSection(0), 0);

    // No reply at all: the page still reports, so the bar comes back.
    service.fault("RQUrlTypeBrowse", servicedouble::Fault::Http500);
    EXPECT_TRUE(driver->tapBarButtonItem(home->navigationItem()->rightBarButtonItem.get()));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(home->utvc->tableview->numberOfRowsInSection(0), 0);
}

// Walks the whole path from a category to its records, first for web sites and then for programs.
// The row's page remembers the category, the picker hands the chosen day back to that page, and
// the records open above the picker. Days outside the window stop at an alert.
TEST_F(RecordsHome, ARowAsksForADayAndThePickerAcceptsOnlyTheServicesLastThreeDays)
{
    service.reply("RQUrlTypeBrowse", listBody("Type", {{"Study", 30}, {"News", 10}, {"Games", 5}}));
    service.reply("RQGameTypeBrowse", listBody("Type", {{"Games", 6}, {"Office", 2}}));
    service.reply("RQUrlAccess", "<TotalRecord>3</TotalRecord>"
                                 "<List><Url>news.example.org</Url><Num>2</Num><VisitedTime>2026-12-06 10:00:00</VisitedTime></List>"
                                 "<List><Url>www.example.edu</Url><Num>12</Num><VisitedTime>2026-12-06 11:00:00</VisitedTime></List>"
                                 "<List><Url>daily.example.net</Url><Num>5</Num><VisitedTime>2026-12-06 12:00:00</VisitedTime></List>");
    service.reply("RQGameAccess", "<TotalRecord>2</TotalRecord>"
                                  "<List><GameName>Chess</GameName><Num>4</Num><VisitedTime>2026-12-07 08:00:00</VisitedTime></List>"
                                  "<List><GameName>Word Processor</GameName><Num>9</Num><VisitedTime>2026-12-07 08:30:00</VisitedTime></List>");
    open();
    ASSERT_TRUE(loaded());

    // The empty head row has no height for a finger; row 2 opens the picker for the web page.
    EXPECT_FALSE(driver->tapRow(home->utvc->tableview.get(), NSIndexPath::indexPathForRow(0, 0)));
    driver->advanceClock(0.5);
    EXPECT_EQ(nav->topViewController(), home);
    // Row 0 is the head row, so row 2 is the second category by count: News with 10, after Study
    // with 30.
    EXPECT_TRUE(driver->tapRow(home->utvc->tableview.get(), NSIndexPath::indexPathForRow(2, 0)));
    ASSERT_TRUE(driver->pumpUntil([&] { return nav->topViewController() != home; }));
    driver->advanceClock(0.5);
    auto picker = std::dynamic_pointer_cast<RequestTimeSelect>(nav->topViewController());
    ASSERT_NE(picker, nullptr);
    // The picker serves both pages and tells them apart by this number: 0 for the web page, 1 for
    // the software page.
    EXPECT_EQ(picker->preCtrlType(), 0);
    EXPECT_EQ(picker->preCtrlView(), home->utvc);
    EXPECT_EQ(home->utvc->selectedType(), "News");
    ASSERT_NE(picker->view()->viewWithTag(RequestTimeSelect::kCalendarTag), nullptr);
    auto tapDay = [&](int day) { return tapCalendarDay(*picker, day); };
    ASSERT_TRUE(tapDay(6));
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/range-picker"));
    ASSERT_TRUE(driver->tap(picker->searchButton().get()));
    EXPECT_EQ(driver->visibleAlert(), nullptr);
    EXPECT_EQ(home->utvc->curSelectShowTime, "2026-12-06");

    // The category's records of that day open above the picker.
    ASSERT_TRUE(driver->pumpUntil([&] { return nav->topViewController() != picker; }, 10));
    driver->advanceClock(0.5);
    auto records = std::dynamic_pointer_cast<ListViewController>(nav->topViewController());
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->type(), 4);
    EXPECT_EQ(records->byTypeName(), "News");
    EXPECT_EQ(records->selectdate(), "2026-12-06");
    ASSERT_EQ(sent("RQUrlAccess").size(), 1u);
    EXPECT_NE(sent("RQUrlAccess")[0].message.find("<DataDate>2026-12-06</DataDate>"), std::string::npos);
    // The reply gives 2, 12 and 5 in that order. The list puts them as 12, 5, 2, so its first and
    // last entries are the reply's second and first.
    ASSERT_EQ(records->list().size(), 3u);  // largest count first
    EXPECT_EQ(std::dynamic_pointer_cast<InternetMessage>(records->list()[0])->url(), "www.example.edu");
    EXPECT_EQ(std::dynamic_pointer_cast<InternetMessage>(records->list()[2])->url(), "news.example.org");
    EXPECT_EQ(records->tableview->numberOfRowsInSection(0), 3);
    // Back returns to the picker.
    ASSERT_TRUE(driver->tap(dynamic_cast<UIButton*>(records->navigationItem()->leftBarButtonItem->customView.get())));
    driver->advanceClock(0.5);
    EXPECT_EQ(nav->topViewController(), picker);

    // Four days back and a day ahead are refused with the number 3.
    for (int day : {4, 8}) {
        SCOPED_TRACE(day);
        ASSERT_TRUE(tapDay(day));
        ASSERT_TRUE(driver->tap(picker->searchButton().get()));
        auto* alert = dynamic_cast<UIAlertView*>(driver->visibleAlert());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message, localized("requestTimeselect_infostart").str() + "3" + localized("requestTimeselect_infoend").str());
        driver->pressAlertButton(0);
        driver->advanceClock(0.5);
    }
    // A refused day must not reach the page: the one accepted before stays in force.
    EXPECT_EQ(home->utvc->curSelectShowTime, "2026-12-06");

    // Back, and the software page's row opens the picker of type 1.
    ASSERT_TRUE(driver->tap(dynamic_cast<UIButton*>(picker->navigationItem()->leftBarButtonItem->customView.get())));
    driver->advanceClock(0.5);
    ASSERT_EQ(nav->topViewController(), home);
    // The row tapped next has to be on screen, and the software page is scrolled out of view until
    // its tab is chosen.
    ASSERT_TRUE(driver->tap(home->secondBtn.get()));  // the software page
    driver->advanceClock(0.5);
    EXPECT_TRUE(driver->tapRow(home->gtvc->tableview.get(), NSIndexPath::indexPathForRow(1, 0)));
    driver->advanceClock(0.5);
    auto second = std::dynamic_pointer_cast<RequestTimeSelect>(nav->topViewController());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->preCtrlType(), 1);
    // Untouched, the calendar gives today: the service's day; the programs of
    // the category follow, a short page ending in the more row.
    ASSERT_TRUE(driver->tap(second->searchButton().get()));
    // The software page keeps its day in curSelectTime, the web page in curSelectShowTime. Code
    // that handles both pages has to use the right one of the two.
    EXPECT_EQ(home->gtvc->curSelectTime, "2026-12-07");
    ASSERT_TRUE(driver->pumpUntil([&] { return nav->topViewController() != second; }, 10));
    auto programs = std::dynamic_pointer_cast<ListViewController>(nav->topViewController());
    ASSERT_NE(programs, nullptr);
    EXPECT_EQ(programs->type(), 5);
    EXPECT_EQ(programs->byTypeName(), "Games");
    ASSERT_EQ(sent("RQGameAccess").size(), 1u);
    EXPECT_NE(sent("RQGameAccess")[0].message.find("<DataDate>2026-12-07</DataDate>"), std::string::npos);
    ASSERT_EQ(programs->list().size(), 2u);
    // The reply lists Chess with 4 before Word Processor with 9, so the first place shows that
    // programs are sorted by count as well.
    EXPECT_EQ(std::dynamic_pointer_cast<GameMessage>(programs->list()[0])->gameName(), "Word Processor");
    EXPECT_TRUE(programs->hasMoreRow());
}

// The web page's category row 2 ("News") asks for a day: the picker on top.
static std::shared_ptr<RequestTimeSelect> pickerOfRow2(NXUITestDriver& driver, UINavigationController& nav,
                                                       RecordHomeViewController& home)
{
    EXPECT_TRUE(driver.tapRow(home.utvc->tableview.get(), NSIndexPath::indexPathForRow(2, 0)));
    // The outcome of the wait is not checked here. If no picker opened, the home is still on top,
    // the cast below gives null, and the caller's own assertion reports it.
    driver.pumpUntil([&] { return nav.topViewController().get() != &home; });
    driver.advanceClock(0.5);
    return std::dynamic_pointer_cast<RequestTimeSelect>(nav.topViewController());
}

// This reply is the same whatever day is asked for. Tests that use it have to look at the DataDate
// of the request sent to know which day was meant.
static const char* const kNewsOfTheDay =
    "<TotalRecord>1</TotalRecord><List><Url>news.example.org</Url><Num>2</Num><VisitedTime>2026-12-07 08:00:00</VisitedTime></List>";

// The home of two web categories loaded, and the picker of "News" on top;
// the day's news records answer a search. Null when it does not open.
class NewsPicker : public RecordsHome {
protected:
    // Both replies are set before the home opens, and the picker is sought only once loading has
    // ended, as row 2 does not exist earlier. Callers have to check for null before they use the
    // result.
    std::shared_ptr<RequestTimeSelect> newsPicker()
    {
        service.reply("RQUrlTypeBrowse", listBody("Type", {{"Study", 30}, {"News", 10}}));
        service.reply("RQUrlAccess", kNewsOfTheDay);
        open();
        return loaded() ? pickerOfRow2(*driver, *nav, *home) : nullptr;
    }
};

// A day other than today chosen, its records open over the picker: a memory
// warning releases the picker's view, and Back shows the picker still on that
// day, whose records a second search asks for again.
TEST_F(NewsPicker, ItsChosenDayOutlivesAMemoryWarningUnderItsRecords)
{
    auto picker = newsPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(tapCalendarDay(*picker, 6));
    driver->layout();
    // Taken after the day is marked and before the search, so it shows the picker with the 6th
    // chosen. The layout call before it makes sure that the marked day is in place when the
    // picture is drawn.
    const snapshot::Image chosen = snapshot::renderView(nav->view().get());
    ASSERT_TRUE(driver->tap(picker->searchButton().get()));
    ASSERT_TRUE(driver->pumpUntil([&] { return nav->topViewController() != picker; }, 10));
    driver->advanceClock(0.5);
    auto records = std::dynamic_pointer_cast<ListViewController>(nav->topViewController());
    ASSERT_NE(records, nullptr);

    // The records cover the picker here, so its view is released while the picker itself stays in
    // the navigation stack. The chosen day must be kept in the controller and not in the calendar
    // view.
    UIApplication::sharedApplication().receiveMemoryWarning();
    ASSERT_FALSE(picker->isViewLoaded());
    ASSERT_TRUE(driver->tap(dynamic_cast<UIButton*>(records->navigationItem()->leftBarButtonItem->customView.get())));
    driver->advanceClock(0.5);
    ASSERT_EQ(nav->topViewController(), picker);
    driver->layout();
    EXPECT_TRUE(snapshot::matches(chosen, snapshot::renderView(nav->view().get())));
    // No day is tapped this time. The date in the second request can only come from what the
    // picker remembered, and a picker that had fallen back to today would ask for the 7th.
    ASSERT_TRUE(driver->tap(picker->searchButton().get()));
    ASSERT_TRUE(driver->pumpUntil([&] { return sent("RQUrlAccess").size() == 2; }, 10));
    EXPECT_NE(sent("RQUrlAccess")[1].message.find("<DataDate>2026-12-06</DataDate>"), std::string::npos);
    // Nothing is checked here. The second search opens its list before the test ends, so that the
    // fixture is not taken down in the middle of a fetch or a transition.
    driver->pumpUntil([&] { return nav->topViewController() != picker; }, 10);
    driver->advanceClock(2);
}

// The month turned to is the picker's own too: a memory warning while a
// screen is pushed over it brings the picker back on that month.
TEST_F(NewsPicker, TheMonthTurnedToOutlivesAMemoryWarning)
{
    auto picker = newsPicker();
    ASSERT_NE(picker, nullptr);
    // Fetches the calendar on each use instead of keeping a pointer. The one seen before the
    // memory warning is destroyed with the view, and a kept pointer would dangle.
    auto calendarOf = [&] { return dynamic_cast<MonthCalendarView*>(picker->view()->viewWithTag(RequestTimeSelect::kCalendarTag)); };
    // This point lies near the left end of the calendar's title, where a tap turns back one month,
    // from December to November.
    ASSERT_TRUE(driver->tapAt(calendarOf()->convertPoint(CGPointMake(20, 30), nullptr)));
    driver->advanceClock(1);
    ASSERT_EQ(calendarOf()->currentMonthDate().month, 11);
    driver->layout();
    const snapshot::Image turned = snapshot::renderView(calendarOf());

    nav->pushViewController(UIViewController::init(), false);
    UIApplication::sharedApplication().receiveMemoryWarning();
    ASSERT_FALSE(picker->isViewLoaded());
    nav->popViewControllerAnimated(false);
    driver->layout();
    EXPECT_EQ(calendarOf()->currentMonthDate().month, 11);
    EXPECT_EQ(calendarOf()->currentMonthDate().year, 2026);
    EXPECT_TRUE(snapshot::matches(turned, snapshot::renderView(calendarOf())));
}

// A failed fetch still opens the list, though empty, and that list has to keep its day so that its
// refresh button can ask again. No day was tapped, so the day is the 7th in both requests.
TEST_F(RecordsHome, RecordsThatFailedToLoadAreAskedForThatDayAgainByRefresh)
{
    service.reply("RQUrlTypeBrowse", listBody("Type", {{"Study", 30}, {"News", 10}}));
    service.fault("RQUrlAccess", servicedouble::Fault::Http500);
    open();
    ASSERT_TRUE(loaded());
    auto picker = pickerOfRow2(*driver, *nav, *home);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(driver->tap(picker->searchButton().get()));
    ASSERT_TRUE(driver->pumpUntil([&] { return nav->topViewController() != picker; }, 10));
    driver->advanceClock(0.5);
    auto records = std::dynamic_pointer_cast<ListViewController>(nav->topViewController());
    ASSERT_NE(records, nullptr);
    EXPECT_TRUE(records->list().empty());

    // The fault is lifted before the refresh tap, because the request goes out at that tap and
    // would fail like the first one.
    service.fault("RQUrlAccess", servicedouble::Fault::None);
    service.reply("RQUrlAccess", kNewsOfTheDay);
    EXPECT_TRUE(driver->tapBarButtonItem(records->navigationItem()->rightBarButtonItem.get()));
    ASSERT_TRUE(waitFor("RQUrlAccess", 2));
    EXPECT_NE(sent("RQUrlAccess")[1].message.find("<DataDate>2026-12-07</DataDate>"), std::string::npos);
    ASSERT_TRUE(driver->pumpUntil([&] { return records->list().size() == 1; }, 10));
    driver->advanceClock(2);
}

TEST_F(NewsPicker, ASearchTappedAgainWhileItsRecordsComeOpensOneList)
{
    auto picker = newsPicker();
    ASSERT_NE(picker, nullptr);
    // Holding the reply keeps the first fetch open for as long as the test needs. Without it the
    // list might open before the second tap, and that tap would no longer fall into the time being
    // tested.
    service.hold("RQUrlAccess");
    ASSERT_TRUE(driver->tap(picker->searchButton().get()));
    ASSERT_TRUE(service.waitForHeld("RQUrlAccess"));
    ASSERT_TRUE(driver->tap(picker->searchButton().get()));
    driver->advanceClock(0.5);
    service.release("RQUrlAccess");
    ASSERT_TRUE(driver->pumpUntil([&] { return nav->topViewController() != picker; }, 10));
    // Every fetch has ended and handed its list over.
    ASSERT_TRUE(NSThread::joinDetachedThreads(10));
    driver->pumpUntil([] { return false; }, 0.1);
    driver->advanceClock(1);
    size_t lists = 0;
    // Looks through the whole navigation stack and not just at its top, where a second list would
    // hide the first.
    for (const auto& screen : nav->viewControllers()) lists += std::dynamic_pointer_cast<ListViewController>(screen) != nullptr;
    EXPECT_EQ(lists, 1u);
    EXPECT_EQ(sent("RQUrlAccess").size(), 1u);
}

// Logged in before midnight, the parent still has today (and the two days
// before it) after midnight.
TEST_F(RecordsHome, TodayIsAcceptedAfterMidnight)
{
    service.reply("RQUrlTypeBrowse", listBody("Type", {{"Study", 30}, {"News", 10}}));
    service.reply("RQUrlAccess", kNewsOfTheDay);
    open();
    ASSERT_TRUE(loaded());
    // 09:00 plus 15 hours is midnight. The service's time was set once, at the start, so the
    // picker has to let it run on with the clock: measured against a fixed 7 December, today would
    // be a day ahead and refused.
    driver->advanceClock(15 * 3600);  // Tuesday 00:00
    auto picker = pickerOfRow2(*driver, *nav, *home);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(driver->tap(picker->searchButton().get()));  // untouched: today
    EXPECT_EQ(driver->visibleAlert(), nullptr);
    EXPECT_EQ(home->utvc->curSelectShowTime, "2026-12-08");
    ASSERT_TRUE(driver->pumpUntil([&] { return nav->topViewController() != picker; }, 10));
    driver->advanceClock(1);
}

// The parent in New York, the service in Shanghai: logged in at 23:50, the
// evening before the service's 8 December, with the picker left open past
// the parent's midnight and then past the service's. It accepts the
// service's day and the two before it by the service's clock.
TEST_F(RecordsHome, ThePickerFollowsTheServicesClockInAnotherZoneAcrossBothMidnights)
{
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    service.reply("RQUrlTypeBrowse", listBody("Type", {{"Study", 30}, {"News", 10}}));
    service.reply("RQUrlAccess", kNewsOfTheDay);
    // The clock starts at 09:00 UTC, which is 04:00 in New York. 19 hours 50 minutes later it is
    // 23:50 there and 12:50 on the 8th in Shanghai, the time given to setServerTime next. The
    // order matters, as the service's time runs on from the moment it is set.
    driver->advanceClock(19 * 3600 + 50 * 60);  // 2026-12-07 23:50 in New York
    Constant::setServerTime("2026-12-08 12:50:00");
    open();
    ASSERT_TRUE(loaded());
    auto picker = pickerOfRow2(*driver, *nav, *home);
    ASSERT_NE(picker, nullptr);
    // Whether the day is taken: the records of an accepted day open above
    // the picker, and Back returns to it.
    auto accepts = [&](int day) {
        // Works on the picker that has been open since the start, so a window worked out once when
        // it opened would show up as a wrong answer. An alert means refusal and is dismissed;
        // otherwise the records are closed again, and in both cases the picker is ready for the
        // next day.
        EXPECT_TRUE(tapCalendarDay(*picker, day));
        EXPECT_TRUE(driver->tap(picker->searchButton().get()));
        if (driver->visibleAlert()) {
            driver->pressAlertButton(0);
            driver->advanceClock(0.5);
            return false;
        }
        EXPECT_TRUE(driver->pumpUntil([&] { return nav->topViewController() != picker; }, 10));
        driver->advanceClock(1);
        auto* records = dynamic_cast<ListViewController*>(nav->topViewController().get());
        EXPECT_NE(records, nullptr);
        if (records) {
            EXPECT_TRUE(driver->tap(dynamic_cast<UIButton*>(records->navigationItem()->leftBarButtonItem->customView.get())));
        }
        driver->advanceClock(1);
        EXPECT_EQ(nav->topViewController(), picker);
        return true;
    };

    // Now 00:10 on the 8th in New York and 13:10 on the 8th in Shanghai. The window is the 6th to
    // the 8th: the 9th is a day ahead and the 6th is two days back, just inside.
    driver->advanceClock(20 * 60);  // the parent's midnight has passed
    EXPECT_FALSE(accepts(9)) << "the service's 9 December has not begun";
    EXPECT_TRUE(accepts(6));
    EXPECT_EQ(home->utvc->curSelectShowTime, "2026-12-06");
    // Past 11:10 on the 8th in New York, past 00:10 on the 9th in Shanghai. The window has moved
    // to the 7th to the 9th, so the 6th drops out and the 9th is taken although the parent's own
    // calendar still shows the 8th.
    driver->advanceClock(11 * 3600);  // the service's midnight has passed
    EXPECT_FALSE(accepts(6));
    EXPECT_TRUE(accepts(9));
    EXPECT_EQ(home->utvc->curSelectShowTime, "2026-12-09");
}

// The lists are filled from what the home has already loaded. With no web categories the button
// gives an alert, even though the software page has two; after a reload that brings some, the same
// button opens the lists.
TEST_F(RecordsHome, TheListsButtonOpensTheDaysFourListsOrSaysNothingLoaded)
{
    service.reply("RQUrlTypeBrowse", "<TotalRecord>0</TotalRecord>");
    service.reply("RQGameTypeBrowse", listBody("Type", {{"Games", 6}, {"Office", 2}}));
    open();
    ASSERT_TRUE(loaded());
    // No web categories: an alert, nothing opens.
    EXPECT_TRUE(driver->tapBarButtonItem(home->navigationItem()->leftBarButtonItem.get()));
    auto* alert = dynamic_cast<UIAlertView*>(driver->visibleAlert());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message, localized("rechomeviewctrl_connecterr"));
    driver->pressAlertButton(0);
    driver->advanceClock(0.5);
    EXPECT_EQ(nav->topViewController(), home);

    service.reply("RQUrlTypeBrowse", listBody("Type", {{"Study", 30}, {"News", 10}}));
    EXPECT_TRUE(driver->tapBarButtonItem(home->navigationItem()->rightBarButtonItem.get()));
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(driver->tapBarButtonItem(home->navigationItem()->leftBarButtonItem.get()));
    driver->advanceClock(0.5);
    auto lists = std::dynamic_pointer_cast<RecordHomeListViewController>(nav->topViewController());
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists->dateLabel->text(), "2026-12-07");
    EXPECT_EQ(lists->title(), localized("rechomelistviewctrl_webtypelist"));
    const std::vector<ListViewController*> pages{lists->listView.get(), lists->listView1.get(), lists->listView2.get(),
                                                 lists->listView3.get()};
    // By position: web categories, web ranking, software categories, software ranking. The list's
    // type is the same number, and it decides what the page shows.
    const std::vector<size_t> rows{2, 0, 2, 0};  // the ranking pages are not made by the records home
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(pages[i], nullptr);
        EXPECT_EQ(pages[i]->type(), i);
        EXPECT_EQ(pages[i]->list().size(), rows[i]);
        EXPECT_EQ(pages[i]->view()->superview(), lists->scrollview.get());
        EXPECT_EQ(pages[i]->view()->frame().origin.x, 320 * i);
    }
    EXPECT_EQ(std::dynamic_pointer_cast<AnalysisMessage>(lists->listView->list()[0])->type(), "Study");
    // Swiping to the third page names it.
    driver->scrollTo(lists->scrollview.get(), CGPointMake(640, 0));
    EXPECT_EQ(lists->pageControl->currentPage(), 2);
    EXPECT_EQ(lists->title(), localized("rechomelistviewctrl_softtypelist"));
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/records-home-lists"));
    ASSERT_TRUE(driver->tap(dynamic_cast<UIButton*>(lists->navigationItem()->leftBarButtonItem->customView.get())));
    driver->advanceClock(0.5);
    EXPECT_EQ(nav->topViewController(), home);
}

// The result is the service's day minus the given day: 2 for two days back, -1 for a day ahead. A
// time behind the service's date is ignored. From 28 February to 1 March 2012 it is 2 because of
// the 29th.
TEST(DayWindow, DaysAreCountedOnTheCalendarAndAnUnreadableServiceDayIsToday)
{
    EXPECT_EQ(RequestTimeSelect::daysBefore("2012-03-08", "2012-03-10 08:00:00"), 2);
    EXPECT_EQ(RequestTimeSelect::daysBefore("2012-03-11", "2012-03-10"), -1);
    EXPECT_EQ(RequestTimeSelect::daysBefore("2012-02-28", "2012-03-01"), 2);  // a leap year
    // A given day that does not exist, here month 13, has no distance at all. That is kept apart
    // from 0, which would mean today.
    EXPECT_EQ(RequestTimeSelect::daysBefore("2012-13-01", "2012-03-10"), std::nullopt);
    // The first ten characters are the date without the time. Taking it from the running clock
    // keeps the next two checks free of a fixed date.
    const NSString today = NSString(Constant::currentTime().str().substr(0, 10));
    EXPECT_EQ(RequestTimeSelect::daysBefore(today, NSString()), 0);
    EXPECT_EQ(RequestTimeSelect::daysBefore(today, "2012"), 0);
}

// The picker stands alone as the root, with no page to hand the day to. The untouched day is today
// and passes the window check, so no alert comes, and nothing is opened either.
TEST_F(RecordsHome, WithoutADelegateAnAcceptedDayDoesNothing)
{
    auto picker = RequestTimeSelect::init();
    nav = UINavigationController::initWithRootViewController(picker);
    driver->show(nav);
    ASSERT_TRUE(driver->tap(picker->searchButton().get()));
    EXPECT_EQ(driver->visibleAlert(), nullptr);
    EXPECT_EQ(nav->topViewController(), picker);
}

// ---- The ranking and its chart -----------------------------------------------

class Ranking : public StatisticsFixture {
protected:
    // T is the web or the game ranking. The day is set before the screen is shown, since showing
    // it starts the request. Without a day the screen asks for today.
    template <class T>
    void open(NSString day = NSString())
    {
        screen = UIViewController::init<T>();
        screen->dateString = day;
        nav = UINavigationController::initWithRootViewController(screen);
        driver->show(nav);
    }
    // The chart's row holds the double's picture: the loader starts a moment
    // after the list arrives.
    bool chartShown()
    {
        // Waits in two steps. The chart's view exists once the list has come and its row is made;
        // moving the clock on then starts the picture's loader, and the second wait is for the
        // picture. If the chart never appears, the result is false and its image is not touched.
        if (!driver->pumpUntil([&] { return screen->chart() != nullptr; }, 10)) return false;
        driver->advanceClock(0.05);
        const bool shown = driver->pumpUntil([&] { return screen->chart()->image != nullptr; }, 10);
        driver->advanceClock(2);  // the loading box fades
        return shown;
    }
    void TearDown() override
    {
        screen.reset();
        StatisticsFixture::TearDown();
    }
    // Chooses a day as the parent does: the bar button, the wheel, OK.
    void chooseDay(NSTimeInterval day)
    {
        // The day is a point in time in seconds, so kMonday0900 - 86400 is Sunday the 6th. A
        // failed assertion leaves just this helper, not the test that called it, so tests go on to
        // wait for the effect themselves.
        EXPECT_TRUE(driver->tapBarButtonItem(screen->navigationItem()->rightBarButtonItem.get()));
        screen->datePicker->pick(day);
        ASSERT_TRUE(driver->tap(screen->btnOk.get()));
    }
    bool loadingShown() const
    {
        // Looks for a box that lies inside this screen and is not hidden. Boxes elsewhere in the
        // window, or ones left in place but hidden, do not count as loading.
        return driver->find<LoadingBoxView>([&](LoadingBoxView& b) { return b.isDescendantOfView(screen->view().get()) && !b.boxHidden(); }) != nullptr;
    }
    std::shared_ptr<RankingPage> screen;
};

// Checks the chain from the reply to the pixels: the ten largest of twelve counts go into the
// chart's query, the double draws a pie from that query, and the picture loaded back shows slices
// of the matching sizes.
TEST_F(Ranking, TheTopTenSitesShowUnderThePieTheDoubleDrewOfTheirCounts)
{
    // 12 sites with counts 10, 20, ... 120.
    service.reply("RQUrlBrowse", listBody("Url", numbered("site", 12, [](int i) { return i * 10; })));
    open<UrlRankingViewController>();
    ASSERT_TRUE(waitFor("RQUrlBrowse"));
    ASSERT_TRUE(chartShown());
    EXPECT_EQ(chartQueries(), std::vector<std::string>{"method=pie&list=120,110,100,90,80,70,60,50,40,30,"});
    EXPECT_NE(sent("RQUrlBrowse").back().message.find("<DataDate>2026-12-07</DataDate>"), std::string::npos);
    // Ten sites and the chart's own row above them. In the ranking tests, the row count is the
    // number of entries plus one.
    EXPECT_EQ(screen->tableview->numberOfRowsInSection(0), 11);
    // The ten shown counts, 120 down to 30, add up to (120 + 30) * 5 = 750. The 20 and the 10 that
    // were cut off are not part of it.
    EXPECT_EQ(screen->totalRecord, 750);

    // The chart's pixels show the slices: 120 of 750 from twelve o'clock.
    const snapshot::Image pie = snapshot::renderView(screen->chart());
    // Reads the colour at an angle, clockwise from twelve o'clock, and a distance from the disc's
    // centre at (160, 91). Since y grows downwards, the cosine is subtracted. For 20 degrees and
    // 50 points this is x = 177, y = 44. A pixel takes four bytes, of which the first three are
    // compared.
    auto at = [&](double degrees, double r) {
        const double a = degrees * M_PI / 180;
        const int x = static_cast<int>(160 + r * std::sin(a)), y = static_cast<int>(91 - r * std::cos(a));
        const uint8_t* p = &pie.rgba[(static_cast<size_t>(y) * pie.width + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    auto colour = [](size_t i) {
        auto c = servicedouble::chartSliceColour(i);
        return std::vector<int>{c.r, c.g, c.b};
    };
    // A slice covers its count's share of 360 degrees: 120 / 750 gives 57.6 and 110 / 750 gives
    // 52.8, which ends at 110.4. The angles tested lie well inside their slices, away from the
    // blended edges.
    EXPECT_EQ(at(20, 50), colour(0));   // 0 to 57.6 degrees
    EXPECT_EQ(at(80, 50), colour(1));   // 57.6 to 110.4
    EXPECT_EQ(at(350, 50), colour(9));  // the last 14.4
    EXPECT_EQ(at(0, 88), (std::vector<int>{255, 255, 255}));  // outside the disc
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/by-rank"));
}

// Site names of a usual length show whole beside their bars.
TEST_F(Ranking, SiteNamesShowWhole)
{
    service.reply("RQUrlBrowse", listBody("Url", {{"games.example.com", 30}, {"www.example.org", 12}, {"www.example.edu", 5}}));
    open<UrlRankingViewController>();
    ASSERT_TRUE(chartShown());
    // Makes sure that the three rows are there first, as a screen without rows would have no
    // cut-off names to report.
    ASSERT_EQ(percentRows(screen->view().get()).size(), 3u);
    EXPECT_EQ(lintFindings(driver->window()), std::vector<std::string>{});
}

TEST_F(Ranking, SharesAreOfTheShownCountsAndANewDayReplacesTheChartsList)
{
    service.reply("RQGameBrowse", listBody("GameName", {{"Chess", 12}, {"Blaster", 5}, {"Writer", 30}}));
    open<GameRankingViewController>("2026-12-05");
    ASSERT_TRUE(chartShown());
    EXPECT_EQ(chartQueries().back(), "method=pie&list=30,12,5,");
    std::vector<std::string> labels;
    for (auto* row : percentRows(screen->view().get())) labels.push_back(row->percentLabel->text().str());
    // Shares of 30 + 12 + 5 = 47: 30 / 47 is 63.83%, 12 / 47 is 25.53% and 5 / 47 is 10.64%.
    EXPECT_EQ(labels, (std::vector<std::string>{"63.83%", "25.53%", "10.64%"}));
    EXPECT_NE(sent("RQGameBrowse").back().message.find("<DataDate>2026-12-05</DataDate>"), std::string::npos);

    // Another day through the date view: the chart asks only for its counts.
    service.reply("RQGameBrowse", listBody("GameName", {{"Paint", 7}, {"Chess", 3}}));
    EXPECT_TRUE(driver->tapBarButtonItem(screen->navigationItem()->rightBarButtonItem.get()));
    ASSERT_TRUE(screen->dateView->superview());
    screen->datePicker->pick(kMonday0900 - 86400);
    ASSERT_TRUE(driver->tap(screen->btnOk.get()));
    EXPECT_FALSE(screen->dateView->superview());
    ASSERT_TRUE(driver->pumpUntil([&] { return screen->tableview->numberOfRowsInSection(0) == 3; }, 10));
    // The loader waits for the clock, so the second chart request does not go out until the clock
    // is moved on.
    driver->advanceClock(0.05);
    ASSERT_TRUE(driver->pumpUntil([&] { return chartQueries().size() == 2; }, 10));
    // The list starts afresh for the new day. Carrying the old one on would ask for "30,12,5,7,3,"
    // and draw slices of two days.
    EXPECT_EQ(chartQueries().back(), "method=pie&list=7,3,");
    EXPECT_NE(sent("RQGameBrowse").back().message.find("<DataDate>2026-12-06</DataDate>"), std::string::npos);
    ASSERT_TRUE(driver->pumpUntil([&] { return screen->chart()->image != nullptr; }, 10));
}

TEST_F(Ranking, AMissingChartLeavesItsRowEmptyAndAnEmptyDaySaysSo)
{
    ::setenv("NX_CHART_URL", "http://127.0.0.1:9", 1);  // nothing listens there
    service.reply("RQUrlBrowse", listBody("Url", {{"www.example.edu", 3}}));
    open<UrlRankingViewController>();
    ASSERT_TRUE(driver->pumpUntil([&] { return screen->tableview->numberOfRowsInSection(0) == 2; }, 10));
    struct Watcher : PixImageViewDelegate {
        bool failed = false;
        void imageViewFailedToLoadImage_error(PixImageView*, const std::shared_ptr<NSError>&) override { failed = true; }
    };
    // The delegate is put in place before the clock moves. The download starts with the clock, so
    // its failure cannot come before someone is listening.
    auto watcher = std::make_shared<Watcher>();
    ASSERT_NE(screen->chart(), nullptr);
    screen->chart()->setDelegate(watcher);
    driver->advanceClock(0.05);  // the download starts, and fails
    ASSERT_TRUE(driver->pumpUntil([&] { return watcher->failed; }, 10));
    EXPECT_EQ(screen->chart()->image, nullptr);
    EXPECT_EQ(percentRows(screen->view().get()).size(), 1u);
    // The chart's address pointed elsewhere, so the double saw no query. That shows the failure
    // came from the address set above and not from a reply of the double.
    EXPECT_TRUE(chartQueries().empty());
    ::unsetenv("NX_CHART_URL");

    service.reply("RQUrlBrowse", "<TotalRecord>0</TotalRecord>");
    screen->reloadData("2026-12-06");
    ASSERT_TRUE(driver->pumpUntil([&] { return !screen->dataNotFound->hidden(); }, 10));
    EXPECT_EQ(screen->lblNoData->text(), localized("urlrankkingviewctrl_nodata"));
    // An empty day has no chart row either, as there are no counts to draw.
    EXPECT_EQ(screen->tableview->numberOfRowsInSection(0), 0);
}

// A day picked after another whose ranking does not load: the screen says so
// and lists none of the day before.
TEST_F(Ranking, ADayThatFailsSaysSoAndShowsNoOtherDaysEntries)
{
    service.reply("RQUrlBrowse", listBody("Url", {{"www.example.edu", 3}, {"www.example.org", 2}}));
    open<UrlRankingViewController>();
    ASSERT_TRUE(driver->pumpUntil([&] { return screen->tableview->numberOfRowsInSection(0) == 3; }, 10));
    driver->advanceClock(2);

    service.fault("RQUrlBrowse", servicedouble::Fault::Http500);
    EXPECT_TRUE(driver->tapBarButtonItem(screen->navigationItem()->rightBarButtonItem.get()));
    screen->datePicker->pick(kMonday0900 - 86400);
    ASSERT_TRUE(driver->tap(screen->btnOk.get()));
    ASSERT_TRUE(waitFor("RQUrlBrowse", 2));
    ASSERT_TRUE(driver->pumpUntil([&] { return !screen->dataNotFound->hidden(); }, 10));
    driver->advanceClock(2);
    // A failed load has its own text, different from the one for a day without entries, so that
    // the parent does not take a failure for a day on which nothing was visited.
    EXPECT_EQ(screen->lblNoData->text(), localized("urlrankkingviewctrl_loadfail"));
    EXPECT_EQ(screen->tableview->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(percentRows(screen->view().get()).empty());

    // The day loads once the service answers again.
    service.fault("RQUrlBrowse", servicedouble::Fault::None);
    screen->reloadData("2026-12-06");
    ASSERT_TRUE(driver->pumpUntil([&] { return screen->tableview->numberOfRowsInSection(0) == 3; }, 10));
    EXPECT_TRUE(screen->dataNotFound->hidden());
}

// A day whose list never comes: once the service's time-out has passed the
// loading box is down and the screen says the day could not be loaded; the
// next day chosen loads.
TEST_F(Ranking, ADayThatNeverComesSaysSoAfterTheTimeOutAndTheNextDayLoads)
{
    service.reply("RQUrlBrowse", listBody("Url", {{"www.example.edu", 3}, {"www.example.org", 2}}));
    open<UrlRankingViewController>();
    ASSERT_TRUE(driver->pumpUntil([&] { return screen->tableview->numberOfRowsInSection(0) == 3; }, 10));
    driver->advanceClock(2);

    // The stall applies to one request. The day chosen afterwards is answered normally, without
    // the fault having to be lifted.
    service.failNext("RQUrlBrowse", servicedouble::Fault::Stall, 1);
    chooseDay(kMonday0900 - 86400);
    ASSERT_TRUE(waitFor("RQUrlBrowse", 2));
    // Checked while the request is stalled, so that the box being gone later means it was taken
    // down, not that it was never shown.
    EXPECT_TRUE(loadingShown());
    // 46 seconds on the virtual clock, so the test itself does not wait that long.
    driver->advanceClock(30 * 1.5 + 1);
    ASSERT_TRUE(driver->pumpUntil([&] { return !screen->dataNotFound->hidden(); }, 10));
    driver->advanceClock(2);
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(screen->lblNoData->text(), localized("urlrankkingviewctrl_loadfail"));
    EXPECT_EQ(screen->tableview->numberOfRowsInSection(0), 0);

    chooseDay(kMonday0900 - 2 * 86400);
    ASSERT_TRUE(driver->pumpUntil([&] { return screen->tableview->numberOfRowsInSection(0) == 3; }, 10));
    driver->advanceClock(2);
    EXPECT_TRUE(screen->dataNotFound->hidden());
    EXPECT_FALSE(loadingShown());
    // The first day, the one that stalled, and the one after it. The screen does not ask again by
    // itself after a time-out.
    EXPECT_EQ(service.exchangeCount("RQUrlBrowse"), 3u);
}

// A day whose list is slow, then another day chosen whose list comes first:
// the slow list, coming last, neither replaces the day chosen last nor leaves
// the loading box up.
TEST_F(Ranking, ADayAnsweredLateDoesNotReplaceTheDayChosenLast)
{
    // Answers by the day found in the request, with a different number of sites for each: Monday
    // 3, Sunday 2, Saturday 1. With the chart's row the table has 4, 3 or 2 rows, so the row count
    // alone tells whose list is shown.
    service.on("RQUrlBrowse", [](const servicedouble::Exchange& e) {
        const auto on = [&](const char* day) { return e.message.find(std::string("<DataDate>") + day + "</DataDate>") != std::string::npos; };
        return servicedouble::Reply{servicedouble::ServiceDouble::innerReply(
            e, on("2026-12-06")   ? listBody("Url", {{"sunday.example", 4}, {"sunday.example.org", 1}})
               : on("2026-12-05") ? listBody("Url", {{"saturday.example", 2}})
                                  : listBody("Url", {{"a.example", 3}, {"b.example", 2}, {"c.example", 1}}))};
    });
    open<UrlRankingViewController>();
    ASSERT_TRUE(driver->pumpUntil([&] { return screen->tableview->numberOfRowsInSection(0) == 4; }, 10));
    driver->advanceClock(2);

    service.hold("RQUrlBrowse");
    chooseDay(kMonday0900 - 86400);  // Sunday, held
    ASSERT_TRUE(service.waitForHeld("RQUrlBrowse"));
    chooseDay(kMonday0900 - 2 * 86400);  // Saturday
    // Saturday's rows arrive while Sunday's reply is still held, which gives the order the test
    // needs: the day asked for last is answered first.
    ASSERT_TRUE(driver->pumpUntil([&] { return screen->tableview->numberOfRowsInSection(0) == 2; }, 10));
    service.release("RQUrlBrowse");
    // Sunday's fetch has to be over and its result handed to the main loop before the checks.
    // Otherwise they would pass simply because the late list had not come yet.
    ASSERT_TRUE(NSThread::joinDetachedThreads(10));
    driver->pumpUntil([] { return false; }, 0.2);
    driver->advanceClock(2);
    EXPECT_EQ(screen->tableview->numberOfRowsInSection(0), 2) << "Saturday's one site under the chart";
    ASSERT_EQ(screen->whiteList.size(), 1u);
    EXPECT_EQ(screen->whiteList[0].name, NSString("saturday.example"));
    EXPECT_TRUE(screen->dataNotFound->hidden());
    EXPECT_FALSE(loadingShown());
}

// ---- The chart server of the double ------------------------------------------

TEST(ChartServer, TheAddressIsConfiguredLikeTheService)
{
    ::setenv("NX_SERVICE_PORT", "8123", 1);
    ::unsetenv("NX_CHART_URL");
    NSUserDefaults::resetStandardUserDefaults();
    // Without a chart address of its own the chart is asked from the service's host and port. With
    // one set, that address wins, and the slash at its end is not doubled.
    EXPECT_EQ(RankingPage::chartURL("1,"), "http://127.0.0.1:8123/nemkServer/servlet/PieServlet?method=pie&list=1,");
    ::setenv("NX_CHART_URL", "http://charts.test:81/", 1);
    EXPECT_EQ(RankingPage::chartURL("1,"), "http://charts.test:81/nemkServer/servlet/PieServlet?method=pie&list=1,");
    ::unsetenv("NX_CHART_URL");
    ::unsetenv("NX_SERVICE_PORT");
}

// The order of the parameters does not matter, the comma at the end may be missing, and counts of
// 0 are allowed. Refused are another method, a missing or empty list, an empty place between
// commas, anything but digits, an encoded "&x=1" inside the list, and more than ten counts.
TEST(ChartServer, MalformedListsAreRefused)
{
    EXPECT_EQ(servicedouble::chartCounts("method=pie&list=30,12,5,"), (std::vector<unsigned long long>{30, 12, 5}));
    EXPECT_EQ(servicedouble::chartCounts("list=0,0&method=pie"), (std::vector<unsigned long long>{0, 0}));
    for (const char* query : {"method=bar&list=1,", "method=pie", "method=pie&list=", "method=pie&list=,",
                              "method=pie&list=1,,2,", "method=pie&list=1,x,", "method=pie&list=-1,",
                              "method=pie&list=5%26x%3D1,", "method=pie&list=1,2,3,4,5,6,7,8,9,10,11,"})
        EXPECT_EQ(servicedouble::chartCounts(query), std::nullopt) << query;
}

class ChartServlet : public StatisticsFixture {};

TEST_F(ChartServlet, AnswersAPieOverLoopbackAndRefusesAMalformedListWith400)
{
    struct Case {
        const char* list;
        int status;
    };
    for (const Case& c : std::vector<Case>{{"30,12,5,", 200}, {"0,0,", 200}, {"5%26x%3D1,", 400}, {"", 400}}) {
        SCOPED_TRACE(c.list);
        auto request = NXHTTPRequest::requestWithURL(NSURL::URLWithString(RankingPage::chartURL(c.list)));
        request->startSynchronous();
        EXPECT_EQ(request->response().statusCode(), c.status);
        // A refusal has no picture to decode, so the checks below are for the good lists alone.
        if (c.status != 200) continue;
        auto data = request->response().data();
        ASSERT_TRUE(data);
        auto image = UIImage::imageWithData(*data);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size().width, servicedouble::kChartWidth);
        EXPECT_EQ(image->size().height, servicedouble::kChartHeight);
    }
    // Refused queries are recorded like answered ones, so the four cases give four entries.
    EXPECT_EQ(chartQueries().size(), 4u);
    EXPECT_EQ(chartQueries().front(), "method=pie&list=30,12,5,");
}

// ---- The paged record browser ------------------------------------------------

class Browser : public StatisticsFixture {
protected:
    void TearDown() override
    {
        browser.reset();
        StatisticsFixture::TearDown();
    }
    std::shared_ptr<RecordViewController> browser;
};

// The browser has four pages in one scroll view. Swipe, scroll and page control are three ways to
// turn a page, and after each of them the current page, the title and the offset have to agree.
TEST_F(Browser, PagesBothWaysAndListsTheCategoriesOnTheFirstPageOnly)
{
    service.reply("RQUrlTypeBrowse", listBody("Type", {{"Study", 12}, {"News", 5}, {"Games", 3}, {"Video", 2}}));
    browser = UIViewController::init<RecordViewController>();
    nav = UINavigationController::initWithRootViewController(browser);
    driver->show(nav);
    // There is no head row in this table, so the four categories are rows 0 to 3, unlike on the
    // pages of the records home.
    ASSERT_TRUE(driver->pumpUntil([&] { return browser->tableview1->numberOfRowsInSection(0) == 4; }, 10));
    EXPECT_EQ(browser->totalRecord1, 4);
    EXPECT_EQ(browser->title(), localized("recviewctrl_webtype"));
    auto cell = browser->tableview1->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), "123");
    EXPECT_EQ(cell->accessoryType, UITableViewCellAccessoryDetailDisclosureButton);
    EXPECT_EQ(browser->scrollView->contentSize().width, 1280);
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/browser"));

    // A swipe to the left: page 1 and its title.
    driver->drag(browser->scrollView.get(), CGPointMake(-320, 0));
    EXPECT_EQ(browser->pageControl->currentPage(), 1);
    EXPECT_EQ(browser->title(), localized("recviewctrl_web"));
    // The table's row count depends on the current page. Reloading makes it ask again while page 1
    // is current, and then it has to get 0.
    browser->tableview1->reloadData();
    EXPECT_EQ(browser->tableview1->numberOfRowsInSection(0), 0);
    // Past the middle of page 2: page 2, the title stays.
    driver->scrollTo(browser->scrollView.get(), CGPointMake(640 - 150, 0));
    EXPECT_EQ(browser->pageControl->currentPage(), 2);
    EXPECT_EQ(browser->title(), localized("recviewctrl_web"));
    // Two taps left of the current dot turn the page control back to page 0,
    // and the pages scroll there.
    UIPageControl* dots = browser->pageControl.get();
    for (int tap = 0; tap < 2; ++tap) {
        // A tap at the left edge of the dots goes one page back, whatever the distance, so coming
        // from page 2 takes two taps. The pause lets the first turn finish before the second tap.
        ASSERT_TRUE(driver->tapAt(dots->convertPoint(CGPointMake(4, dots->bounds().size.height / 2), nullptr)));
        driver->advanceClock(0.5);
    }
    EXPECT_EQ(browser->scrollView->contentOffset().x, 0);
    EXPECT_EQ(browser->pageControl->currentPage(), 0);
    EXPECT_EQ(browser->title(), localized("recviewctrl_webtype"));
}

// The page turned to is the browser's own: a memory warning while a screen
// is pushed over it releases its view, and Back shows the same page.
TEST_F(Browser, ThePageTurnedToComesBackAfterAMemoryWarning)
{
    service.reply("RQUrlTypeBrowse", listBody("Type", {{"Study", 12}, {"News", 5}}));
    browser = UIViewController::init<RecordViewController>();
    nav = UINavigationController::initWithRootViewController(UIViewController::init());
    driver->show(nav);
    nav->pushViewController(browser, false);
    ASSERT_TRUE(driver->pumpUntil([&] { return browser->tableview1->numberOfRowsInSection(0) == 2; }, 10));
    // Page 0 is left out because a browser that forgot its page would be there anyway, and the
    // check would prove nothing.
    for (const NSInteger page : {1, 2}) {
        SCOPED_TRACE(page);
        driver->scrollTo(browser->scrollView.get(), CGPointMake(320.0 * static_cast<CGFloat>(page), 0));
        const NSString title = browser->title();
        const snapshot::Image before = snapshot::renderView(nav->view().get());
        nav->pushViewController(UIViewController::init(), false);
        UIApplication::sharedApplication().receiveMemoryWarning();
        ASSERT_FALSE(browser->isViewLoaded());
        nav->popViewControllerAnimated(false);
        // Asks again and again whether the threads have ended, with the main loop running in
        // between, so that results handed to it are taken in as they come. The short pump after it
        // is for the last of them, before the pictures are compared.
        ASSERT_TRUE(driver->pumpUntil([&] { return NSThread::joinDetachedThreads(0); }, 10));
        driver->pumpUntil([] { return false; }, 0.05);
        EXPECT_EQ(browser->pageControl->currentPage(), page);
        EXPECT_EQ(browser->scrollView->contentOffset().x, 320.0 * static_cast<CGFloat>(page));
        EXPECT_EQ(browser->title(), title);
        EXPECT_TRUE(snapshot::matches(before, snapshot::renderView(nav->view().get())));
    }
}

TEST(PageOfScroll, ThePageIsTheOneWhoseMiddleWasPassedAndNoWidthIsPageZero)
{
    auto sv = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 100));
    sv->setContentSize(CGSizeMake(1280, 100));
    // The page changes exactly at the middle, which already belongs to the next page: with a width
    // of 320, 159 is still page 0 and 160 is page 1. The next middles follow 320 further on, with
    // 480 as the first offset of page 2.
    for (auto [x, page] : std::vector<std::pair<CGFloat, NSInteger>>{{0, 0}, {159, 0}, {160, 1}, {480, 2}, {960, 3}}) {
        sv->setContentOffset(CGPointMake(x, 0));
        EXPECT_EQ(pageOfScrollView(sv.get()), page) << x;
    }
    // A view without width would mean dividing by 0 to find the page. It has to give page 0
    // instead, even with an offset of 50.
    auto none = UIScrollView::initWithFrame(CGRectZero);
    none->setContentOffset(CGPointMake(50, 0));
    EXPECT_EQ(pageOfScrollView(none.get()), 0);
}

TEST_F(Browser, TheFirstScreenSendsOnlyAParentWhoIsNotLoggedInToTheLogin)
{
    for (bool loggedIn : {true, false}) {
        // Set before the screen is made and shown, since the first screen decides on the login by
        // itself, without a tap. A new screen and navigation stack are used for each of the two
        // cases, so the first leaves nothing behind.
        Constant::setLogined(loggedIn);
        auto first = UIViewController::init<FirstViewController>();
        nav = UINavigationController::initWithRootViewController(first);
        driver->show(nav);
        driver->advanceClock(0.5);
        EXPECT_EQ(std::dynamic_pointer_cast<LoginViewController>(nav->topViewController()) != nullptr, !loggedIn);
    }
}

}  // namespace

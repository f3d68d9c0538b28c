// Lists longer than a page as a parent pages through them: every record
// listed once after deletions and "load more", delete-all reaching the rules
// not loaded yet, and a service that fails for a while and comes back,
// against the double that keeps the PC's records and black lists in pages.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/ScreenKit.h"
#include "exchange/ListPaging.h"
#include "pc/ImageViewListController.h"
#include "pc/LimitViewController.h"
#include "pc/ListViewController.h"
#include "pc/RecordHomeViewController.h"
#include "pc/RecordListView.h"
#include "pc/RequestTimeSelect.h"
#include "pc/SwRecordHomeViewController.h"
#include "platform/testing/NXTableScroll.h"
#include "protocol/Constant.h"
#include "protocol/Internet.h"
#include "tests/pc/PCRecordFixture.h"
#include "ui/PixImageView.h"

namespace {

using servicedouble::Fault;

class ListPaging : public PCRecordFixture {
protected:
    void SetUp() override
    {
        PCRecordFixture::SetUp();
        Constant::setServerTime("2026-12-07 08:55:00");
    }

    std::shared_ptr<SwRecordHomeViewController> records()
    {
        if (!tab_) tab_ = showTabNamed<SwRecordHomeViewController>();
        return tab_;
    }
    // The records tab's search of the kind (0 web, 1 software) on today.
    ListViewController* search(int kind)
    {
        if (!records()) return nullptr;
        if (kind) tapSegment(dynamic_cast<UISegmentedControl*>(tab_->view()->viewWithTag(SwRecordHomeViewController::kSegmentTag)), kind);
        tapSearch();
        driver->advanceClock(1);
        return top<ListViewController>();
    }
    // The program black list, opened from the records tab's link and loaded.
    LimitViewController* programRules()
    {
        if (!records()) return nullptr;
        UIView* link = tab_->view()->viewWithTag(SwRecordHomeViewController::kBlackListButtonTag);
        driver->tapAt(link->convertPoint(CGPointMake(link->bounds().size.width - 6, 12), nullptr));
        driver->advanceClock(1);
        auto* limits = top<LimitViewController>();
        if (!limits || !driver->pumpUntil([&] { return !limits->softList().rules.empty() && !limits->softList().fetching(); }, 10))
            return nullptr;
        driver->advanceClock(2);
        tapSegment(limits->webOrSoft.get(), 1);
        driver->layout();
        return limits;
    }
    // Scrolls the table to its end, so its last row is drawn.
    void toEnd(UITableView* table)
    {
        table->layoutSubviews();
        driver->scrollTo(table, CGPointMake(0, std::max<CGFloat>(0, table->contentSize().height - table->bounds().size.height)));
        table->layoutSubviews();
    }
    // Scrolls to the end until the list stops growing and no page is on its way.
    template <class Busy, class Count>
    void pageToTheEnd(UITableView* table, Busy busy, Count count)
    {
        for (size_t before = SIZE_MAX; before != count();) {
            before = count();
            toEnd(table);
            ASSERT_TRUE(driver->pumpUntil([&] { return !busy(); }, 10));
        }
    }
    // The virtual clock moves `seconds` in quarter seconds, the exchanges
    // under way ending before each step.
    template <class Busy>
    void runFor(NSTimeInterval seconds, Busy busy)
    {
        for (int i = 0; i < static_cast<int>(seconds * 4); ++i) {
            driver->pumpUntil([&] { return !busy(); }, 3);
            driver->advanceClock(0.25);
        }
        driver->pumpUntil([&] { return !busy(); }, 3);
    }
    static std::vector<servicedouble::GameRule> programs(int n)
    {
        std::vector<servicedouble::GameRule> out;
        for (int i = 1; i <= n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Program %02d", i);
            out.push_back({name, "p" + std::to_string(i) + ".exe", "Maker", "Game", "1", "sha" + std::to_string(i), "C:\\p.exe"});
        }
        return out;
    }
    static std::vector<std::string> names(const LimitViewController::RuleList& list)
    {
        std::vector<std::string> out;
        for (const auto& r : list.rules) out.push_back(r->gameName().str());
        return out;
    }
    std::vector<std::string> held() const
    {
        std::vector<std::string> out;
        for (const auto& r : model.gameRules(kDevice)) out.push_back(r.gameName);
        return out;
    }
    bool deleteRow(LimitViewController* limits, NSInteger r)
    {
        driver->layout();
        auto cell = limits->myTableview->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0));
        if (!cell || !driver->tap(cell->deleteControl())) return false;
        driver->layout();
        const bool tapped = driver->tap(cell->deleteButton());
        answered();
        driver->advanceClock(4);
        return tapped;
    }

    std::shared_ptr<SwRecordHomeViewController> tab_;
};

// The program black list holding 20, 1,000 or 5,000 rules.
class ListLengths : public ListPaging, public ::testing::WithParamInterface<int> {};

// The day's web records (kind 0) or programs (kind 1), 20, 1,000 or 5,000 of
// them, searched on the records tab.
class RecordLengths : public ListPaging, public ::testing::WithParamInterface<std::tuple<int, int>> {};

// The day's screen captures, 20, 1,000 or 5,000 of them, searched on the
// records tab.
class CaptureLengths : public ListPaging, public ::testing::WithParamInterface<int> {};

}  // namespace

// However many rules the service holds, a scroll from the top to the end
// lists each once and in order, with about a screen of cells alive: cells
// made afresh for every row do not pile up.
TEST_P(ListLengths, ProgramRulesScrollEndToEndWithAboutAScreenOfCells)
{
    model.setGameRules(kDevice, programs(GetParam()));
    auto* limits = programRules();
    ASSERT_NE(limits, nullptr);
    const NXTableScroll scroll = NXScrollEndToEnd(*driver, limits->myTableview.get(), [&] { return limits->softList().fetching(); },
                                                  [](UITableViewCell& cell) -> std::optional<std::string> {
                                                      auto* name = dynamic_cast<UILabel*>(cell.viewWithTag(20002));
                                                      if (!name) return std::nullopt;
                                                      return name->text().str();
                                                  });
    EXPECT_TRUE(scroll.settled);
    EXPECT_EQ(scroll.rows, held());
    EXPECT_LE(scroll.mostLive, 2 * scroll.screen + 2);
}

INSTANTIATE_TEST_SUITE_P(Rules, ListLengths, ::testing::Values(20, 1000, 5000));

// The records list shows a page of 20 and asks for the next at its more row:
// scrolled to the end it lists every record of the day once, in the
// service's order, with about a screen of cells alive.
TEST_P(RecordLengths, DayRecordsScrollEndToEndWithAboutAScreenOfCells)
{
    const auto [kind, count] = GetParam();
    servicedouble::PCRecords made;
    made.webRecords = made.gameRecords = count;
    model.setRecords(kDevice, made);
    auto* list = search(kind);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching() && !list->list().empty(); }, 10));
    const NXTableScroll scroll = NXScrollEndToEnd(*driver, list->tableview.get(), [&] { return list->fetching(); },
                                                  [](UITableViewCell& cell) -> std::optional<std::string> {
                                                      auto* row = dynamic_cast<ListViewCell*>(&cell);
                                                      if (!row) return std::nullopt;
                                                      return row->titleLabel->text().str();
                                                  });
    EXPECT_TRUE(scroll.settled);
    std::vector<std::string> expected;
    for (int n = 1; n <= count; ++n) {
        char name[32];
        if (kind)
            std::snprintf(name, sizeof name, "Program %02d", n % 100);
        else
            std::snprintf(name, sizeof name, "site-%03d.example.com", n);
        expected.push_back(name);
    }
    EXPECT_EQ(scroll.rows, expected);
    EXPECT_FALSE(list->hasMoreRow());
    EXPECT_LE(scroll.mostLive, 2 * scroll.screen + 2);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordLengths, ::testing::Combine(::testing::Values(0, 1), ::testing::Values(20, 1000, 5000)));

// The captures strip scrolled from its start to its end half a strip at a
// time, its load-more button tapped whenever it shows: every capture of the
// day comes into view once and in order, its thumbnail showing its own
// picture, and the thumbnails alive at once stay about a strip's worth
// however far the parent scrolls.
TEST_P(CaptureLengths, CapturesScrollEndToEndWithAboutAStripOfThumbnails)
{
    const int count = GetParam();
    servicedouble::PCRecords made;
    made.captures = count;
    model.setRecords(kDevice, made);
    ASSERT_TRUE(records());
    tapSegment(dynamic_cast<UISegmentedControl*>(tab_->view()->viewWithTag(SwRecordHomeViewController::kSegmentTag)), 2);
    driver->tap(driver->buttonWithTitle(L("swrechomeviewctrl_searchrec")));
    driver->advanceClock(1);
    auto* list = top<ImageViewListController>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching() && !list->picUrlArray().empty(); }, 10));

    UIScrollView* strip = list->scrollview.get();
    std::vector<std::string> seen;
    std::vector<std::weak_ptr<UIView>> thumbs;  // every thumbnail met
    size_t mostLive = 0, firstStrip = 0;
    const CGFloat step = strip->bounds().size.width / 2;
    for (int moves = 0; moves < 4 * count + 20; ++moves) {
        std::vector<PixImageButton*> shown;
        for (const auto& v : strip->subviews())
            if (auto* thumb = dynamic_cast<PixImageButton*>(v.get())) {
                thumbs.push_back(v);
                shown.push_back(thumb);
            }
        std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->frame().origin.x < b->frame().origin.x; });
        for (auto* thumb : shown) {
            const auto index = static_cast<size_t>(thumb->tag() - ImageViewListController::kFirstThumbTag);
            if (index != seen.size()) continue;
            const auto& capture = list->picUrlArray().at(index);
            ASSERT_TRUE(thumb->imageURL());
            EXPECT_EQ(thumb->imageURL()->absoluteString(), capture->picThumb()) << index;
            EXPECT_EQ(thumb->frame().origin.x, 4 + 79 * static_cast<CGFloat>(index));
            seen.push_back(capture->picName().str());
        }
        std::erase_if(thumbs, [](const auto& w) { return w.expired(); });
        std::set<UIView*> live;
        for (const auto& w : thumbs) live.insert(w.lock().get());
        mostLive = std::max(mostLive, live.size());
        if (!firstStrip) firstStrip = live.size();

        UIView* more = strip->viewWithTag(ImageViewListController::kLoadMoreTag);
        const CGRect seenNow = strip->bounds();
        if (more && CGRectGetMinX(more->frame()) >= CGRectGetMinX(seenNow) && CGRectGetMaxX(more->frame()) <= CGRectGetMaxX(seenNow)) {
            ASSERT_TRUE(driver->tap(more));
            ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching(); }, 10));
            continue;
        }
        const CGFloat end = std::max<CGFloat>(0, strip->contentSize().width - strip->bounds().size.width);
        if (strip->contentOffset().x >= end) break;
        driver->scrollTo(strip, CGPointMake(std::min(strip->contentOffset().x + step, end), 0));
    }
    std::vector<std::string> expected;
    for (int n = 1; n <= count; ++n) expected.push_back("Capture " + std::to_string(n));
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(list->picUrlArray().size(), static_cast<size_t>(count));
    EXPECT_EQ(strip->viewWithTag(ImageViewListController::kLoadMoreTag), nullptr);
    EXPECT_LE(mostLive, 2 * firstStrip + 2);
}

INSTANTIATE_TEST_SUITE_P(Captures, CaptureLengths, ::testing::Values(20, 1000, 5000));

TEST(PageCursor, ThePageAskedHoldsTheFirstRecordNotListed)
{
    const struct {
        size_t held;
        int page;
    } cases[] = {{0, 1}, {19, 1}, {20, 2}, {39, 2}, {40, 3}};
    for (const auto& c : cases) EXPECT_EQ(PageCursor::pageAfter(c.held), c.page) << c.held;
}

// Rules deleted between pages: the service's pages shift under the list, and
// still every rule it holds is listed once, in its order.
TEST_F(ListPaging, AfterDeletionsAndLoadMoreEveryProgramRuleIsListedOnce)
{
    model.setGameRules(kDevice, programs(45));
    auto* limits = programRules();
    ASSERT_NE(limits, nullptr);
    ASSERT_EQ(limits->softList().rules.size(), 20u);
    ASSERT_TRUE(limits->softList().loadingRow);
    ASSERT_TRUE(deleteRow(limits, 0));
    ASSERT_TRUE(deleteRow(limits, 5));
    ASSERT_EQ(held().size(), 43u);

    pageToTheEnd(limits->myTableview.get(), [&] { return limits->softList().fetching(); },
                 [&] { return limits->softList().rules.size(); });
    EXPECT_EQ(names(limits->softList()), held());
    EXPECT_FALSE(limits->softList().loadingRow);
}

// Delete all reaches the rules no page has brought yet, and says it
// succeeded only when the service holds none.
TEST_F(ListPaging, DeleteAllOfALongProgramListDeletesEveryRuleOnTheService)
{
    model.setGameRules(kDevice, programs(47));
    auto* limits = programRules();
    ASSERT_NE(limits, nullptr);
    ASSERT_EQ(limits->softList().rules.size(), 20u);
    ASSERT_TRUE(driver->tap(limits->delAllButton.get()));
    ASSERT_TRUE(driver->pressAlertButton(0));
    answered();
    EXPECT_TRUE(held().empty());
    EXPECT_TRUE(driver->pumpUntil([&] { return hudText(limits->view().get()) == L("LimitViewctrl_deletesuccess"); }, 10));
    EXPECT_EQ(limits->myTableview->numberOfRowsInSection(0), 0);
}

// A delete-all the service stops part way: it is not reported done, and the
// list shows the rules the service still holds.
TEST_F(ListPaging, DeleteAllStoppedPartWayShowsWhatIsLeft)
{
    model.setGameRules(kDevice, programs(47));
    auto* limits = programRules();
    ASSERT_NE(limits, nullptr);
    auto deletions = std::make_shared<int>(0);
    auto keep = service.script("DLGameRuleSelf");
    service.on("DLGameRuleSelf", [keep, deletions](const servicedouble::Exchange& e) {
        if (++*deletions > 1) return servicedouble::Reply{servicedouble::ServiceDouble::innerReply(e, ""), Fault::Http500};
        return keep(e);
    });
    ASSERT_TRUE(driver->tap(limits->delAllButton.get()));
    ASSERT_TRUE(driver->pressAlertButton(0));
    answered();
    ASSERT_EQ(held().size(), 27u);
    EXPECT_TRUE(driver->pumpUntil([&] { return hudText(limits->view().get()) == L("serviceBackMessage_failed"); }, 10));
    pageToTheEnd(limits->myTableview.get(), [&] { return limits->softList().fetching(); },
                 [&] { return limits->softList().rules.size(); });
    EXPECT_EQ(names(limits->softList()), held());
}

// While the service fails the loading row asks again only after a back-off,
// not in a loop; back in service the rest of the list comes, no page skipped.
TEST_F(ListPaging, AFailingServiceIsNotHammeredByTheBlackListsLoadingRow)
{
    model.setGameRules(kDevice, programs(45));
    auto* limits = programRules();
    ASSERT_NE(limits, nullptr);
    const size_t before = sent("RQGameRuleSelf").size();
    service.fault("RQGameRuleSelf", Fault::Http500);
    toEnd(limits->myTableview.get());
    auto busy = [&] { return limits->softList().fetching(); };
    runFor(2, busy);
    EXPECT_LE(sent("RQGameRuleSelf").size() - before, 2u) << "asked at once and once after a second";

    service.fault("RQGameRuleSelf", Fault::None);
    runFor(PageCursor::kLongestDelay, busy);
    pageToTheEnd(limits->myTableview.get(), busy, [&] { return limits->softList().rules.size(); });
    EXPECT_EQ(names(limits->softList()), held());
}

// The record list's more row: the same rule, and the page that failed is the
// one asked again.
TEST_F(ListPaging, AFailingServiceIsNotHammeredByTheRecordListsMoreRow)
{
    auto* list = search(0);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->hasMoreRow());
    const size_t before = sent("RQUrlAccess").size();
    service.fault("RQUrlAccess", Fault::Http500);
    toEnd(list->tableview.get());
    auto busy = [&] { return list->fetching(); };
    runFor(2, busy);
    EXPECT_LE(sent("RQUrlAccess").size() - before, 2u);
    EXPECT_TRUE(list->hasMoreRow()) << "a page that did not come ends nothing";

    service.fault("RQUrlAccess", Fault::None);
    runFor(PageCursor::kLongestDelay, busy);
    pageToTheEnd(list->tableview.get(), busy, [&] { return list->list().size(); });
    std::set<std::string> urls;
    for (const auto& item : list->list()) urls.insert(std::dynamic_pointer_cast<InternetMessage>(item)->url().str());
    EXPECT_EQ(list->list().size(), size_t(servicedouble::PCModel::kWebRecords));
    EXPECT_EQ(urls.size(), size_t(servicedouble::PCModel::kWebRecords));
}

namespace {

// A paging list with a refresh, as the parent sees it: its records, whether
// a page is on its way, its table, and its refresh.
struct PagedList {
    std::function<size_t()> rows;
    std::function<bool()> busy;
    std::function<UITableView*()> table;
    std::function<void()> refresh;
};

class RefreshAfterAFailedPage;

struct Refreshable {
    const char* name;
    const char* type;  // the request of its pages
    size_t whole;      // the records the service holds
    PagedList (RefreshAfterAFailedPage::*open)();
};

class RefreshAfterAFailedPage : public ListPaging, public ::testing::WithParamInterface<Refreshable> {
public:
    PagedList recordList()
    {
        auto* list = search(0);
        if (!list) return {};
        return {[list] { return list->list().size(); }, [list] { return list->fetching(); },
                [list] { return list->tableview.get(); },
                [this, list] { EXPECT_TRUE(tapItem(list->navigationItem()->rightBarButtonItem)); }};
    }
    PagedList daysRecords()
    {
        auto screen = UIViewController::init<RecordListView>();
        nav = UINavigationController::initWithRootViewController(screen);
        driver->show(nav);
        auto* web = screen->urlView();
        return {[web] { return web->list.size(); }, [web] { return web->fetching(); }, [web] { return web->tableView(); },
                [this, screen] { EXPECT_TRUE(tapItem(screen->navigationItem()->rightBarButtonItem)); }};
    }
    PagedList programRuleList()
    {
        model.setGameRules(kDevice, programs(110));
        auto* limits = programRules();
        if (!limits) return {};
        return {[limits] { return limits->softList().rules.size(); }, [limits] { return limits->softList().fetching(); },
                [limits] { return limits->myTableview.get(); },
                [this, limits] { EXPECT_TRUE(driver->tap(limits->reloadButton.get())); }};
    }

protected:
    // The list opened, two pages listed, and the third asked while the
    // service fails it: 40 rows held, the service still failing.
    void openWithThirdPageFailed(const Refreshable& r, PagedList& list)
    {
        list = (this->*r.open)();
        ASSERT_TRUE(list.rows);
        ASSERT_TRUE(driver->pumpUntil([&] { return !list.busy() && list.rows() == 20u; }, 10));
        toEnd(list.table());
        ASSERT_TRUE(driver->pumpUntil([&] { return !list.busy() && list.rows() == 40u; }, 10));
        service.fault(r.type, Fault::Http500);
        toEnd(list.table());
        ASSERT_TRUE(driver->pumpUntil([&] { return !list.busy(); }, 10));
        ASSERT_EQ(list.rows(), 40u);
    }
    // Pages 1 to n, each once.
    static std::vector<int> onceEach(int n)
    {
        std::vector<int> pages(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) pages[static_cast<size_t>(i)] = i + 1;
        return pages;
    }
    // The <PageIndex> of each request of the TYPE from the nth on.
    std::vector<int> pagesAskedFrom(const std::string& type, size_t nth) const
    {
        std::vector<int> pages;
        const auto asked = sent(type);
        for (size_t i = nth; i < asked.size(); ++i) {
            const std::string& m = asked[i].message;
            const auto at = m.find("<PageIndex>");
            pages.push_back(at == std::string::npos ? 0 : std::atoi(m.c_str() + at + 11));
        }
        return pages;
    }
};

std::ostream& operator<<(std::ostream& out, const Refreshable& r) { return out << r.name; }

const Refreshable kRefreshables[] = {
    {"RecordList", "RQUrlAccess", servicedouble::PCModel::kWebRecords, &RefreshAfterAFailedPage::recordList},
    {"DaysRecords", "RQUrlAccess", servicedouble::PCModel::kWebRecords, &RefreshAfterAFailedPage::daysRecords},
    {"ProgramRules", "RQGameRuleSelf", 110, &RefreshAfterAFailedPage::programRuleList},
};

}  // namespace

// Page 3 does not come, the parent refreshes, and the refresh's first page
// is still on its way when the failed page's back-off ends: the refresh
// ended that retry, so from the refresh on each page is asked once, in
// order (never 1 3 2 3 ...), and each record is listed once.
TEST_P(RefreshAfterAFailedPage, AsksEachPageOnceInOrder)
{
    const Refreshable& r = GetParam();
    PagedList list;
    ASSERT_NO_FATAL_FAILURE(openWithThirdPageFailed(r, list));
    service.fault(r.type, Fault::None);

    const size_t mark = sent(r.type).size();
    service.hold(r.type);
    list.refresh();
    ASSERT_TRUE(service.waitForHeld(r.type));
    driver->advanceClock(PageCursor::kFirstDelay * 2);  // the failed page's back-off ends meanwhile
    service.release(r.type);
    ASSERT_TRUE(driver->pumpUntil([&] { return !list.busy(); }, 10));
    runFor(PageCursor::kFirstDelay * 2, list.busy);
    pageToTheEnd(list.table(), list.busy, list.rows);

    EXPECT_EQ(pagesAskedFrom(r.type, mark), onceEach(6));
    EXPECT_EQ(list.rows(), r.whole);
}

// Page 3 does not come, and the refresh's first page does not come either:
// the refresh ended the failed page's retry, so nothing is asked until the
// parent asks, and the next refresh lists each page once, in order.
TEST_P(RefreshAfterAFailedPage, ThatFailsTooAsksNothingUnbidden)
{
    const Refreshable& r = GetParam();
    PagedList list;
    ASSERT_NO_FATAL_FAILURE(openWithThirdPageFailed(r, list));

    const size_t mark = sent(r.type).size();
    list.refresh();
    runFor(PageCursor::kFirstDelay * 4, list.busy);
    EXPECT_EQ(pagesAskedFrom(r.type, mark), std::vector<int>{1}) << "the refresh's page alone";

    service.fault(r.type, Fault::None);
    const size_t again = sent(r.type).size();
    list.refresh();
    ASSERT_TRUE(driver->pumpUntil([&] { return !list.busy(); }, 10));
    pageToTheEnd(list.table(), list.busy, list.rows);
    EXPECT_EQ(pagesAskedFrom(r.type, again), onceEach(6));
    EXPECT_EQ(list.rows(), r.whole);
}

INSTANTIATE_TEST_SUITE_P(Lists, RefreshAfterAFailedPage, ::testing::ValuesIn(kRefreshables),
                         [](const auto& info) { return std::string(info.param.name); });

// The day's access records: the same rule on the web page's more row.
TEST_F(ListPaging, AFailingServiceIsNotHammeredByTheDaysRecords)
{
    auto screen = UIViewController::init<RecordListView>();
    nav = UINavigationController::initWithRootViewController(screen);
    driver->show(nav);
    auto* web = screen->urlView();
    ASSERT_TRUE(driver->pumpUntil([&] { return web && !web->fetching() && web->list.size() == 20u; }, 10));
    const size_t before = sent("RQUrlAccess").size();
    service.fault("RQUrlAccess", Fault::Http500);
    toEnd(web->tableView());
    auto busy = [&] { return web->fetching(); };
    runFor(2, busy);
    EXPECT_LE(sent("RQUrlAccess").size() - before, 2u);

    service.fault("RQUrlAccess", Fault::None);
    runFor(PageCursor::kLongestDelay, busy);
    pageToTheEnd(web->tableView(), busy, [&] { return web->list.size(); });
    EXPECT_EQ(web->list.size(), size_t(servicedouble::PCModel::kWebRecords));
}

// A day's programs are scrollable to the last one the reply counted.
TEST_F(ListPaging, ADaysProgramsListEveryProgramTheReplyCounted)
{
    auto* list = search(1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->list().size(), 20u);
    EXPECT_EQ(list->totalRecord(), servicedouble::PCModel::kGameRecords);
    pageToTheEnd(list->tableview.get(), [&] { return list->fetching(); }, [&] { return list->list().size(); });
    EXPECT_EQ(list->list().size(), size_t(servicedouble::PCModel::kGameRecords));
    EXPECT_FALSE(list->hasMoreRow());
}

// The same for a category's programs of a day, opened from the records home's
// software page: the reply's total carries the list past its first page.
TEST_F(ListPaging, ACategorysProgramsListEveryProgramTheReplyCounted)
{
    model.serveStatistics(service);
    auto home = UIViewController::init<RecordHomeViewController>();
    nav = UINavigationController::initWithRootViewController(home);
    driver->show(nav);
    ASSERT_TRUE(driver->pumpUntil([&] { return home->navigationItem()->rightBarButtonItem->enabled; }, 10));
    driver->advanceClock(2);
    ASSERT_TRUE(driver->tap(home->secondBtn.get()));  // the software page
    driver->advanceClock(0.5);
    EXPECT_TRUE(driver->tapRow(home->gtvc->tableview.get(), NSIndexPath::indexPathForRow(1, 0)));
    driver->advanceClock(0.5);
    auto* picker = top<RequestTimeSelect>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(driver->tap(picker->searchButton().get()));
    ASSERT_TRUE(driver->pumpUntil([&] { return top<ListViewController>() != nullptr; }, 10));
    driver->advanceClock(0.5);
    auto* list = top<ListViewController>();
    ASSERT_EQ(list->type(), 5);
    ASSERT_EQ(list->list().size(), 20u);
    EXPECT_EQ(list->totalRecord(), servicedouble::PCModel::kGameRecords);
    pageToTheEnd(list->tableview.get(), [&] { return list->fetching(); }, [&] { return list->list().size(); });
    EXPECT_EQ(list->list().size(), size_t(servicedouble::PCModel::kGameRecords));
    EXPECT_FALSE(list->hasMoreRow());
}

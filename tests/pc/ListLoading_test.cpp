// The PC's lists as the network treats them: a refresh overtaking a slow
// one, a service that fails for a while and comes back, and lists longer
// than a page, deleted from and loaded further, against the double that
// keeps the PC's records and black lists in pages.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/ScreenKit.h"
#include "pc/ImageViewListController.h"
#include "pc/LimitViewController.h"
#include "pc/ListViewController.h"
#include "pc/RecordListView.h"
#include "pc/RecordViewController.h"
#include "pc/SwRecordHomeViewController.h"
#include "protocol/Constant.h"
#include "protocol/Internet.h"
#include "tests/pc/PCRecordFixture.h"
#include "ui/MonthCalendarView.h"
#include "ui/ProgressHUD.h"

namespace {

class ListLoading : public PCRecordFixture {
protected:
    void SetUp() override
    {
        PCRecordFixture::SetUp();
        Constant::setServerTime("2026-12-07 08:55:00");
    }

    // The records tab's search of the kind (0 web, 1 software) on today.
    ListViewController* search(int kind)
    {
        tab_ = showTabNamed<SwRecordHomeViewController>();
        if (!tab_) return nullptr;
        if (kind) tapSegment(dynamic_cast<UISegmentedControl*>(tab_->view()->viewWithTag(SwRecordHomeViewController::kSegmentTag)), kind);
        tapSearch();
        driver->advanceClock(1);
        return top<ListViewController>();
    }
    // The day's captures (December 2026), chosen in the calendar of the
    // capture day picker and searched, once their first page is shown.
    ImageViewListController* captures(int day)
    {
        auto* list = searchCaptures(day);
        if (!list || !driver->pumpUntil([&] { return !list->picUrlArray().empty() && !list->fetching(); }, 10)) return nullptr;
        driver->advanceClock(2);  // the loading HUD fades
        return list;
    }
    // The capture list as the search opens it, its first page asked.
    ImageViewListController* searchCaptures(int day)
    {
        auto picker = ImageTimeSelectView::init();
        nav = UINavigationController::initWithRootViewController(picker);
        driver->show(nav);
        auto* calendar = dynamic_cast<MonthCalendarView*>(picker->view()->viewWithTag(ImageTimeSelectView::kCalendarTag));
        const int cell = day + calendar->getMonthWeekday(calendar->currentMonthDate()) - 2;
        const CGFloat width = calendar->bounds().size.width / 7;
        driver->tapAt(calendar->convertPoint(
            CGPointMake(width * (cell % 7 + 0.5), MonthCalendarView::kTitleHeight + MonthCalendarView::kRowHeight * (cell / 7 + 0.5)), nullptr));
        driver->tap(driver->buttonWithTitle(L("imagetimeselectview_searchrecord")));
        driver->advanceClock(1);
        return top<ImageViewListController>();
    }
    // The HUDs still over a view.
    static size_t huds(UIView* view)
    {
        size_t n = 0;
        for (const auto& v : view->subviews())
            if (dynamic_cast<ProgressHUD*>(v.get())) ++n;
        return n;
    }
    // Two refreshes, the first one's reply held back by the service until the
    // second one's has been shown: the late reply is dropped, and neither
    // leaves its HUD over the screen.
    void twoRefreshesTheFirstOvertaken(const std::string& type, UIView* screen, const std::function<void()>& refresh,
                                       const std::function<bool()>& settled)
    {
        const size_t before = sent(type).size();
        service.hold(type);
        refresh();
        ASSERT_TRUE(service.waitForHeld(type));
        refresh();
        ASSERT_TRUE(waitFor(type, before + 2));
        ASSERT_TRUE(driver->pumpUntil(settled, 10)) << "the second refresh is shown";
        service.release(type);
        answered();  // the late reply has come, and been dropped
        driver->advanceClock(1);
        EXPECT_TRUE(driver->pumpUntil([&] {
            driver->advanceClock(0.5);
            return huds(screen) == 0;
        }, 10)) << "no HUD is left covering the list";
    }

    std::shared_ptr<SwRecordHomeViewController> tab_;
};

}  // namespace

TEST_F(ListLoading, ARefreshOvertakingAnotherLeavesNoHudOverTheRecordList)
{
    auto* list = search(0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->list().size(), 20u);
    twoRefreshesTheFirstOvertaken("RQUrlAccess", list->view().get(), [&] { tapItem(list->navigationItem()->rightBarButtonItem); },
                                  [&] { return list->list().size() == 20u; });
    EXPECT_EQ(list->list().size(), 20u);
    EXPECT_FALSE(list->fetching());
}

TEST_F(ListLoading, ARefreshOvertakingAnotherLeavesNoHudOverTheCaptures)
{
    auto* list = captures(7);
    ASSERT_NE(list, nullptr);
    const size_t day = list->picUrlArray().size();
    twoRefreshesTheFirstOvertaken("RQCapturePic", list->view().get(), [&] { tapItem(list->navigationItem()->rightBarButtonItem); },
                                  [&] { return list->picUrlArray().size() == day; });
    EXPECT_EQ(list->picUrlArray().size(), day);
}

// A page of captures that did not come, refused or never answered, is told,
// and keeps the load-more button and the page count; the next tap, with the
// service back, brings that page.
TEST_F(ListLoading, ACapturePageThatDidNotComeIsToldAndAskedAgainOnTheNextTap)
{
    for (const auto fault : {servicedouble::Fault::Http500, servicedouble::Fault::NoBody}) {
        SCOPED_TRACE(static_cast<int>(fault));
        auto* list = captures(6);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->picUrlArray().size(), 20u);
        UIView* more = list->scrollview->viewWithTag(ImageViewListController::kLoadMoreTag);
        ASSERT_NE(more, nullptr);
        service.fault("RQCapturePic", fault);
        list->scrollview->setContentOffset(CGPointMake(list->scrollview->contentSize().width - 320, 0));
        driver->layout();
        ASSERT_TRUE(driver->tap(more));
        ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching(); }, 10));
        EXPECT_EQ(hudText(list->view().get()), L("imageviewlistctrl_loadfail")) << "the parent is told";
        EXPECT_EQ(list->currentPage(), 1);
        EXPECT_EQ(list->picUrlArray().size(), 20u);
        more = list->scrollview->viewWithTag(ImageViewListController::kLoadMoreTag);
        ASSERT_NE(more, nullptr) << "the button stays";

        service.fault("RQCapturePic", servicedouble::Fault::None);
        driver->advanceClock(3);
        driver->layout();
        ASSERT_TRUE(driver->tap(more));
        ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching(); }, 10));
        EXPECT_EQ(list->picUrlArray().size(), 26u);
        EXPECT_EQ(list->currentPage(), 2);
        EXPECT_NE(sent("RQCapturePic").back().message.find("<PageIndex>2</PageIndex>"), std::string::npos);
    }
}

// A first page of captures that did not come (refused, answered with an
// error, never answered) is told as a load that failed, never as a day
// without captures.
TEST_F(ListLoading, AFirstCapturePageThatDidNotComeIsToldAsAFailure)
{
    const struct {
        const char* name;
        servicedouble::Fault fault;
        const char* reply;  // the inner reply instead of the day's captures
    } cases[] = {
        {"HTTP error", servicedouble::Fault::Http500, nullptr},
        {"error code", servicedouble::Fault::None, "<Code>-1</Code><Desc>failed</Desc>"},
        {"no reply", servicedouble::Fault::Stall, nullptr},
    };
    auto keep = service.script("RQCapturePic");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply) service.reply("RQCapturePic", c.reply);
        if (c.fault != servicedouble::Fault::None) service.failNext("RQCapturePic", c.fault, 1);
        auto* list = searchCaptures(7);
        ASSERT_NE(list, nullptr);
        bool told = false, nothingMore = false;
        // Past the service's time-out for the reply that never comes.
        for (int second = 0; second < 50 && !told; ++second) {
            driver->pumpUntil([&] { return !list->fetching(); }, second == 0 ? 10 : 0.05);
            told = hudText(list->view().get()) == L("imageviewlistctrl_loadfail");
            nothingMore = nothingMore || hudText(list->view().get()) == L("imageviewlistctrl_nomoreimage");
            if (!told) driver->advanceClock(1);
        }
        EXPECT_TRUE(told) << "the parent is told the load failed";
        EXPECT_FALSE(nothingMore);
        EXPECT_TRUE(list->picUrlArray().empty());
        service.on("RQCapturePic", keep);
        nav->view()->removeFromSuperview();
        driver->advanceClock(3);
    }
}

// The captures left while their first page or a refresh's is on its way:
// the page comes to a screen no longer shown and is dropped, and on return
// the parent sees the day's captures again, not an empty strip.
TEST_F(ListLoading, CapturesLeftWhileTheirPageWasOnItsWayShowAgainOnReturn)
{
    for (const bool refresh : {false, true}) {
        SCOPED_TRACE(refresh ? "a refresh" : "the first page");
        ImageViewListController* list = nullptr;
        if (refresh) {
            list = captures(7);
            ASSERT_NE(list, nullptr);
            service.hold("RQCapturePic");
            tapItem(list->navigationItem()->rightBarButtonItem);
        } else {
            service.hold("RQCapturePic");
            list = searchCaptures(7);
            ASSERT_NE(list, nullptr);
        }
        ASSERT_TRUE(service.waitForHeld("RQCapturePic"));
        nav->pushViewController(UIViewController::init<UIViewController>(), false);
        driver->advanceClock(0.5);
        service.release("RQCapturePic");
        ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching(); }, 10));
        driver->advanceClock(2);

        nav->popViewControllerAnimated(false);
        driver->advanceClock(0.5);
        ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching() && !list->picUrlArray().empty(); }, 10));
        driver->advanceClock(2);
        // The strip shows the captures, the last one at its end.
        const auto last = static_cast<NSInteger>(list->picUrlArray().size()) - 1;
        EXPECT_NE(list->scrollview->viewWithTag(ImageViewListController::kFirstThumbTag), nullptr);
        driver->scrollTo(list->scrollview.get(), CGPointMake(list->scrollview->contentSize().width - 320, 0));
        EXPECT_NE(list->scrollview->viewWithTag(ImageViewListController::kFirstThumbTag + last), nullptr);
        nav->view()->removeFromSuperview();
        driver->advanceClock(3);
    }
}

TEST_F(ListLoading, AReloadOvertakingAnotherLeavesNoHudOverTheDaysRecords)
{
    auto screen = UIViewController::init<RecordListView>();
    nav = UINavigationController::initWithRootViewController(screen);
    driver->show(nav);
    auto* web = screen->urlView();
    ASSERT_TRUE(driver->pumpUntil([&] { return web && !web->fetching() && web->list.size() == 20u; }, 10));
    twoRefreshesTheFirstOvertaken("RQUrlAccess", web->view().get(), [&] { tapItem(screen->navigationItem()->rightBarButtonItem); },
                                  [&] { return web->list.size() == 20u; });
    EXPECT_EQ(web->list.size(), 20u) << "the late page is not added to the new one";
}

// The paged browser's categories, arriving while the browser shows its
// second page, are on the first page when the parent swipes back.
TEST_F(ListLoading, CategoriesThatCameWhileAnotherPageShowedAreListedOnTheFirstPage)
{
    service.reply("RQUrlTypeBrowse", "<TotalRecord>3</TotalRecord><List><Type>Study</Type><Num>12</Num></List>"
                                     "<List><Type>News</Type><Num>5</Num></List><List><Type>Games</Type><Num>3</Num></List>");
    service.hold("RQUrlTypeBrowse");
    auto browser = UIViewController::init<RecordViewController>();
    nav = UINavigationController::initWithRootViewController(browser);
    driver->show(nav);
    ASSERT_TRUE(service.waitForHeld("RQUrlTypeBrowse"));
    driver->drag(browser->scrollView.get(), CGPointMake(-320, 0));
    ASSERT_EQ(browser->pageControl->currentPage(), 1);
    service.release("RQUrlTypeBrowse");
    ASSERT_TRUE(driver->pumpUntil([&] { return browser->arrar1.size() == 3; }, 10));
    driver->layout();

    driver->drag(browser->scrollView.get(), CGPointMake(320, 0));
    ASSERT_EQ(browser->pageControl->currentPage(), 0);
    driver->layout();
    EXPECT_EQ(browser->tableview1->numberOfRowsInSection(0), 3);
    EXPECT_NE(browser->tableview1->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)), nullptr);
}

// The browser's categories failing or never coming: the first page stays
// empty and the pages still turn (after the service's time-out for the read
// that never comes, nothing waits); nothing on the screen asks again, so
// the browser sends one read however the parent turns its pages.
TEST_F(ListLoading, ABrowserWhoseCategoriesFailOrNeverComeStaysEmptyAndAsksOnce)
{
    for (const auto fault : {servicedouble::Fault::Http500, servicedouble::Fault::Stall}) {
        SCOPED_TRACE(fault == servicedouble::Fault::Stall ? "no reply" : "an error reply");
        const size_t before = service.exchangeCount("RQUrlTypeBrowse");
        service.failNext("RQUrlTypeBrowse", fault, 1);
        auto browser = UIViewController::init<RecordViewController>();
        nav = UINavigationController::initWithRootViewController(browser);
        driver->show(nav);
        ASSERT_TRUE(driver->pumpUntil([&] { return service.exchangeCount("RQUrlTypeBrowse") > before; }, 10));
        if (fault == servicedouble::Fault::Stall) driver->advanceClock(30 * 1.5 + 1);
        ASSERT_TRUE(NSThread::joinDetachedThreads(10)) << "the read ended";
        driver->pumpUntil([] { return false; }, 0.05);
        EXPECT_TRUE(browser->arrar1.empty());
        EXPECT_EQ(browser->tableview1->numberOfRowsInSection(0), 0);
        driver->drag(browser->scrollView.get(), CGPointMake(-320, 0));
        EXPECT_EQ(browser->pageControl->currentPage(), 1);
        driver->drag(browser->scrollView.get(), CGPointMake(320, 0));
        EXPECT_EQ(browser->pageControl->currentPage(), 0);
        driver->advanceClock(1);
        EXPECT_EQ(service.exchangeCount("RQUrlTypeBrowse"), before + 1) << "nothing asks again";
        nav.reset();
        driver->layout();
    }
}

// The paged browser opened again and again while the service fails: each
// opening is one request, its pages turn without asking again, no category
// is made up and nothing is asked unbidden; the first opening once the
// service is back lists each category once.
TEST_F(ListLoading, TheBrowserOpenedWhileTheServiceFailsAsksOnceEachTimeAndTheFirstAfterListsEachCategoryOnce)
{
    service.reply("RQUrlTypeBrowse", "<TotalRecord>3</TotalRecord><List><Type>Study</Type><Num>12</Num></List>"
                                     "<List><Type>News</Type><Num>5</Num></List><List><Type>Games</Type><Num>3</Num></List>");
    const size_t failures = 3;
    service.failNext("RQUrlTypeBrowse", servicedouble::Fault::Http500, failures);
    const size_t start = service.exchangeCount("RQUrlTypeBrowse");
    std::shared_ptr<RecordViewController> browser;
    const auto open = [&] {
        browser = UIViewController::init<RecordViewController>();
        nav = UINavigationController::initWithRootViewController(browser);
        driver->show(nav);
    };
    for (size_t i = 0; i < failures; ++i) {
        SCOPED_TRACE(i);
        open();
        ASSERT_TRUE(driver->pumpUntil([&] { return service.exchangeCount("RQUrlTypeBrowse") > start + i; }, 10));
        EXPECT_TRUE(NSThread::joinDetachedThreads(10));
        driver->pumpUntil([] { return false; }, 0.05);
        // The parent turns to the second page and back.
        driver->drag(browser->scrollView.get(), CGPointMake(-320, 0));
        EXPECT_EQ(browser->pageControl->currentPage(), 1);
        driver->drag(browser->scrollView.get(), CGPointMake(320, 0));
        EXPECT_EQ(browser->pageControl->currentPage(), 0);
        driver->layout();
        EXPECT_TRUE(browser->arrar1.empty());
        EXPECT_EQ(browser->tableview1->numberOfRowsInSection(0), 0);
        driver->advanceClock(60);
        EXPECT_EQ(service.exchangeCount("RQUrlTypeBrowse"), start + i + 1) << "one request per opening";
        EXPECT_EQ(driver->findView([](UIView& v) { return dynamic_cast<ProgressHUD*>(&v) && v.alpha() > 0.05; }), nullptr);
    }

    open();
    ASSERT_TRUE(driver->pumpUntil([&] { return browser->arrar1.size() == 3; }, 10));
    EXPECT_TRUE(NSThread::joinDetachedThreads(10));
    driver->pumpUntil([] { return false; }, 0.05);
    driver->layout();
    EXPECT_EQ(browser->tableview1->numberOfRowsInSection(0), 3);
    EXPECT_EQ(service.exchangeCount("RQUrlTypeBrowse"), start + failures + 1);
}

namespace {

// A list screen whose refresh never hears back. (The records tab's search
// asks for the first page itself, before the list opens.)
struct StalledList {
    const char* name;
    const char* type;  // the request of the list's pages
    enum Screen { Search, DaysRecords, Captures } screen;
};

const StalledList kStalledLists[] = {
    {"RecordList", "RQUrlAccess", StalledList::Search},
    {"DaysRecords", "RQUrlAccess", StalledList::DaysRecords},
    {"Captures", "RQCapturePic", StalledList::Captures},
};

class ListNoReply : public ListLoading, public testing::WithParamInterface<StalledList> {
protected:
    // Shows the screen and points `rows`, `busy` and `refresh` at it; the
    // view its HUDs cover.
    UIView* open(const StalledList& s)
    {
        if (s.screen == StalledList::Captures) {
            auto* list = captures(7);
            if (!list) return nullptr;
            rows = [list] { return list->picUrlArray().size(); };
            busy = [list] { return list->fetching(); };
            refresh = [this, list] { tapItem(list->navigationItem()->rightBarButtonItem); };
            return list->view().get();
        }
        if (s.screen == StalledList::Search) {
            auto* list = search(0);
            if (!list) return nullptr;
            rows = [list] { return list->list().size(); };
            busy = [list] { return list->fetching(); };
            refresh = [this, list] { tapItem(list->navigationItem()->rightBarButtonItem); };
            return list->view().get();
        }
        day_ = UIViewController::init<RecordListView>();
        nav = UINavigationController::initWithRootViewController(day_);
        driver->show(nav);
        auto* web = day_->urlView();
        if (!web) return nullptr;
        rows = [web] { return web->list.size(); };
        busy = [web] { return web->fetching(); };
        refresh = [this] { tapItem(day_->navigationItem()->rightBarButtonItem); };
        return web->view().get();
    }

    std::function<size_t()> rows;
    std::function<bool()> busy;
    std::function<void()> refresh;
    std::shared_ptr<RecordListView> day_;
};

}  // namespace

// A refresh that never hears back: once the service's time-out has passed
// nothing is left loading or covering the list, and the next refresh, with
// the service healthy, lists the page whole, each record once.
TEST_P(ListNoReply, ARefreshThatNeverHearsBackLeavesNoHudAndTheNextListsThePageOnce)
{
    const StalledList& s = GetParam();
    UIView* screen = open(s);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(driver->pumpUntil([&] { return !busy() && rows() > 0; }, 10));
    const size_t whole = rows();
    const size_t start = service.exchangeCount(s.type);
    service.failNext(s.type, servicedouble::Fault::Stall, 1);
    refresh();
    ASSERT_TRUE(driver->pumpUntil([&] { return service.exchangeCount(s.type) > start; }, 10));
    EXPECT_TRUE(busy());
    // The service's time-out (30 s, 45 s for a body not known to have all
    // gone out) passes a second at a time.
    bool ended = false;
    for (int second = 0; second < 50 && !ended; ++second) {
        driver->advanceClock(1);
        ended = driver->pumpUntil([&] { return !busy(); }, 0.05);
    }
    ASSERT_TRUE(ended || driver->pumpUntil([&] { return !busy(); }, 10)) << "the load ends with the time-out";
    driver->advanceClock(3);  // a message the load ends with is read (1.5 s) and fades (1.5 s)
    EXPECT_TRUE(driver->pumpUntil([&] { return huds(screen) == 0; }, 10)) << "no HUD is left covering the list";
    EXPECT_EQ(service.exchangeCount(s.type), start + 1) << "nothing is asked again unbidden";

    refresh();
    ASSERT_TRUE(driver->pumpUntil([&] { return !busy() && rows() == whole; }, 10));
    driver->advanceClock(2);
    EXPECT_TRUE(driver->pumpUntil([&] { return huds(screen) == 0; }, 10));
    EXPECT_EQ(rows(), whole) << "the page is listed once";
    EXPECT_EQ(service.exchangeCount(s.type), start + 2);
}

INSTANTIATE_TEST_SUITE_P(Screens, ListNoReply, testing::ValuesIn(kStalledLists),
                         [](const testing::TestParamInfo<StalledList>& info) { return std::string(info.param.name); });

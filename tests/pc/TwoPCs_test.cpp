// Two supervised PCs with records, captures, statistics and black lists of
// their own, chosen in turn in the device chooser (A, B, then A again): each
// screen shows the chosen PC's rows, counts and totals and nothing of the
// other's, and its requests name the chosen PC.
#include <gtest/gtest.h>

#include <set>

#include "app/EquipSelectController.h"
#include "app/ScreenKit.h"
#include "pc/ImageViewListController.h"
#include "pc/LimitViewController.h"
#include "pc/ListViewController.h"
#include "pc/GameRankingViewController.h"
#include "pc/UrlRankingViewController.h"
#include "pc/RecordHomeViewController.h"
#include "pc/RecordListView.h"
#include "pc/RecordViewController.h"
#include "pc/SwRecordHomeViewController.h"
#include "protocol/Analysis.h"
#include "protocol/Constant.h"
#include "protocol/GetCapture.h"
#include "protocol/Internet.h"
#include "protocol/MessageExchange.h"
#include "tests/pc/PCRecordFixture.h"
#include "tools/service-double/DeviceList.h"
#include "ui/PixImageView.h"

namespace {

struct PC {
    const char* id;
    const char* userID;
    const char* prefix;  // every name of its records begins with it
    int webRecords, gameRecords, captures;
};

// A: many pages of each; B: a page and a half of sites, one full page of programs.
const PC kHome{"PC-HOME-01", "1001", "home-", 110, 47, 26};
const PC kStudy{"PC-STUDY-02", "1002", "study-", 30, 20, 5};

class TwoPCs : public PCRecordFixture {
protected:
    void SetUp() override
    {
        PCRecordFixture::SetUp();
        Constant::setServerTime("2026-12-07 09:00:00");
        Constant::setTaocanDays("30");  // no package reminder when a PC is chosen
        model.serveStatistics(service);
        std::string listed;
        for (const PC& pc : {kHome, kStudy}) {
            model.setRecords(pc.id, {pc.prefix, pc.webRecords, pc.gameRecords, pc.captures, pc.userID});
            listed += std::string("<List><UserID>") + pc.userID + "</UserID><BID>" + pc.id + "</BID><Nick>" + pc.prefix +
                      "</Nick><IsOnline>1</IsOnline><TaoCan>A</TaoCan><EquipType>PC</EquipType><ManageType>Home</ManageType></List>";
        }
        servicedouble::DeviceList::serve(service, std::make_shared<servicedouble::DeviceList>(listed));
    }

    static const PC& other(const PC& pc) { return &pc == &kHome ? kStudy : kHome; }

    // Chooses the PC in the device chooser, pushed over the screens shown as
    // the home page's switch button pushes it; the choice returns to the root.
    void choose(const PC& pc)
    {
        auto chooser = UIViewController::init<EquipSelectController>();
        nav->pushViewController(chooser, true);
        driver->advanceClock(0.5);
        ASSERT_TRUE(driver->pumpUntil([&] { return chooser->gameView() && chooser->gameView()->list().size() == 2; }, 10));
        driver->layout();
        const auto& devices = chooser->gameView()->list();
        NSInteger row = 0;
        while (row < 2 && devices[static_cast<size_t>(row)]->typeName() != NSString(pc.id)) ++row;
        ASSERT_LT(row, 2);
        EXPECT_TRUE(driver->tapRow(chooser->gameView()->tableView(), NSIndexPath::indexPathForRow(row, 0)));
        ASSERT_TRUE(driver->pumpUntil([&] { return nav->topViewController() != chooser; }, 10));
        driver->advanceClock(1);
        // The application builds the PC's screens anew on a choice, their
        // bars shown; here the screens stay, so the bar the chooser hid is
        // shown again as the home page does when the chooser leaves it.
        nav->setNavigationBarHidden(false, false);
        ASSERT_EQ(MessageExchange::deviceId(), NSString(pc.id));
        ASSERT_EQ(Constant::userID(), NSString(pc.userID));
    }

    // Every text shown in the window: labels and button titles of views not hidden.
    std::vector<std::string> shownTexts() const
    {
        std::vector<std::string> out;
        collect(driver->window(), out);
        return out;
    }
    // None of the other PC's names is shown; some of this PC's are, unless
    // the screen shows no names.
    ::testing::AssertionResult showsOnly(const PC& pc, bool namesShown = true) const
    {
        bool own = false;
        for (const auto& t : shownTexts()) {
            if (t.find(other(pc).prefix) != std::string::npos) return ::testing::AssertionFailure() << "shows \"" << t << "\"";
            own = own || t.find(pc.prefix) != std::string::npos;
        }
        if (namesShown && !own) return ::testing::AssertionFailure() << "shows nothing of " << pc.id;
        return ::testing::AssertionSuccess();
    }
    // Every exchange of the TYPE since `from` names the PC: its BID (the
    // black lists' reads name it in UserID), or for a request without a
    // device, its user ID as the sender.
    ::testing::AssertionResult askedFor(const PC& pc, const std::string& type, size_t from) const
    {
        const auto all = sent(type);
        if (all.size() <= from) return ::testing::AssertionFailure() << "no " << type << " since " << from;
        for (size_t i = from; i < all.size(); ++i) {
            const std::string b = body(all[i]);
            const bool device = b.find("<BID>") != std::string::npos || b.find("<UserID>") != std::string::npos;
            const bool named = !device ? all[i].sender == pc.userID
                                       : b.find(std::string("<BID>") + pc.id + "</BID>") != std::string::npos ||
                                             b.find(std::string("<UserID>") + pc.id + "</UserID>") != std::string::npos;
            if (!named) return ::testing::AssertionFailure() << type << " " << i << " from " << all[i].sender << ": " << b;
        }
        return ::testing::AssertionSuccess();
    }
    // Scrolls a table to its end and waits for what that asks for.
    template <class Busy>
    bool scrollToEnd(UITableView* table, Busy busy)
    {
        driver->scrollTo(table, CGPointMake(0, std::max<CGFloat>(0, table->contentSize().height - table->bounds().size.height)));
        driver->layout();
        return driver->pumpUntil([&] { return !busy(); }, 10);
    }

private:
    static void collect(UIView* v, std::vector<std::string>& out)
    {
        if (v->hidden()) return;
        if (auto* l = dynamic_cast<UILabel*>(v); l && !l->text().isNil()) out.push_back(l->text().str());
        if (auto* b = dynamic_cast<UIButton*>(v); b && !b->titleForState(UIControlStateNormal).isNil())
            out.push_back(b->titleForState(UIControlStateNormal).str());
        for (const auto& s : v->subviews()) collect(s.get(), out);
    }
};

template <class Record, class Name>
std::vector<std::string> names(const std::vector<id>& rows, Name (Record::*name)() const)
{
    std::vector<std::string> out;
    for (const auto& r : rows)
        if (auto record = std::dynamic_pointer_cast<Record>(r)) out.push_back(((*record).*name)().str());
    return out;
}

bool allBegin(const std::vector<std::string>& names, const std::string& prefix)
{
    return !names.empty() && std::all_of(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
}

}  // namespace

// The records home of each PC: its categories and their counts on both
// pages and in the day's four lists, and a category's records of the day
// paged to the last one the reply's total counts, each once. The study PC ran
// no programs today: its software page and list have no categories at all.
TEST_F(TwoPCs, TheRecordsHomeShowsTheChosenPCsOwnStatisticsAndRecordsToTheLastPage)
{
    model.setRecords(kStudy.id, {kStudy.prefix, kStudy.webRecords, 0, kStudy.captures, kStudy.userID});
    auto programs = [](const PC* pc) { return pc == &kStudy ? 0 : pc->gameRecords; };
    auto home = UIViewController::init<RecordHomeViewController>();
    nav = UINavigationController::initWithRootViewController(home);
    for (const PC* pc : {&kHome, &kStudy, &kHome}) {
        SCOPED_TRACE(pc->id);
        const size_t types = sent("RQUrlTypeBrowse").size(), games = sent("RQGameTypeBrowse").size(),
                     records = sent("RQUrlAccess").size();
        if (!home->isViewLoaded()) {
            driver->show(nav);
        } else {
            choose(*pc);
            EXPECT_TRUE(driver->tapBarButtonItem(home->navigationItem()->rightBarButtonItem.get()));
        }
        ASSERT_TRUE(driver->pumpUntil([&] { return home->navigationItem()->rightBarButtonItem->enabled; }, 10));
        driver->advanceClock(2);
        EXPECT_TRUE(askedFor(*pc, "RQUrlTypeBrowse", types));
        EXPECT_TRUE(askedFor(*pc, "RQGameTypeBrowse", games));
        // Every record of the day falls in one category.
        for (TypeStatisticsPage* page : {static_cast<TypeStatisticsPage*>(home->utvc.get()), static_cast<TypeStatisticsPage*>(home->gtvc.get())}) {
            long long sum = 0;
            std::vector<std::string> kinds;
            for (const auto& entry : page->list) sum += countValue(entry->num()), kinds.push_back(entry->type().str());
            const int total = page == home->utvc.get() ? pc->webRecords : programs(pc);
            EXPECT_TRUE(total == 0 ? kinds.empty() : allBegin(kinds, pc->prefix));
            EXPECT_EQ(sum, total);
            EXPECT_EQ(page->dataNotFound->hidden(), total > 0);
        }
        EXPECT_TRUE(showsOnly(*pc));

        // The day's four lists: the web categories, then the software ones.
        EXPECT_TRUE(driver->tapBarButtonItem(home->navigationItem()->leftBarButtonItem.get()));
        driver->advanceClock(0.5);
        auto lists = std::dynamic_pointer_cast<RecordHomeListViewController>(nav->topViewController());
        ASSERT_NE(lists, nullptr);
        EXPECT_EQ(lists->listView->list().size(), 4u);
        EXPECT_EQ(lists->listView2->list().size(), programs(pc) ? 2u : 0u);
        EXPECT_TRUE(showsOnly(*pc));
        driver->scrollTo(lists->scrollview.get(), CGPointMake(640, 0));
        driver->layout();
        EXPECT_TRUE(showsOnly(*pc, programs(pc) > 0));
        ASSERT_TRUE(driver->tap(dynamic_cast<UIButton*>(lists->navigationItem()->leftBarButtonItem->customView.get())));
        driver->advanceClock(0.5);
        ASSERT_EQ(nav->topViewController(), home);

        // A category's records of today: the picker, then the list above it.
        EXPECT_TRUE(driver->tapRow(home->utvc->tableview.get(), NSIndexPath::indexPathForRow(1, 0)));
        ASSERT_TRUE(driver->pumpUntil([&] { return nav->topViewController() != home; }));
        driver->advanceClock(0.5);
        auto picker = std::dynamic_pointer_cast<RequestTimeSelect>(nav->topViewController());
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(driver->tap(picker->searchButton().get()));
        ASSERT_TRUE(driver->pumpUntil([&] { return nav->topViewController() != picker; }, 10));
        driver->advanceClock(0.5);
        auto* list = top<ListViewController>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->list().size(), 20u);
        for (int scroll = 0; scroll < 10 && list->hasMoreRow(); ++scroll)
            ASSERT_TRUE(scrollToEnd(list->tableview.get(), [&] { return list->fetching(); }));
        EXPECT_FALSE(list->hasMoreRow());
        const auto urls = names(list->list(), &InternetMessage::url);
        EXPECT_EQ(urls.size(), size_t(pc->webRecords));
        EXPECT_EQ(list->totalRecord(), pc->webRecords);
        EXPECT_EQ(std::set<std::string>(urls.begin(), urls.end()).size(), urls.size()) << "no row twice";
        EXPECT_TRUE(allBegin(urls, pc->prefix));
        EXPECT_TRUE(askedFor(*pc, "RQUrlAccess", records));
        EXPECT_EQ(sent("RQUrlAccess").size() - records, size_t((pc->webRecords + 19) / 20)) << "each page once";
        settle();
        EXPECT_TRUE(showsOnly(*pc));
    }
}

// The ranking asks without a device: the user ID the chooser stored signs it.
TEST_F(TwoPCs, TheRankingShowsTheChosenPCsOwnSitesAndProgramsAndItsChart)
{
    for (bool web : {true, false}) {
        SCOPED_TRACE(web ? "sites" : "programs");
        std::shared_ptr<RankingPage> ranking;
        if (web)
            ranking = UIViewController::init<UrlRankingViewController>();
        else
            ranking = UIViewController::init<GameRankingViewController>();
        nav = UINavigationController::initWithRootViewController(ranking);
        driver->show(nav);
        const char* type = web ? "RQUrlBrowse" : "RQGameBrowse";
        for (const PC* pc : {&kHome, &kStudy, &kHome}) {
            SCOPED_TRACE(pc->id);
            const size_t asked = sent(type).size();
            choose(*pc);
            // The ranking's own reload: a day picked.
            EXPECT_TRUE(driver->tapBarButtonItem(ranking->navigationItem()->rightBarButtonItem.get()));
            ASSERT_TRUE(driver->tap(ranking->btnOk.get()));
            ASSERT_TRUE(driver->pumpUntil([&] { return ranking->chart() != nullptr; }, 10));
            driver->advanceClock(0.05);
            ASSERT_TRUE(driver->pumpUntil([&] { return ranking->chart()->image != nullptr; }, 10));
            settle();
            EXPECT_TRUE(askedFor(*pc, type, asked));
            std::vector<std::string> shown;
            for (size_t i = 1; i < ranking->topTenList.size(); ++i) shown.push_back(ranking->topTenList[i].name.str());
            EXPECT_EQ(shown.size(), RankingPage::kShownRows);
            EXPECT_TRUE(allBegin(shown, pc->prefix));
            EXPECT_EQ(ranking->whiteList.size(), 12u);
            EXPECT_TRUE(showsOnly(*pc));
        }
        nav->view()->removeFromSuperview();
        ranking.reset();
        nav.reset();
    }
}

// The paged record browser loads once, when it is opened: opened for each
// PC, it lists that PC's categories.
TEST_F(TwoPCs, TheRecordBrowserOpenedForEachPCListsItsOwnCategories)
{
    nav = UINavigationController::initWithRootViewController(UIViewController::init<UIViewController>());
    driver->show(nav);
    for (const PC* pc : {&kHome, &kStudy, &kHome}) {
        SCOPED_TRACE(pc->id);
        const size_t asked = sent("RQUrlTypeBrowse").size();
        choose(*pc);
        auto browser = UIViewController::init<RecordViewController>();
        nav->pushViewController(browser, true);
        ASSERT_TRUE(driver->pumpUntil([&] { return browser->tableview1->numberOfRowsInSection(0) == 4; }, 10));
        driver->advanceClock(1);
        EXPECT_TRUE(askedFor(*pc, "RQUrlTypeBrowse", asked));
        std::vector<std::string> kinds;
        long long sum = 0;
        for (const auto& row : browser->arrar1)
            if (auto a = std::dynamic_pointer_cast<AnalysisMessage>(row)) kinds.push_back(a->type().str()), sum += countValue(a->num());
        EXPECT_TRUE(allBegin(kinds, pc->prefix));
        EXPECT_EQ(sum, pc->webRecords);
        EXPECT_EQ(browser->totalRecord1, 4);
        EXPECT_TRUE(showsOnly(*pc, false));
    }
}

// The black lists of each PC after its Refresh: the study PC has no program
// rules, so its program list is empty, not the other PC's.
TEST_F(TwoPCs, TheBlackListsShowTheChosenPCsOwnRulesAndAnEmptyListStaysEmpty)
{
    model.setWebRules(kHome.id, {{"home-games.example.com", "Games", "home-games"}, {"home-video.example.net", "Video", "home-video"}});
    model.setGameRules(kHome.id, {{"home-Blaster", "blaster.exe", "Arcade House", "Game", "1", "a1b2", "C:\\blaster.exe"}});
    model.setWebRules(kStudy.id, {{"study-chat.example.org", "Chat", "study-chat"}});
    model.setGameRules(kStudy.id, {});
    std::shared_ptr<LimitViewController> limits;
    for (const PC* pc : {&kHome, &kStudy, &kHome}) {
        SCOPED_TRACE(pc->id);
        const size_t web = sent("RQUrlRuleSelf").size(), games = sent("RQGameRuleSelf").size();
        if (!limits) {
            limits = showTabNamed<LimitViewController>();
            ASSERT_NE(limits, nullptr);
        } else {
            choose(*pc);
            ASSERT_TRUE(driver->tap(limits->reloadButton.get()));
        }
        ASSERT_TRUE(driver->pumpUntil([&] { return sent("RQGameRuleSelf").size() > games && !limits->webList().fetching() &&
                                                   !limits->softList().fetching(); }, 10));
        settle();
        EXPECT_TRUE(askedFor(*pc, "RQUrlRuleSelf", web));
        EXPECT_TRUE(askedFor(*pc, "RQGameRuleSelf", games));
        std::vector<std::string> sites, programs;
        for (const auto& r : limits->webList().rules) sites.push_back(r->typeId().str());
        for (const auto& r : limits->softList().rules) programs.push_back(r->gameName().str());
        std::vector<std::string> wantSites, wantPrograms;
        for (const auto& r : model.webRules(pc->id)) wantSites.push_back(r.site);
        for (const auto& r : model.gameRules(pc->id)) wantPrograms.push_back(r.gameName);
        EXPECT_EQ(sites, wantSites);
        EXPECT_EQ(programs, wantPrograms);
        EXPECT_TRUE(showsOnly(*pc));
        ASSERT_TRUE(tapSegment(limits->webOrSoft.get(), 1));
        driver->layout();
        EXPECT_EQ(limits->myTableview->numberOfRowsInSection(0), static_cast<NSInteger>(wantPrograms.size()));
        for (const auto& t : shownTexts()) EXPECT_EQ(t.find(other(*pc).prefix), std::string::npos) << t;
        ASSERT_TRUE(tapSegment(limits->webOrSoft.get(), 0));
    }
}

// The records tab's lists of each PC, searched again after each choice: web
// records and programs, paged to the last one the reply counted.
TEST_F(TwoPCs, TheRecordListsOfEachChosenPCHoldItsOwnRecordsToTheLastPage)
{
    auto tab = showTabNamed<SwRecordHomeViewController>();
    ASSERT_NE(tab, nullptr);
    for (const PC* pc : {&kHome, &kStudy, &kHome}) {
        SCOPED_TRACE(pc->id);
        if (!sent("RQUrlAccess").empty()) choose(*pc);
        for (int kind : {0, 1}) {
            SCOPED_TRACE(kind);
            const std::string type = kind ? "RQGameAccess" : "RQUrlAccess";
            const size_t asked = sent(type).size();
            ASSERT_TRUE(tapSegment(dynamic_cast<UISegmentedControl*>(tab->view()->viewWithTag(SwRecordHomeViewController::kSegmentTag)), kind));
            ASSERT_TRUE(tapSearch());
            driver->advanceClock(1);
            auto* list = top<ListViewController>();
            ASSERT_NE(list, nullptr);
            for (int scroll = 0; scroll < 10 && list->hasMoreRow(); ++scroll)
                ASSERT_TRUE(scrollToEnd(list->tableview.get(), [&] { return list->fetching(); }));
            EXPECT_FALSE(list->hasMoreRow());
            const auto rows = kind ? names(list->list(), &GameMessage::gameName) : names(list->list(), &InternetMessage::url);
            const int total = kind ? pc->gameRecords : pc->webRecords;
            EXPECT_EQ(rows.size(), size_t(total));
            EXPECT_EQ(list->totalRecord(), total);
            EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size());
            EXPECT_TRUE(allBegin(rows, pc->prefix));
            EXPECT_TRUE(askedFor(*pc, type, asked));
            settle();
            EXPECT_TRUE(showsOnly(*pc));
            nav->popViewControllerAnimated(false);
            driver->advanceClock(0.5);
        }
    }
}

// The day's access records of each PC after its Refresh, both pages.
TEST_F(TwoPCs, TheDaysAccessRecordsShowTheChosenPCsOwnPagesAfterItsRefresh)
{
    auto screen = UIViewController::init<RecordListView>();
    nav = UINavigationController::initWithRootViewController(screen);
    for (const PC* pc : {&kHome, &kStudy, &kHome}) {
        SCOPED_TRACE(pc->id);
        const size_t web = sent("RQUrlAccess").size(), games = sent("RQGameAccess").size();
        if (!screen->isViewLoaded()) {
            driver->show(nav);
        } else {
            choose(*pc);
            ASSERT_TRUE(driver->tap(screen->navigationItem()->rightBarButtonItem->customView.get()));
        }
        ASSERT_TRUE(driver->pumpUntil([&] { return sent("RQGameAccess").size() > games && !screen->urlView()->fetching() &&
                                                   !screen->gameView()->fetching(); }, 10));
        settle();
        EXPECT_TRUE(askedFor(*pc, "RQUrlAccess", web));
        EXPECT_TRUE(askedFor(*pc, "RQGameAccess", games));
        for (RecordPageController* page : {static_cast<RecordPageController*>(screen->urlView()), static_cast<RecordPageController*>(screen->gameView())}) {
            const bool isWeb = page == screen->urlView();
            const auto rows = isWeb ? names(page->list, &InternetMessage::url) : names(page->list, &GameMessage::gameName);
            EXPECT_EQ(rows.size(), 20u);
            EXPECT_TRUE(allBegin(rows, pc->prefix)) << isWeb;
        }
        EXPECT_TRUE(showsOnly(*pc));
    }
}

// The captures of each PC, searched again after each choice: its own count
// of captures, named by its own captures, their thumbnails in view loaded.
TEST_F(TwoPCs, TheCapturesOfEachChosenPCAreItsOwn)
{
    auto picker = ImageTimeSelectView::init();
    nav = UINavigationController::initWithRootViewController(picker);
    driver->show(nav);
    for (const PC* pc : {&kHome, &kStudy, &kHome}) {
        SCOPED_TRACE(pc->id);
        const size_t asked = sent("RQCapturePic").size();
        if (asked > 0) choose(*pc);
        ASSERT_TRUE(driver->tap(driver->buttonWithTitle(L("imagetimeselectview_searchrecord"))));
        driver->advanceClock(1);
        auto* captures = top<ImageViewListController>();
        ASSERT_NE(captures, nullptr);
        ASSERT_TRUE(driver->pumpUntil([&] { return !captures->fetching() && !captures->picUrlArray().empty(); }, 10));
        // Every page there is.
        for (int more = 0; more < 5 && captures->picUrlArray().size() < size_t(pc->captures); ++more) {
            UIScrollView* strip = captures->scrollview.get();
            driver->scrollTo(strip, CGPointMake(std::max<CGFloat>(0, strip->contentSize().width - strip->bounds().size.width), 0));
            ASSERT_TRUE(driver->tap(strip->viewWithTag(ImageViewListController::kLoadMoreTag)));
            ASSERT_TRUE(driver->pumpUntil([&] { return !captures->fetching(); }, 10));
        }
        // The pictures come before the list is left, so no download outlives it.
        auto loaded = [&] {
            size_t thumbs = 0, shown = 0;
            for (const auto& v : captures->scrollview->subviews())
                if (auto* t = dynamic_cast<PixImageButton*>(v.get())) {
                    ++thumbs;
                    shown += t->currentImage() && t->currentImage()->size().width == 150;
                }
            auto* viewer = captures->viewer();
            auto page = viewer && !viewer->photoViews().empty() ? viewer->photoViews()[0] : nullptr;
            return thumbs > 0 && shown == thumbs && (!viewer || (page && page->imageView()->image));
        };
        for (int step = 0; step < 100 && !loaded(); ++step) {
            driver->advanceClock(0.05);
            driver->pumpUntil(loaded, 0.1);
        }
        EXPECT_TRUE(loaded());
        settle();
        EXPECT_EQ(captures->picUrlArray().size(), size_t(pc->captures));
        std::vector<std::string> named;
        for (const auto& c : captures->picUrlArray()) named.push_back(c->picName().str());
        EXPECT_TRUE(allBegin(named, pc->prefix));
        EXPECT_TRUE(askedFor(*pc, "RQCapturePic", asked));
        nav->popViewControllerAnimated(false);
        driver->advanceClock(1);
    }
}

// The records tab, the record list, the record detail and the black lists
// driven as a parent uses them, against the double that keeps the PC's day
// records (in pages) and black lists.
#include <gtest/gtest.h>

#include <set>

#include "app/ScreenKit.h"
#include "pc/LimitViewController.h"
#include "pc/ListViewController.h"
#include "pc/PCRecordCommon.h"
#include "pc/RecordDetailInfoView.h"
#include "pc/SwRecordHomeViewController.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/TempFolder.h"
#include "platform/uikit/UIDatePicker.h"
#include "protocol/Constant.h"
#include "protocol/Internet.h"
#include "protocol/UserRule.h"
#include "tests/pc/MemoryWarning.h"
#include "tests/pc/PCRecordFixture.h"
#include "tests/pc/ScreenLint.h"
#include "tools/snapshot/Snapshot.h"

namespace {

// Drives the records tab, and the record list, detail and black lists reached from it, with taps,
// scrolls and picked days, then checks the screens against what the service double received and
// now holds. A test first puts the tab up, through search() or showTabNamed, and keeps it in tab_;
// openBlackLists starts from that tab, so tests pop the stack back to its root before calling it.
// Requests are answered while the driver pumps, which is why waitFor, settle, answered or
// pumpUntil comes before a look at sent() or the model. The day-window test stands outside the
// fixture and sets up its own home and server time.
class PCRecords : public PCRecordFixture {
protected:
    void SetUp() override
    {
        PCRecordFixture::SetUp();
        // Set after the base SetUp, which starts the driver's clock at 09:00 UTC: the service's
        // clock then runs five minutes behind the device's. With this day the search window is 5,
        // 6 and 7 December.
        Constant::setServerTime("2026-12-07 08:55:00");
    }

    // The records tab with a search of the kind on today.
    ListViewController* search(int kind)
    {
        // A new tab and navigation stack replace those of an earlier call. Kind 0 taps no segment
        // and relies on the one a fresh tab starts with; 1 searches the software records and 2 the
        // captures.
        tab_ = showTabNamed<SwRecordHomeViewController>();
        if (!tab_) return nullptr;
        if (kind) tapSegment(dynamic_cast<UISegmentedControl*>(tab_->view()->viewWithTag(SwRecordHomeViewController::kSegmentTag)), kind);
        tapSearch();
        // Gives the push a second to finish. The result is null when the search ended in an alert
        // or opened another kind of screen, so callers check it before use.
        driver->advanceClock(1);
        return top<ListViewController>();
    }
    // Scrolls the list to its end and waits for the page that this asks for.
    bool scrollToEnd(ListViewController* list)
    {
        UITableView* table = list->tableview.get();
        // The furthest offset is the content's height less the visible height; the clamp to 0
        // keeps a list shorter than the screen from being scrolled to a negative offset.
        driver->scrollTo(table, CGPointMake(0, std::max<CGFloat>(0, table->contentSize().height - table->bounds().size.height)));
        // Also true when the scroll starts no request, as on the last page, so a caller that cares
        // has to count the exchanges itself.
        return driver->pumpUntil([&] { return !list->fetching(); }, 10);
    }
    // The page numbers the exchanges of a TYPE asked for, in order.
    std::vector<int> pagesAsked(const std::string& type) const
    {
        std::vector<int> pages;
        for (const auto& e : sent(type)) {
            const auto at = e.message.find("<PageIndex>");
            // 11 is the length of "<PageIndex>", so the number is read from just behind the tag
            // and atoi stops at the closing tag's "<". A message without the tag counts as page 0,
            // which keeps one entry per exchange.
            pages.push_back(at == std::string::npos ? 0 : std::atoi(e.message.c_str() + at + 11));
        }
        return pages;
    }
    // The black lists pushed from the tab's link, loaded.
    LimitViewController* openBlackLists()
    {
        // The day picker covers the link's left part; its right end takes the finger.
        UIView* link = tab_->view()->viewWithTag(SwRecordHomeViewController::kBlackListButtonTag);
        // The point is in the link's own coordinates, 6 points in from its right end; converting
        // to a null view gives the window coordinates that tapAt takes.
        driver->tapAt(link->convertPoint(CGPointMake(link->bounds().size.width - 6, 12), nullptr));
        driver->advanceClock(1);
        auto* limits = top<LimitViewController>();
        // Waits on the web rules even when the software list is the one shown. Unlike the
        // fixture's helper of the same name, which this one hides, a loading row alone is not
        // enough, so an empty web list ends in null after the wait.
        if (!limits || !driver->pumpUntil([&] { return !limits->webList().rules.empty(); }, 10)) return nullptr;
        driver->advanceClock(2);
        return limits;
    }
    // Reduces the double's rules to their addresses in stored order, so that back() is the rule
    // added last and whole lists compare in one line.
    static std::vector<std::string> sites(const std::vector<servicedouble::WebRule>& rules)
    {
        std::vector<std::string> out;
        for (const auto& r : rules) out.push_back(r.site);
        return out;
    }

    // Null until search() or a test sets it; openBlackLists uses it unchecked. It is separate from
    // the base fixture's tab, which holds a time screen.
    std::shared_ptr<SwRecordHomeViewController> tab_;
};

}  // namespace

// With the server on 10 May the window is 10, 9 and 8 May. The 7th and the 11th test the two edges
// from outside, and an empty day is refused too.
TEST(RecordDayWindow, TheServersDayAndTheTwoBeforeItAreSearched)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The server's time is kept in the defaults: a home of the test's own.
    TempFolder home;
    ::setenv("NX_APP_HOME", home.path().UTF8String(), 1);
    // Comes after NX_APP_HOME is set, so that the defaults opened next belong to the temporary
    // home and the server time is not written elsewhere.
    NSUserDefaults::resetStandardUserDefaults();
    Constant::setServerTime("2012-05-10 10:00:00");
    for (auto [day, accepted] : std::vector<std::pair<const char*, bool>>{
             {"2012-05-10", true}, {"2012-05-09", true}, {"2012-05-08", true}, {"2012-05-07", false}, {"2012-05-11", false}, {"", false}})
        EXPECT_EQ(inRecordDayWindow(day), accepted) << day;
    // A server time that is no day falls back to today.
    Constant::setServerTime("soon");
    // The first ten characters of the current time are its "YYYY-MM-DD" part, the form the window
    // check takes.
    EXPECT_TRUE(inRecordDayWindow(Constant::currentTime().substringToIndex(10)));
    // The part after the date keeps its leading space, while a text that holds just a clock time
    // comes back whole.
    EXPECT_EQ(clockPartOfVisit("2012-05-10 14:03:22"), " 14:03:22");
    EXPECT_EQ(clockPartOfVisit("14:03"), "14:03");
    ::unsetenv("NX_APP_HOME");
    // Drops the defaults tied to the temporary home before that folder goes, so a later test does
    // not go on using them.
    NSUserDefaults::resetStandardUserDefaults();
}

// Logged in before midnight, the parent still searches today after it.
TEST_F(PCRecords, TodayIsSearchedAfterMidnight)
{
    // 09:00 plus 15 h 5 min is 00:05 on 8 December by the device and 00:00 by the service, the
    // first minute in which the new day may be searched.
    driver->advanceClock(15 * 3600 + 5 * 60);  // Tuesday 00:00 by the service's clock, five minutes behind ours
    auto* list = search(0);
    EXPECT_EQ(driver->visibleAlert(), nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor("RQUrlAccess"));
    EXPECT_NE(sent("RQUrlAccess").back().message.find("<DataDate>2026-12-08</DataDate>"), std::string::npos);
    ASSERT_TRUE(settle());
}

// The parent in New York, the service in Shanghai: logged in at 23:50, the
// evening before the service's 8 December, with the records tab left open
// past the parent's midnight and then past the service's. The days searched
// are the service's day and the two before it by the service's clock.
TEST_F(PCRecords, TheDayWindowFollowsTheServicesClockInAnotherZoneAcrossBothMidnights)
{
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    // 09:00 UTC plus 19 h 50 min is 04:50 UTC on the 8th, which is 23:50 on the 7th at five hours
    // behind UTC.
    driver->advanceClock(19 * 3600 + 50 * 60);  // 2026-12-07 23:50 in New York
    // The same instant at eight hours ahead of UTC. It is set after the clock has moved, so that
    // the two times belong to one moment; the other way round the service's clock would run 19 h
    // 50 min too far ahead.
    Constant::setServerTime("2026-12-08 12:50:00");
    tab_ = showTabNamed<SwRecordHomeViewController>();
    ASSERT_NE(tab_, nullptr);
    auto* picker = dynamic_cast<UIDatePicker*>(tab_->view()->viewWithTag(SwRecordHomeViewController::kDatePickerTag));
    ASSERT_NE(picker, nullptr);
    // Noon of a December day in New York.
    auto pickDay = [&](int day) { picker->pick(kMonday0900 + (day - 7) * 86400.0 + 8 * 3600); };
    // Searches the picked day and tells whether it was accepted. Either way the tab is on top
    // again afterwards, so calls can follow one another.
    auto searchFinds = [&](const char* type, const char* day) {
        // Counted before the tap, so that the wait below is for this search's request and is not
        // met by an earlier one of the same type.
        const size_t before = sent(type).size();
        tapSearch();
        if (driver->visibleAlert()) {
            // The refusal has to be closed, or it would still cover the tab at the next search.
            driver->pressAlertButton(0);
            return false;
        }
        EXPECT_TRUE(waitFor(type, before + 1));
        EXPECT_NE(sent(type).back().message.find(std::string("<DataDate>") + day + "</DataDate>"), std::string::npos);
        // Back to the tab from the screen the search opened.
        EXPECT_TRUE(settle());
        EXPECT_TRUE(tapItem(nav->topViewController()->navigationItem()->leftBarButtonItem));
        driver->advanceClock(1);
        EXPECT_EQ(nav->topViewController(), tab_);
        return true;
    };

    // Now 00:10 on the 8th in New York and 13:10 on the 8th for the service, so the window is 6 to
    // 8 December: the 9th is refused and the 6th is its oldest day.
    driver->advanceClock(20 * 60);  // the parent's midnight has passed
    pickDay(9);
    EXPECT_FALSE(searchFinds("RQUrlAccess", "2026-12-09")) << "the service's 9 December has not begun";
    pickDay(6);
    EXPECT_TRUE(searchFinds("RQUrlAccess", "2026-12-06"));

    // Now past 00:10 on the 9th for the service but still late morning of the 8th in New York. The
    // window has moved to 7 to 9 December, so the 6th, accepted a moment ago, is refused and the
    // parent's tomorrow is accepted.
    driver->advanceClock(11 * 3600);  // the service's midnight has passed
    tapSegment(dynamic_cast<UISegmentedControl*>(tab_->view()->viewWithTag(SwRecordHomeViewController::kSegmentTag)), 2);
    pickDay(6);
    EXPECT_FALSE(searchFinds("RQCapturePic", "2026-12-06"));
    pickDay(9);
    EXPECT_TRUE(searchFinds("RQCapturePic", "2026-12-09"));
    ASSERT_TRUE(settle());
}

TEST_F(PCRecords, WebRecordsScrolledToTheEndFiveTimesHoldEveryRowOnce)
{
    auto* list = search(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->list().size(), 20u);
    EXPECT_TRUE(list->hasMoreRow());
    EXPECT_EQ(list->totalRecord(), servicedouble::PCModel::kWebRecords);
    // Lets the request's box and any message fade before the picture is compared, so the snapshot
    // does not depend on how far they had got.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/record-list"));

    // The search brought page 1, so five scrolls bring pages 2 to 6.
    for (int scroll = 1; scroll <= 5; ++scroll) ASSERT_TRUE(scrollToEnd(list)) << scroll;
    EXPECT_FALSE(list->hasMoreRow());
    std::set<std::string> urls;
    for (const auto& item : list->list()) urls.insert(std::dynamic_pointer_cast<InternetMessage>(item)->url().str());
    EXPECT_EQ(list->list().size(), size_t(servicedouble::PCModel::kWebRecords));
    // The row count alone would miss a page loaded twice in place of another; as many different
    // addresses as rows rules that out.
    EXPECT_EQ(urls.size(), size_t(servicedouble::PCModel::kWebRecords)) << "no row twice";
    EXPECT_EQ(pagesAsked("RQUrlAccess"), (std::vector<int>{1, 2, 3, 4, 5, 6})) << "no page skipped or asked twice";
    ASSERT_TRUE(scrollToEnd(list));
    EXPECT_EQ(sent("RQUrlAccess").size(), 6u) << "the end asks for nothing more";

    // Refresh starts again from the first page.
    ASSERT_TRUE(tapItem(list->navigationItem()->rightBarButtonItem));
    ASSERT_TRUE(driver->pumpUntil([&] { return !list->fetching(); }, 10));
    // Back to 20 rows: the refresh replaces what was loaded instead of adding page 1 to the end.
    EXPECT_EQ(list->list().size(), 20u);
    EXPECT_EQ(pagesAsked("RQUrlAccess").back(), 1);
}

TEST_F(PCRecords, ADetailPutsItsSiteOnTheBlackListWhichShowsItAndDeletesIt)
{
    auto* list = search(0);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(driver->tapRow(list->tableview.get(), NSIndexPath::indexPathForRow(0, 0)));
    driver->advanceClock(1);
    auto* detail = top<RecordDetailInfoView>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->dataStruct()->ename(), "site-001.example.com");
    EXPECT_EQ(detail->dataStruct()->logo_or(), "url");
    // Tests that there is an image before asking its width, since the view may be up before the
    // picture has arrived. The same check serves after the memory warning, so the picture too must
    // come back, not just the screen.
    const auto pictureShown = [&] { return detail->picture()->image && detail->picture()->image->size().width == 640; };
    ASSERT_TRUE(driver->pumpUntil(pictureShown, 10)) << "the record's picture from the double";
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/record-detail"));
    EXPECT_TRUE(comesBackAfterMemoryWarning(*driver, detail, pictureShown));

    ASSERT_TRUE(driver->tap(detail->addButton()));
    // The result of this wait is not checked; if no message appears, the text comparison that
    // follows fails.
    driver->pumpUntil([&] { return !hudText(detail->view().get()).isNil(); }, 5);
    EXPECT_EQ(hudText(detail->view().get()), L("recdetailinfoview_setsuccess"));
    EXPECT_EQ(sites(model.webRules(kDevice)).back(), "site-001.example.com");
    driver->advanceClock(2.0);

    nav->popToRootViewControllerAnimated(false);
    auto* limits = openBlackLists();
    ASSERT_NE(limits, nullptr);
    // The double starts with two blocked sites, so the added one is the third and sits in row 2,
    // the row deleted below.
    ASSERT_EQ(limits->webList().rules.size(), 3u);
    EXPECT_EQ(limits->webList().rules.back()->typeId(), "site-001.example.com");
    EXPECT_EQ(lintFindings(driver->window()), std::vector<std::string>{});  // the added address is not cut
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/black-list"));

    ASSERT_TRUE(driver->deleteRow(limits->myTableview.get(), NSIndexPath::indexPathForRow(2, 0)));
    // The deletion must reach the double and be answered before the sent message, the model and
    // the screen's list are compared.
    answered();
    EXPECT_NE(body(sent("DLUrlRuleSelf").back()).find("<UrlBlack>site-001.example.com</UrlBlack>"), std::string::npos);
    EXPECT_EQ(sites(model.webRules(kDevice)), (std::vector<std::string>{"games.example.com", "video.example.net"}));
    EXPECT_EQ(limits->webList().rules.size(), 2u);
}

TEST_F(PCRecords, ATypedAddressIsCheckedCleanedAndSentEscaped)
{
    ASSERT_NE(search(0), nullptr);
    nav->popToRootViewControllerAnimated(false);
    auto* limits = openBlackLists();
    ASSERT_NE(limits, nullptr);
    auto add = [&](const char* text) {
        driver->tap(limits->addButton.get());
        driver->type(limits->addField(), text);
        return driver->pressAlertButton(0);
    };
    // Done step by step rather than through add, because the snapshot has to be taken while the
    // typed text is still in the open dialog.
    driver->tap(limits->addButton.get());
    driver->type(limits->addField(), "WWW.Ex.COM/www.a&b");
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/add-rule"));
    ASSERT_TRUE(driver->pressAlertButton(0));
    answered();
    EXPECT_NE(body(sent("ADUrlRuleSelf").back()).find("<UrlBlack>ex.com/a&amp;b</UrlBlack>"), std::string::npos);
    EXPECT_EQ(sites(model.webRules(kDevice)).back(), "ex.com/a&b");
    EXPECT_EQ(limits->webList().rules.back()->typeName(), "ex.com/a&b");
    driver->advanceClock(2.0);

    // Taken before the refused entries, so the final count shows that none of the three led to a
    // request.
    const size_t sentBefore = sent("ADUrlRuleSelf").size();
    ASSERT_TRUE(add("no address"));
    ASSERT_TRUE(add("www.zazo-family.example"));
    ASSERT_TRUE(add("www.www."));
    EXPECT_NE(driver->visibleAlert(), nullptr) << "the empty address alert";
    EXPECT_EQ(sent("ADUrlRuleSelf").size(), sentBefore) << "nothing refused is sent";
}

TEST_F(PCRecords, TheWebBlackListEndsWhenItsNextPageRepeatsTheRules)
{
    // Must come before the lists are opened, as their first request already reads these rules.
    blockManySites(20);
    ASSERT_NE(search(0), nullptr);
    nav->popToRootViewControllerAnimated(false);
    auto* limits = openBlackLists();
    ASSERT_NE(limits, nullptr);
    // A first answer of twenty rules leaves the list expecting more. The rules fill rows 0 to 19
    // and the loading row is row 20, the one scrolled to next.
    EXPECT_TRUE(limits->webList().loadingRow);
    // The loading row's display asks again; the same twenty rules end the list.
    limits->myTableview->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(20, 0), UITableViewScrollPositionBottom, false);
    ASSERT_TRUE(driver->pumpUntil([&] { return !limits->webList().loadingRow && !limits->webList().fetching(); }, 10));
    EXPECT_EQ(limits->webList().rules.size(), 20u);
    // One request for the opening and one for the loading row. A list that did not notice the
    // repeated rules would go on asking or hold them twice.
    EXPECT_EQ(sent("RQUrlRuleSelf").size(), 2u);
}

TEST_F(PCRecords, TheSoftwareLinkOpensTheProgramListWithoutTheAddButton)
{
    ASSERT_NE(search(1), nullptr);
    EXPECT_EQ(sent("RQGameAccess").size(), 1u);
    EXPECT_EQ(top<ListViewController>()->type(), 7);
    nav->popToRootViewControllerAnimated(false);
    // Popping back leaves the tab on the software kind, which is why the lists open on segment 1
    // instead of the web list.
    auto* limits = openBlackLists();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->webOrSoft->selectedSegmentIndex(), 1);
    EXPECT_TRUE(limits->addButton->hidden());
    ASSERT_EQ(limits->softList().rules.size(), 1u);
    ASSERT_TRUE(driver->deleteRow(limits->myTableview.get(), NSIndexPath::indexPathForRow(0, 0)));
    answered();
    // The program is named to the service by its path; the doubled backslashes are C++ escapes,
    // and the message holds single ones.
    EXPECT_NE(body(sent("DLGameRuleSelf").back()).find("<Path>C:\\Games\\blaster.exe</Path>"), std::string::npos);
    EXPECT_TRUE(model.gameRules(kDevice).empty());
}

// The kind of records and the day the parent chose outlive a memory warning
// that releases the tab's view: Back shows them, and the search asks for
// that day's records, not today's web records.
TEST_F(PCRecords, TheChosenKindAndDayComeBackAfterAMemoryWarning)
{
    tab_ = showTabNamed<SwRecordHomeViewController>();
    ASSERT_NE(tab_, nullptr);
    tapSegment(dynamic_cast<UISegmentedControl*>(tab_->view()->viewWithTag(SwRecordHomeViewController::kSegmentTag)), 1);
    // Two days before Monday the 7th is 5 December, the oldest day in the window: a choice that
    // differs from the default yet can be searched.
    dynamic_cast<UIDatePicker*>(tab_->view()->viewWithTag(SwRecordHomeViewController::kDatePickerTag))->pick(kMonday0900 - 2 * 86400);
    EXPECT_TRUE(comesBackAfterMemoryWarning(*driver, tab_.get()));
    // Looked up again by its tag, because the control tapped earlier belonged to the view that the
    // warning released.
    EXPECT_EQ(dynamic_cast<UISegmentedControl*>(tab_->view()->viewWithTag(SwRecordHomeViewController::kSegmentTag))->selectedSegmentIndex(), 1);
    tapSearch();
    ASSERT_TRUE(waitFor("RQGameAccess"));
    EXPECT_NE(sent("RQGameAccess").back().message.find("<DataDate>2026-12-05</DataDate>"), std::string::npos);
    EXPECT_TRUE(sent("RQUrlAccess").empty());
    ASSERT_TRUE(settle());
}

TEST_F(PCRecords, ADayOutsideTheWindowIsRefusedAndCapturesOpenTheirList)
{
    tab_ = showTabNamed<SwRecordHomeViewController>();
    ASSERT_NE(tab_, nullptr);
    auto* picker = dynamic_cast<UIDatePicker*>(tab_->view()->viewWithTag(SwRecordHomeViewController::kDatePickerTag));
    // Three days back is 4 December, one day before the window's oldest.
    picker->pick(kMonday0900 - 3 * 86400);
    EXPECT_EQ(tab_->selectDate_, "2026-12-04");
    driver->tap(driver->buttonWithTitle(L("swrechomeviewctrl_searchrec")));
    EXPECT_NE(driver->visibleAlert(), nullptr);
    EXPECT_TRUE(sent("RQUrlAccess").empty());
    // Closes the alert so that the taps on the segments and the button below reach the tab.
    driver->pressAlertButton(0);

    tapSegment(dynamic_cast<UISegmentedControl*>(tab_->view()->viewWithTag(SwRecordHomeViewController::kSegmentTag)), 2);
    // The captures kind has no black list to link to, unlike the web and software kinds.
    EXPECT_TRUE(tab_->view()->viewWithTag(SwRecordHomeViewController::kBlackListButtonTag)->hidden());
    picker->pick(kMonday0900 - 86400);
    driver->tap(driver->buttonWithTitle(L("swrechomeviewctrl_searchrec")));
    ASSERT_TRUE(waitFor("RQCapturePic"));
    EXPECT_NE(sent("RQCapturePic").back().message.find("<DataDate>2026-12-06</DataDate>"), std::string::npos);
}

TEST_F(PCRecords, TheAddsWithABlankEndedTypeAreAnsweredAsSent)
{
    // Calls the protocol classes directly, with no screen: the reply is the return value, and it
    // is tested for null before its code is read.
    auto web = UserUrlRule::init()->ADUrlRuleSelf({"kids.example.org"});
    ASSERT_TRUE(web);
    EXPECT_EQ(web->code(), "0");
    auto program = std::make_shared<UserGameRuleMessage>();
    program->setGameName("Block Town");
    program->setProcName("blocktown.exe");
    auto soft = UserGameRule::init()->ADGameRuleSelf({program});
    ASSERT_TRUE(soft);
    EXPECT_EQ(soft->code(), "0");
    // One copy of the exchanges, so that begin() and end() below belong to the same container. The
    // raw messages are searched because the blank before the closing tag is what matters here.
    const auto all = service.exchanges();
    for (const char* type : {"<TYPE>ADUrlRuleSelf </TYPE>", "<TYPE>ADGameRuleSelf </TYPE>"})
        EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                                [&](const auto& e) { return e.message.find(type) != std::string::npos; }))
            << type;
    // Read under "1001", not under kDevice as in the screen tests above: these direct adds are
    // stored for that id.
    EXPECT_EQ(sites(model.webRules("1001")).back(), "kids.example.org");
    EXPECT_EQ(model.gameRules("1001").back().gameName, "Block Town");
}

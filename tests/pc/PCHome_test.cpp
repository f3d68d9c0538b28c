// The PC home page driven as a parent uses it, against the double that keeps
// the PC's status: today's use, the one-key commands, the alert rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/EquipSelectController.h"
#include "app/HomeDetailAlertInfoView.h"
#include "app/ScreenKit.h"
#include "pc/HomeViewCtrl.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/UIWindow.h"
#include "tests/pc/MemoryWarning.h"
#include "tests/pc/PCRecordFixture.h"
#include "tests/pc/ScreenLint.h"
#include "tools/service-double/DeviceList.h"
#include "tools/snapshot/Snapshot.h"

namespace {

class PCHome : public PCRecordFixture {
protected:
    // The home tab on screen with its first reply applied.
    bool showHome()
    {
        home = showTabNamed<HomeViewCtrl>();
        return home && driver->pumpUntil([&] { return !home->mTodayUserOpenComputerTime->text().str().empty(); }, 10) &&
               settle();
    }
    std::vector<std::string> commandTypes() const
    {
        std::vector<std::string> types;
        for (const auto& e : sent("ADCmd")) {
            const std::string b = body(e);
            const auto at = b.find("<Type>");
            types.push_back(at == std::string::npos ? "" : b.substr(at + 6, 1));
        }
        return types;
    }

    // The page's loading box fades out once the reply is applied.
    bool loadingEnds()
    {
        auto shown = [&] { return driver->find<LoadingBoxView>([](LoadingBoxView& b) { return !b.boxHidden(); }) != nullptr; };
        for (int step = 0; step < 200 && shown(); ++step) {
            driver->pumpUntil([] { return false; }, 0.02);
            driver->advanceClock(0.1);
        }
        return !shown();
    }

    // A command's or an alert list's reply taken: the page's loading box,
    // which shows while it is on its way, has faded.
    bool answered()
    {
        auto spinning = [](LoadingBoxView& b) { return !b.boxHidden() && !(b.loadingTimer() && b.loadingTimer()->isValid()); };
        return driver->pumpUntil([&] { return driver->find<LoadingBoxView>(spinning) == nullptr; }, 10) && loadingEnds();
    }
    // The account lists these PCs, online, with a package and days enough
    // that choosing one brings no reminder.
    void listPCs(std::initializer_list<const char*> devices)
    {
        std::string listed;
        int user = 1001;
        for (const char* device : devices)
            listed += "<List><UserID>" + std::to_string(user++) + "</UserID><BID>" + device + "</BID><Nick>" + device +
                      "</Nick><IsOnline>1</IsOnline><TaoCan>A</TaoCan><EquipType>PC</EquipType><ManageType>Home</ManageType></List>";
        servicedouble::DeviceList::serve(service, std::make_shared<servicedouble::DeviceList>(listed));
        Constant::setTaocanDays("30");
    }
    // Chooses the PC as the parent does: the page's device button slides the
    // chooser in, whose row for the PC brings the page back to load for it.
    bool choosePC(const char* device)
    {
        if (!tapItem(home->navigationItem()->leftBarButtonItem)) return false;
        EquipSelectController* chooser = nullptr;
        if (!driver->pumpUntil([&] {
                chooser = top<EquipSelectController>();
                return chooser && chooser->gameView() && !chooser->gameView()->list().empty();
            }, 10))
            return false;
        driver->advanceClock(1);
        const auto& rows = chooser->gameView()->list();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& item) { return item->typeName() == NSString(device); });
        if (row == rows.end()) return false;
        if (!driver->tapRow(chooser->gameView()->tableView(), NSIndexPath::indexPathForRow(static_cast<NSInteger>(row - rows.begin()), 0)))
            return false;
        return driver->pumpUntil([&] { return top<HomeViewCtrl>() == home.get(); }, 10);
    }

    // The alert list a row's reply pushed.
    HomeDetailAlertInfoView* listPushed()
    {
        driver->pumpUntil([&] { return top<HomeDetailAlertInfoView>() != nullptr; }, 10);
        return top<HomeDetailAlertInfoView>();
    }

    std::shared_ptr<HomeViewCtrl> home;
};

}  // namespace

TEST(HomeViewCtrlHours, MinutesReadAsHoursAndMinutes)
{
    const NSString h = L("homeviewctrl_hour"), m = L("homeviewctrl_min");
    const struct {
        const char* minutes;
        NSString shown;
    } cases[] = {
        {"150", NSString::stringWithFormat("2 %@ 30 %@", h, m)}, {"120", NSString::stringWithFormat("2 %@", h)},
        {"45", NSString::stringWithFormat("45 %@", m)},          {"0", NSString::stringWithFormat("0 %@", h)},
        {"-5", NSString::stringWithFormat("0 %@", h)},           {"abc", NSString::stringWithFormat("0 %@", h)},
        {"", NSString::stringWithFormat("0 %@", h)},
    };
    for (const auto& c : cases) EXPECT_EQ(HomeViewCtrl::getHourStrByMinStr(c.minutes), c.shown) << c.minutes;
    EXPECT_EQ(HomeViewCtrl::getHourStrByMinStr(NSString()), NSString::stringWithFormat("0 %@", h));
}

TEST_F(PCHome, ShowsTodayAndTheOneKeyCommandsChangeThePC)
{
    NSUserDefaults::standardUserDefaults()->setObject(PlistValue(NSString("(null)")), "NickName");
    ASSERT_TRUE(showHome());
    EXPECT_EQ(home->mTodayUserOnline->text(), L("homeviewctrl_online"));
    EXPECT_EQ(home->mTodayUserComputerTotalTime->text(), HomeViewCtrl::getHourStrByMinStr("150"));
    EXPECT_EQ(home->mCurrentOpenRecordFirst->text(), "www.example.edu");
    EXPECT_EQ(dynamic_cast<UILabel*>(home->navigationItem()->titleView.get())->text(), kDevice);
    EXPECT_EQ(home->oneKeyLockScreen->titleForState(UIControlStateNormal), L("homeviewctrl_lockscreen"));
    EXPECT_EQ(home->oneKeyCloseNet->titleForState(UIControlStateNormal), L("homeviewctrl_cutnet"));

    // Lock, cut, then unlock: each tap re-reads the status and sends its command.
    ASSERT_TRUE(driver->tap(home->oneKeyLockScreen.get()));
    driver->pumpUntil([&] { return !hudText(home->view().get()).isNil(); }, 5);
    EXPECT_EQ(hudText(home->view().get()), L("homeviewctrl_setsuccesstolock"));
    EXPECT_EQ(home->oneKeyLockScreen->titleForState(UIControlStateNormal), L("homeviewctrl_unlockscreen"));
    EXPECT_EQ(model.status(kDevice).screenStatus, "1");
    driver->advanceClock(2.0);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(driver->tap(home->oneKeyCloseNet.get()));
    ASSERT_TRUE(answered());
    EXPECT_EQ(home->oneKeyCloseNet->titleForState(UIControlStateNormal), L("homeviewctrl_recovernet"));
    ASSERT_TRUE(driver->tap(home->oneKeyLockScreen.get()));
    ASSERT_TRUE(answered());
    EXPECT_EQ(commandTypes(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(model.status(kDevice).screenStatus, "2");
    EXPECT_EQ(model.status(kDevice).networkStatus, "1");
    EXPECT_EQ(sent("RQHomePage").size(), 4u) << "the page load and one status read per command";

    // The page shows the new state on its next load.
    ASSERT_TRUE(tapItem(home->navigationItem()->rightBarButtonItem));
    ASSERT_TRUE(waitFor("RQHomePage", 5));
    ASSERT_TRUE(loadingEnds());
    driver->advanceClock(2.0);  // the last command's message goes
    ASSERT_TRUE(settle());
    EXPECT_TRUE(home->mIsCut);
    EXPECT_FALSE(home->mIsLock);
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/pc-home"));
}

TEST_F(PCHome, ACommandTappedWhileTheServiceFailsIsToldEachTimeAndTakenOnceItIsBack)
{
    ASSERT_TRUE(showHome());
    const auto tapLock = [&](const NSString& told) {
        ASSERT_TRUE(driver->tap(home->oneKeyLockScreen.get()));
        ASSERT_TRUE(driver->pumpUntil([&] { return hudText(home->view().get()) == told; }, 5));
        driver->advanceClock(2.0);  // the message goes
        ASSERT_TRUE(settle());
    };
    service.failNext("ADCmd", servicedouble::Fault::Http500, 3);
    const size_t before = service.exchangeCount("ADCmd");
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        tapLock(L("serviceBackMessage_failed"));
        if (HasFatalFailure()) return;
        EXPECT_EQ(service.exchangeCount("ADCmd"), before + i + 1) << "one command per tap";
        EXPECT_EQ(home->oneKeyLockScreen->titleForState(UIControlStateNormal), L("homeviewctrl_lockscreen"));
        EXPECT_EQ(model.status(kDevice).screenStatus, "2");
    }
    tapLock(L("homeviewctrl_setsuccesstolock"));
    EXPECT_EQ(service.exchangeCount("ADCmd"), before + 4);
    EXPECT_EQ(home->oneKeyLockScreen->titleForState(UIControlStateNormal), L("homeviewctrl_unlockscreen"));
    EXPECT_EQ(model.status(kDevice).screenStatus, "1");
}

// A command that never hears back. The tap waits for the reply inside it, on
// the main thread, so the service's time-out is let pass on the virtual clock
// from another thread while it waits: the command ends as a failure the
// parent sees, the button keeps its title, and the next tap is taken.
TEST_F(PCHome, ACommandThatNeverHearsBackIsToldAsAFailureAfterTheTimeOutAndTheNextIsTaken)
{
    ASSERT_TRUE(showHome());
    service.failNext("ADCmd", servicedouble::Fault::Stall, 1);
    const size_t before = service.exchangeCount("ADCmd");
    std::atomic<bool> passed{false};
    std::thread timeOut([&] {
        // The command is in and waits: the time-out (half as long again for a
        // body the transport cannot tell has all gone out) passes.
        for (int i = 0; i < 1000 && service.exchangeCount("ADCmd") == before; ++i)
            service.waitForExchanges(service.exchangeCount() + 1, testserver::Millis{10});
        if (service.exchangeCount("ADCmd") == before) return;
        NSClock::advance(30 * 1.5 + 1);
        passed = true;
    });
    const bool tapped = driver->tap(home->oneKeyLockScreen.get());
    timeOut.join();
    ASSERT_TRUE(tapped);
    ASSERT_TRUE(passed.load()) << "the command never reached the service";
    ASSERT_TRUE(driver->pumpUntil([&] { return hudText(home->view().get()) == L("serviceBackMessage_failed"); }, 5));
    driver->advanceClock(2.0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(service.exchangeCount("ADCmd"), before + 1);
    EXPECT_EQ(home->oneKeyLockScreen->titleForState(UIControlStateNormal), L("homeviewctrl_lockscreen"));
    EXPECT_EQ(model.status(kDevice).screenStatus, "2");

    ASSERT_TRUE(driver->tap(home->oneKeyLockScreen.get()));
    ASSERT_TRUE(driver->pumpUntil([&] { return hudText(home->view().get()) == L("homeviewctrl_setsuccesstolock"); }, 5));
    driver->advanceClock(2.0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(service.exchangeCount("ADCmd"), before + 2);
    EXPECT_EQ(home->oneKeyLockScreen->titleForState(UIControlStateNormal), L("homeviewctrl_unlockscreen"));
    EXPECT_EQ(model.status(kDevice).screenStatus, "1");
}

TEST_F(PCHome, AnOfflinePCRefusesTheCommandsAndAPCWithoutStatusOffersToUndo)
{
    servicedouble::PCStatus offline;
    offline.isOnline = "0";
    offline.networkStatus = offline.screenStatus = "";
    model.setStatus(kDevice, offline);
    NSUserDefaults::standardUserDefaults()->setObject(PlistValue(NSString("Den PC")), "NickName");
    ASSERT_TRUE(showHome());
    // The title names the PC by its nickname when it has one.
    EXPECT_EQ(dynamic_cast<UILabel*>(home->navigationItem()->titleView.get())->text(), "Den PC");
    EXPECT_EQ(home->mTodayUserOnline->text(), L("homeviewctrl_offline"));
    EXPECT_EQ(home->oneKeyLockScreen->titleForState(UIControlStateNormal), L("homeviewctrl_unlockscreen"));
    EXPECT_EQ(home->oneKeyCloseNet->titleForState(UIControlStateNormal), L("homeviewctrl_recovernet"));
    ASSERT_TRUE(driver->tap(home->oneKeyCloseNet.get()));
    driver->pumpUntil([&] { return !hudText(home->view().get()).isNil(); }, 5);
    EXPECT_EQ(hudText(home->view().get()), L("homeviewctrl_offTip"));
    EXPECT_TRUE(sent("ADCmd").empty());
}

TEST_F(PCHome, TheAlertRowsOpenTodaysBlockedVisits)
{
    ASSERT_TRUE(showHome());
    EXPECT_EQ(home->mTopAlertClewLabel->text(),
              NSString::stringWithFormat("%@  %d %@", L("homeviewctrl_todayalert"), 4, L("homeviewctrl_times")));
    UIView* panel = home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertPanelTag);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->hidden());
    ASSERT_TRUE(driver->tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertBarButtonTag)));
    EXPECT_FALSE(panel->hidden());
    EXPECT_EQ(home->mRootScrollView->viewWithTag(HomeViewCtrl::kInfoPanelTag)->center().y, 144 + 125);
    // Three rows of 41 points: the kind's caption in light grey, the count in red.
    const char* captions[] = {"homeviewctrl_bloackbadweb", "homeviewctrl_bloackforbidenweb", "homeviewctrl_bloackforbidensoft"};
    UILabel* counts[] = {home->mTopAlertDetailClewFirst.get(), home->mTopAlertDetailClewSecond.get(),
                         home->mTopAlertDetailClewThird.get()};
    // One visit is counted in the singular.
    const char* shown[] = {"1", "2", "1"};
    const char* unit[] = {"homeviewctrl_times_one", "homeviewctrl_times", "homeviewctrl_times_one"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto* caption = dynamic_cast<UILabel*>(driver->viewWithText(L(captions[row])));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->superview(), panel);
        EXPECT_TRUE(CGRectEqualToRect(caption->frame(), CGRectMake(40, 41 * row, 160, 41)));
        EXPECT_TRUE(caption->textColor->isEqual(*UIColor::lightGrayColor()));
        EXPECT_EQ(caption->font->pointSize(), 16);
        EXPECT_EQ(counts[row]->superview(), panel);
        EXPECT_TRUE(CGRectEqualToRect(counts[row]->frame(), CGRectMake(200, 41 * row, 110, 41)));
        EXPECT_TRUE(counts[row]->textColor->isEqual(*UIColor::redColor()));
        EXPECT_EQ(counts[row]->text(), NSString::stringWithFormat("%s %@", shown[row], L(unit[row])));
    }

    ASSERT_TRUE(driver->tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kFirstAlertRowTag + 1)));
    auto* list = listPushed();
    ASSERT_NE(list, nullptr);
    driver->advanceClock(2.0);  // the push and the page's loading box
    ASSERT_EQ(list->tableDataArray().size(), 2u);
    EXPECT_EQ(list->tableDataArray()[0]->name(), "games.example.com");
    EXPECT_NE(sent("RQCurLimit").back().message.find("<Type>1</Type>"), std::string::npos);
    driver->advanceClock(1.0);
    EXPECT_NE(driver->viewWithText(L("homedetailAlert_web")), nullptr);
    EXPECT_EQ(lintFindings(driver->window()), std::vector<std::string>{});  // the site names show whole
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver->window(), "tests/pc/snapshots/alert-list"));

    driver->tap(dynamic_cast<UIButton*>(list->navigationItem()->leftBarButtonItem->customView.get()));
    driver->advanceClock(1.0);
    ASSERT_EQ(top<HomeViewCtrl>(), home.get());
    ASSERT_TRUE(driver->tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kFirstAlertRowTag + 2)));
    ASSERT_NE(listPushed(), nullptr);
    EXPECT_EQ(top<HomeDetailAlertInfoView>()->tableDataArray()[0]->name(), "Space Blaster");
}

// The list keeps its rows off its views: a memory warning while a screen is
// pushed over it releases its view, and Back shows the same list.
TEST_F(PCHome, TheAlertListComesBackAsItWasAfterAMemoryWarning)
{
    blockManySites(20);
    ASSERT_TRUE(showHome());
    ASSERT_TRUE(driver->tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertBarButtonTag)));
    ASSERT_TRUE(driver->tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kFirstAlertRowTag + 1)));
    auto* list = listPushed();
    ASSERT_NE(list, nullptr);
    driver->advanceClock(3.0);
    // Left scrolled down the list, as a finger leaves it.
    auto* table = dynamic_cast<UITableView*>(list->view()->viewWithTag(HomeDetailAlertInfoView::kTableTag));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(driver->drag(table, CGPointMake(0, -100)));
    driver->advanceClock(1.0);
    const CGPoint scrolled = table->contentOffset();
    ASSERT_GT(scrolled.y, 0);
    EXPECT_TRUE(comesBackAfterMemoryWarning(*driver, list));
    table = dynamic_cast<UITableView*>(list->view()->viewWithTag(HomeDetailAlertInfoView::kTableTag));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->contentOffset(), scrolled);
}

// The open alert rows are the page's own state: a memory warning while a
// screen is pushed over the page releases its view, and Back shows the rows
// open, under the bar of an open panel, once the page has read the status
// again.
TEST_F(PCHome, OpenAlertRowsComeBackOpenAfterAMemoryWarning)
{
    ASSERT_TRUE(showHome());
    ASSERT_TRUE(driver->tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertBarButtonTag)));
    driver->advanceClock(1.0);
    const snapshot::Image before = snapshot::renderView(nav->view().get());
    nav->pushViewController(UIViewController::init(), false);
    UIApplication::sharedApplication().receiveMemoryWarning();
    EXPECT_FALSE(home->isViewLoaded());
    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(driver->pumpUntil([&] {
        return NSThread::joinDetachedThreads(0) && !home->mTodayUserOpenComputerTime->text().str().empty();
    }, 10));
    driver->advanceClock(2.0);  // the loading box fades
    EXPECT_FALSE(home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertPanelTag)->hidden());
    EXPECT_TRUE(snapshot::matches(before, snapshot::renderView(nav->view().get())));
}

// An alert row tapped while the service fails opens no list and asks once per
// tap; the first tap after it opens the list with the day's visits.
TEST_F(PCHome, AnAlertRowTappedWhileTheServiceFailsAsksOncePerTapAndOpensTheListOnceItIsBack)
{
    ASSERT_TRUE(showHome());
    ASSERT_TRUE(driver->tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertBarButtonTag)));
    service.failNext("RQCurLimit", servicedouble::Fault::Http500, 3);
    const size_t before = service.exchangeCount("RQCurLimit");
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(driver->tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kFirstAlertRowTag + 1)));
        ASSERT_TRUE(answered());
        driver->advanceClock(1.0);
        EXPECT_EQ(service.exchangeCount("RQCurLimit"), before + i + 1) << "one request per tap";
        EXPECT_EQ(top<HomeDetailAlertInfoView>(), nullptr) << "a list opened without a reply";
    }
    ASSERT_TRUE(driver->tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kFirstAlertRowTag + 1)));
    auto* list = listPushed();
    ASSERT_NE(list, nullptr);
    driver->advanceClock(2.0);
    EXPECT_EQ(service.exchangeCount("RQCurLimit"), before + 4);
    ASSERT_EQ(list->tableDataArray().size(), 2u);
    EXPECT_EQ(list->tableDataArray()[0]->name(), "games.example.com");
}

// Chosen after a PC with alerts, a PC without any shows none: the bar opens
// nothing and no count of the other PC stays behind it; chosen again, the
// first PC's alerts open as before.
TEST_F(PCHome, APCWithoutAlertsKeepsNoneOfTheOtherPCsAlerts)
{
    servicedouble::PCStatus quiet;
    quiet.badUrls = quiet.limitUrls = quiet.limitGames = "0";
    model.setStatus("PC-STUDY-02", quiet);
    listPCs({kDevice, "PC-STUDY-02"});
    ASSERT_TRUE(showHome());
    ASSERT_TRUE(driver->tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertBarButtonTag)));
    ASSERT_FALSE(home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertPanelTag)->hidden());

    const NSString noAlert = L("homeviewctrl_todaynoalert");
    const NSString fourAlerts = NSString::stringWithFormat("%@  %d %@", L("homeviewctrl_todayalert"), 4, L("homeviewctrl_times"));
    auto choose = [&](const char* device, const NSString& bar) {
        EXPECT_TRUE(choosePC(device));
        EXPECT_TRUE(driver->pumpUntil([&] { return home->mTopAlertClewLabel->text() == bar; }, 10));
        EXPECT_TRUE(loadingEnds());
    };
    choose("PC-STUDY-02", noAlert);
    EXPECT_EQ(home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertPanelTag), nullptr);
    EXPECT_EQ(driver->viewWithText(NSString::stringWithFormat("2 %@", L("homeviewctrl_times"))), nullptr);
    EXPECT_EQ(home->mRootScrollView->viewWithTag(HomeViewCtrl::kInfoPanelTag)->center().y, 144);
    const CGRect bar = home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertBarTag)->frame();
    driver->tapAt(home->mRootScrollView->convertPoint(CGPointMake(CGRectGetMidX(bar), CGRectGetMidY(bar)), nullptr));
    driver->tapAt(home->mRootScrollView->convertPoint(CGPointMake(CGRectGetMidX(bar), CGRectGetMaxY(bar) + 60), nullptr));
    driver->advanceClock(1);
    EXPECT_EQ(top<HomeViewCtrl>(), home.get());
    EXPECT_TRUE(sent("RQCurLimit").empty());

    choose(kDevice, fourAlerts);
    ASSERT_TRUE(driver->tap(home->mRootScrollView->viewWithTag(HomeViewCtrl::kAlertBarButtonTag)));
    EXPECT_EQ(home->mTopAlertDetailClewSecond->text(), NSString::stringWithFormat("2 %@", L("homeviewctrl_times")));
}

// The top rows of a picture: a page pushed over grows under the bottom bar
// the pushed screen hides, and the part it showed is compared.
static snapshot::Image topRows(const snapshot::Image& whole, int height)
{
    snapshot::Image part = whole;
    part.height = std::min(height, whole.height);
    part.rgba.resize(static_cast<size_t>(part.width) * part.height * 4);
    return part;
}

// The device button slides the chooser in over the page as it showed it:
// half-way through the slide the page is the picture it was before the tap;
// it is cleared for the next device only once it is off screen.
TEST_F(PCHome, TheDeviceButtonSlidesThePageAwayAsItShowedIt)
{
    ASSERT_TRUE(showHome());
    const NSString started = home->mTodayUserOpenComputerTime->text();
    const snapshot::Image before = snapshot::renderView(home->view().get());
    ASSERT_TRUE(tapItem(home->navigationItem()->leftBarButtonItem));
    driver->advanceClock(kNXTransitionSeconds / 2);
    ASSERT_TRUE(driver->window()->transitionRunning());
    EXPECT_TRUE(snapshot::matches(before, topRows(snapshot::renderView(home->view().get()), before.height)));
    EXPECT_EQ(home->mTodayUserOpenComputerTime->text(), started);

    driver->advanceClock(kNXTransitionSeconds);
    ASSERT_NE(top<EquipSelectController>(), nullptr);
    EXPECT_EQ(home->mTodayUserOpenComputerTime->text(), "");
    EXPECT_EQ(home->mTopAlertClewLabel->text(), L("homeviewctrl_todaynoalert"));
}

TEST_F(PCHome, ALateReplyForTheDeviceLeftNeverFillsThePage)
{
    // The first device's page answers only when the test lets it.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> oldAsked{false};
    service.on("RQHomePage", [&](const servicedouble::Exchange& e) {
        if (body(e).find("PC-OLD") != std::string::npos) {
            oldAsked = true;
            std::unique_lock lock(m);
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
            return servicedouble::Reply{servicedouble::ServiceDouble::innerReply(e, "<IsOnline>0</IsOnline><UsedTime>5</UsedTime><BootTime>old</BootTime>")};
        }
        return servicedouble::Reply{servicedouble::ServiceDouble::innerReply(e, "<IsOnline>1</IsOnline><UsedTime>61</UsedTime><BootTime>new</BootTime>")};
    });
    listPCs({"PC-OLD", "PC-NEW"});
    NSUserDefaults::standardUserDefaults()->setObject(PlistValue(NSString("PC-OLD")), "DeviceId");
    home = showTabNamed<HomeViewCtrl>();
    ASSERT_TRUE(driver->pumpUntil([&] { return oldAsked.load(); }, 10));
    ASSERT_TRUE(choosePC("PC-NEW"));
    ASSERT_TRUE(driver->pumpUntil([&] { return home->mTodayUserOpenComputerTime->text() == "new"; }, 10));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(NSThread::joinDetachedThreads(10));
    driver->pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(home->mTodayUserOpenComputerTime->text(), "new");
    EXPECT_EQ(home->mTodayUserOnline->text(), L("homeviewctrl_online"));
}

// A command tapped while a read of the page is still on its way: the read's
// late reply (screen not locked) never undoes the command's outcome. The read
// is the one the chooser's choice sends; the page's own read as it shows
// again (its box over the one-key buttons until it is answered) comes after
// it.
TEST_F(PCHome, ACommandMakesAPageLoadStillOnItsWayStale)
{
    listPCs({kDevice});
    ASSERT_TRUE(showHome());
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    // Every read says the screen is not locked; the first is held.
    std::atomic<int> reads{0};
    service.on("RQHomePage", [&](const servicedouble::Exchange& e) {
        if (reads++ == 0) {
            std::unique_lock lock(m);
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        }
        return servicedouble::Reply{servicedouble::ServiceDouble::innerReply(
            e, "<IsOnline>1</IsOnline><NetworkStatus>3</NetworkStatus><ScreenStatus>2</ScreenStatus><BootTime>08:00</BootTime>")};
    });
    ASSERT_TRUE(choosePC(kDevice));
    // The two reads travel on connections of their own: the page's is let
    // go only once the choice's is held, or it could reach the service
    // first and be the one held, its box over the buttons.
    ASSERT_TRUE(driver->pumpUntil([&] { return reads.load() == 1; }, 10));
    driver->letTransitionsEnd();
    ASSERT_TRUE(driver->pumpUntil([&] { return reads.load() == 2; }, 10));
    ASSERT_TRUE(answered());
    ASSERT_EQ(home->oneKeyLockScreen->titleForState(UIControlStateNormal), L("homeviewctrl_lockscreen"));
    ASSERT_TRUE(driver->tap(home->oneKeyLockScreen.get()));
    ASSERT_TRUE(driver->pumpUntil(
        [&] { return home->oneKeyLockScreen->titleForState(UIControlStateNormal) == L("homeviewctrl_unlockscreen"); }, 10));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(NSThread::joinDetachedThreads(10));
    driver->pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(home->oneKeyLockScreen->titleForState(UIControlStateNormal), L("homeviewctrl_unlockscreen"));
    EXPECT_TRUE(home->mIsLock);
}

// The page's box shows while any request it stands for is out: a refresh
// answered while a command is still on its way leaves it turning, and the
// command's answer takes it down.
TEST_F(PCHome, TheBoxStaysUpForACommandStillOutWhenARefreshIsAnswered)
{
    ASSERT_TRUE(showHome());
    ASSERT_TRUE(loadingEnds());
    // The command's status read is held until the test lets it go.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> reads{0};
    service.on("RQHomePage", [&](const servicedouble::Exchange& e) {
        if (reads++ == 0) {
            std::unique_lock lock(m);
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        }
        return servicedouble::Reply{servicedouble::ServiceDouble::innerReply(e, "<IsOnline>1</IsOnline><BootTime>09:00</BootTime>")};
    });
    auto spinning = [&] {
        LoadingBoxView* box = driver->find<LoadingBoxView>();
        return box && !box->boxHidden() && !(box->loadingTimer() && box->loadingTimer()->isValid());
    };
    ASSERT_TRUE(driver->tap(home->oneKeyLockScreen.get()));
    ASSERT_TRUE(driver->pumpUntil([&] { return reads.load() == 1; }, 10));
    EXPECT_TRUE(spinning());
    ASSERT_TRUE(tapItem(home->navigationItem()->rightBarButtonItem));
    ASSERT_TRUE(driver->pumpUntil([&] { return home->mTodayUserOpenComputerTime->text() == "09:00"; }, 10));
    EXPECT_TRUE(spinning()) << "the refresh's reply took the box away while the command is out";
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(driver->pumpUntil([&] { return !hudText(home->view().get()).isNil(); }, 10));
    EXPECT_EQ(hudText(home->view().get()), L("homeviewctrl_setsuccesstolock"));
    EXPECT_TRUE(answered()) << "the command's answer left the box turning";
}

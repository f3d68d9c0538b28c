// The PC's black lists, period list and rule forms send their changes and
// reads on workers: while the service holds a reply the gesture has ended,
// the main loop runs on and nothing of the answer shows; the answer then
// brings what a prompt service brings, and a screen left meanwhile hears
// nothing of it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/ScreenKit.h"
#include "pc/AddRuleViews.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIToolbar.h"
#include "tests/pc/PCRecordFixture.h"

namespace {

class Host : public UIViewController, public AddUrlViewControllerDelegate {
public:
    void insertCell(const NSString& address) override { inserted += address.str() + " "; }
    void reload(const id&) override {}
    std::string inserted;
};

class HeldReplies;

struct Case {
    const char* name;
    const char* type;                        // the request the service holds
    std::function<void(HeldReplies&)> reach;   // the screen, loaded, up to the gesture
    std::function<void(HeldReplies&)> send;    // the gesture that sends
    std::function<void(HeldReplies&)> leave;   // the screen left
    std::function<std::string(HeldReplies&)> shown;  // what the person sees of the answer
    std::function<std::string()> end;          // what shows once a prompt service answered
    std::function<void(HeldReplies&)> again = nullptr;  // the same gesture again, with the same values
    // What shows while the reply is held, where the gesture changed the screen before it sent.
    std::function<std::string()> whileHeld = nullptr;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class HeldReplies : public PCRecordFixture, public ::testing::WithParamInterface<Case> {
public:
    // The cases' steps drive the screens as the tests do.
    using PCRecordFixture::driver;
    using PCRecordFixture::nav;
    using PCRecordFixture::tab;
    using PCRecordFixture::tapSegment;

    // ---- The black lists ----
    void blackLists()
    {
        limits = openBlackLists();
        ASSERT_NE(limits, nullptr);
        answered();
        settle();
    }
    void deleteWebRule(NSInteger r)
    {
        driver->layout();
        auto cell = limits->myTableview->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0));
        ASSERT_TRUE(cell && driver->tap(cell->deleteControl()));
        driver->layout();
        ASSERT_TRUE(driver->tap(cell->deleteButton()));
    }
    std::string blackList() const
    {
        std::string out;
        for (const auto& r : limits->webList().rules) out += r->typeId().str() + " ";
        return out + "| " + (hudText(limits->view().get()).isNil() ? "" : hudText(limits->view().get()).str());
    }

    // ---- The PC time tab's periods ----
    void periods()
    {
        rules.setPeriods(kDevice, {{"1,3", "08:00", "11:40", "0", "", "0"}, {"6", "19:00", "20:00", "0", "", "0"}});
        showTab();
        ASSERT_TRUE(waitFor("RQTimeConfig"));
        settle();
    }
    void periodList()
    {
        periods();
        ASSERT_TRUE(tapSegment(tab->seg.get(), 2));
        answered();
        settle();
        ASSERT_NE(list(), nullptr);
    }
    void tabSetGone()
    {
        gone = tab;
        driver->show(UIViewController::init<UIViewController>());
        nav = nullptr;
        tab = nullptr;
    }
    TimeHighSetting* list() const
    {
        return dynamic_cast<TimeHighSetting*>(tab->view()->viewWithTag(TimeSetViewController::kPeriodTag));
    }
    void tapListItem(size_t i)
    {
        UIToolbar* bar = driver->find<UIToolbar>([&](UIToolbar& t) { return t.isDescendantOfView(list()); });
        ASSERT_TRUE(bar && tapItem(bar->items().at(i)));
    }
    // A period added through the editor: Sunday 19:00 to 20:00, which the service refuses.
    void addRefusedPeriod()
    {
        rules.refuse("ADPeriod");
        tapListItem(3);
        auto editor = std::dynamic_pointer_cast<AddTimeViewCtrl>(nav->topViewController());
        ASSERT_NE(editor, nullptr);
        auto* picker = dynamic_cast<UIDatePicker*>(editor->view()->viewWithTag(AddTimeViewCtrl::kPickerTag));
        picker->pick(21 * 3600);
        ASSERT_TRUE(driver->tap(editor->view()->viewWithTag(AddTimeViewCtrl::kEndRowTag)));
        picker->pick(22 * 3600);
        ASSERT_TRUE(driver->tap(driver->find<UIButton>([&](UIButton& b) {
            return b.isDescendantOfView(editor->view().get()) && b.frame().origin.y == 20;
        })));
        auto chooser = std::dynamic_pointer_cast<addTimeHourSet>(nav->topViewController());
        ASSERT_NE(chooser, nullptr);
        ASSERT_TRUE(driver->tap(chooser->view()->viewWithTag(addTimeHourSet::kRowTag + 6)));
        ASSERT_TRUE(tapItem(chooser->navigationItem()->leftBarButtonItem));
        driver->advanceClock(1);
        ASSERT_TRUE(tapItem(editor->navigationItem()->rightBarButtonItem));
    }
    std::string periodRows() const
    {
        TimeHighSetting* page = list();
        if (!page) return "no list";
        std::string out;
        for (const auto& p : page->rows()) out += p->titleStr().str() + "-" + p->titleStr_1().str() + " ";
        return out + "| " + (hudText(page).isNil() ? "" : hudText(page).str());
    }

    // ---- The rule forms ----
    void form()
    {
        host = UIViewController::init<Host>();
        driver->show(host);
        if (std::string(GetParam().type) == "ADUrlRuleSelf") {
            auto url = UIViewController::initWithNibName<AddUrlViewController>(NSString(), NSString());
            host->view()->addSubview(url->view());
            url->delegate = host;
            ASSERT_TRUE(driver->type(url->newURL.get(), "news.example.org"));
            formAdd = url->btnAdd.get();
            formBack = url->btnBack.get();
            laid = url;
        } else {
            auto soft = UIViewController::initWithNibName<AddSoftViewController>(NSString(), NSString());
            host->view()->addSubview(soft->view());
            ASSERT_TRUE(driver->type(soft->gameName.get(), "Block Town"));
            formAdd = soft->btnAdd.get();
            formBack = soft->btnBack.get();
            laid = soft;
        }
    }
    std::string formAnswer() const
    {
        auto* alert = dynamic_cast<UIAlertView*>(driver->visibleAlert());
        return host->inserted + "| " + (alert ? alert->message.str() : "");
    }

    // Every passing message and alert of the window.
    bool anythingTold() const
    {
        return driver->visibleAlert() != nullptr || driver->findView([](UIView& v) {
            auto* hud = dynamic_cast<ProgressHUD*>(&v);
            return hud && hud->window() && !hud->labelText().isNil() && hud->labelText() != L("timesetviewctrl_loading");
        });
    }

    // The gesture, with the service holding its request: whether it ended
    // while the reply was held (a gesture that waits is let go after a
    // while, so that the test ends).
    bool gestureEndsWhileHeld()
    {
        const Case& c = GetParam();
        service.hold(c.type);
        std::atomic<bool> ended{false}, letGo{false};
        std::thread waiter([&] {
            if (!service.waitForHeld(c.type, testserver::Millis{10000})) return;
            for (int i = 0; i < 300 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (ended) return;
            letGo = true;
            service.release(c.type);
        });
        c.send(*this);
        ended = true;
        waiter.join();
        return !letGo;
    }

    LimitViewController* limits = nullptr;
    std::shared_ptr<Host> host;
    std::weak_ptr<UIViewController> gone;  // the screen left, where it goes with its leaving
    std::shared_ptr<UIViewController> laid;
    UIView* formAdd = nullptr;
    UIView* formBack = nullptr;
};

void back(HeldReplies& t)
{
    t.gone = t.nav->topViewController();
    ASSERT_TRUE(t.driver->tapBarButtonItem(t.nav->topViewController()->navigationItem()->leftBarButtonItem.get()));
    t.driver->advanceClock(1);
}

std::string told(const char* key) { return L(key).str(); }

void addSite(HeldReplies& t)
{
    ASSERT_TRUE(t.driver->tap(t.limits->addButton.get()));
    ASSERT_TRUE(t.driver->type(t.limits->addField(), "news.example.org"));
    ASSERT_TRUE(t.driver->pressAlertButton(0));
}
void deleteAllSites(HeldReplies& t)
{
    ASSERT_TRUE(t.driver->tap(t.limits->delAllButton.get()));
    ASSERT_TRUE(t.driver->pressAlertButton(0));
}
void deletePeriod(HeldReplies& t) { ASSERT_TRUE(t.driver->deleteRow(t.list()->table(), NSIndexPath::indexPathForRow(0, 0))); }
void tapFormAdd(HeldReplies& t) { ASSERT_TRUE(t.driver->tap(t.formAdd)); }
void toAllowance(HeldReplies& t) { ASSERT_TRUE(t.tapSegment(t.tab->seg.get(), 1)); }

const Case kCases[] = {
    {"black_list_add", "ADUrlRuleSelf", &HeldReplies::blackLists, addSite, back, &HeldReplies::blackList,
     [] { return "games.example.com video.example.net news.example.org | " + told("LimitViewctrl_addwebblacklistsuccess"); },
     addSite},
    {"black_list_rule_deleted", "DLUrlRuleSelf", &HeldReplies::blackLists, [](HeldReplies& t) { t.deleteWebRule(1); }, back,
     &HeldReplies::blackList, [] { return "games.example.com | " + told("LimitViewctrl_deletesuccess"); },
     [](HeldReplies& t) { t.deleteWebRule(1); }},
    {"black_list_deleted_all", "DLUrlRuleSelf", &HeldReplies::blackLists, deleteAllSites, back, &HeldReplies::blackList,
     [] { return "| " + told("LimitViewctrl_deletesuccess"); }, deleteAllSites},
    // The read's box holds the tab: the tab set goes (a logout) before its reply.
    {"periods_read", "RQPeriod", &HeldReplies::periods, [](HeldReplies& t) { ASSERT_TRUE(t.tapSegment(t.tab->seg.get(), 2)); },
     &HeldReplies::tabSetGone, &HeldReplies::periodRows,
     [] { return std::string("08:00-11:40 19:00-20:00 | "); }},
    {"period_add_refused", "ADPeriod", &HeldReplies::periodList, &HeldReplies::addRefusedPeriod, toAllowance,
     &HeldReplies::periodRows, [] { return "08:00-11:40 19:00-20:00 | " + told("serviceBackMessage_failed"); }, nullptr,
     [] { return std::string("08:00-11:40 19:00-20:00 21:00-22:00 | "); }},
    {"period_deleted", "DLPeriod", &HeldReplies::periodList, deletePeriod, toAllowance, &HeldReplies::periodRows,
     [] { return std::string("19:00-20:00 | "); }, deletePeriod},
    {"periods_deleted_all", "DLPeriod", &HeldReplies::periodList, [](HeldReplies& t) { t.tapListItem(4); }, toAllowance,
     &HeldReplies::periodRows, [] { return std::string("| "); }, [](HeldReplies& t) { t.tapListItem(4); }},
    {"site_form_add", "ADUrlRuleSelf", &HeldReplies::form, tapFormAdd, [](HeldReplies& t) { ASSERT_TRUE(t.driver->tap(t.formBack)); },
     &HeldReplies::formAnswer, [] { return "news.example.org | " + told("addUrlviewctrl_addsuccess"); }, tapFormAdd},
    {"program_form_add", "ADGameRuleSelf", &HeldReplies::form, tapFormAdd,
     [](HeldReplies& t) { ASSERT_TRUE(t.driver->tap(t.formBack)); }, &HeldReplies::formAnswer,
     [] { return "| " + told("addsoftviewctrl_addsuccess"); }, tapFormAdd},
};

}  // namespace

// With the reply held the gesture has ended and a timer of the main loop
// fires; the same gesture again sends nothing; the screen shows nothing of
// the answer until it comes, and then what a prompt service brings.
TEST_P(HeldReplies, TheMainLoopRunsWhileTheReplyIsHeldAndTheAnswerShowsOnceItComes)
{
    const Case& c = GetParam();
    c.reach(*this);
    if (HasFatalFailure()) return;
    const std::string before = c.shown(*this);
    const size_t sent = service.exchangeCount(c.type);
    ASSERT_TRUE(gestureEndsWhileHeld()) << "the gesture waited for its reply";
    if (HasFatalFailure()) return;
    bool fired = false;
    NSTimer::scheduledTimerWithTimeInterval(0.5, false, [&](NSTimer&) { fired = true; });
    driver->advanceClock(1);
    EXPECT_TRUE(fired) << "the main loop stood still";
    EXPECT_EQ(c.shown(*this), c.whileHeld ? c.whileHeld() : before) << "a step of the answer ran before it came";
    if (c.again) {
        driver->advanceClock(4);  // a message over the control has gone
        c.again(*this);
        if (HasFatalFailure()) return;
        driver->advanceClock(0.5);
    }
    EXPECT_EQ(service.exchangeCount(c.type), sent + 1);

    service.release(c.type);
    answered();
    driver->advanceClock(0.2);
    EXPECT_EQ(c.shown(*this), c.end());
    EXPECT_EQ(service.exchangeCount(c.type), sent + 1);
}

// The screen left while its reply is held: the answer shows no message or
// alert and puts nothing on the screen left.
TEST_P(HeldReplies, AScreenLeftBeforeItsReplyHearsNothingOfIt)
{
    const Case& c = GetParam();
    c.reach(*this);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(gestureEndsWhileHeld()) << "the gesture waited for its reply";
    if (HasFatalFailure()) return;
    driver->advanceClock(1);  // the editor gone, as a finger waits for it
    c.leave(*this);
    if (HasFatalFailure()) return;
    driver->advanceClock(3);  // what the leaving showed has gone
    ASSERT_FALSE(anythingTold());
    // Nothing keeps a screen gone for its reply: the answer holds it weakly.
    EXPECT_TRUE(gone.expired());
    const size_t inWindow = driver->window()->subviews().size();

    service.release(c.type);
    answered();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(anythingTold());
        driver->advanceClock(0.5);
    }
    EXPECT_EQ(driver->window()->subviews().size(), inWindow);
    if (tab) {
        ASSERT_NE(tab->seg->selectedSegmentIndex(), 2);
        EXPECT_EQ(list(), nullptr) << "a list on a page left";
    }
    if (laid) {
        EXPECT_EQ(laid->view()->superview(), nullptr);
        EXPECT_EQ(host->inserted, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Sends, HeldReplies, ::testing::ValuesIn(kCases), [](const auto& info) { return std::string(info.param.name); });

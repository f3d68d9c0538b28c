#pragma once
// The world of the phone screen tests: the client launched against the
// service double, logged in with the demo account and on "Tom's phone", the
// double keeping the phone's records (PhoneRecords.h) with a few family
// numbers.

#include <algorithm>
#include <string>
#include <vector>

#include "phone/PhoneHomeViewCtrl.h"
#include "phone/SwTimeHighSettingController.h"
#include "app/Ulvo_UITabBar.h"
#include "platform/testing/NXScreenLint.h"
#include "tests/app/AppFixture.h"
#include "tools/service-double/DeviceList.h"
#include "tools/service-double/PhoneRecords.h"
#include "tools/snapshot/Snapshot.h"

namespace phonetest {

inline const char* const kPhone = "13900139000";  // "Tom's phone"
// The user ID the device list gives the phone: the family numbers' and the
// invitations' requests come from it.
inline const char* const kPhoneUser = "1002";
// A second phone the account may list (listTwoPhones), with its user ID.
inline const char* const kPhoneB = "13900139111";  // "Amy's phone"
inline const char* const kPhoneBUser = "1004";

class PhoneTest : public apptest::AppTest {
protected:
    explicit PhoneTest(bool realTexts = false) : AppTest(realTexts)
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        records.serve(service);
        records.setFamily(kPhoneUser, {{"13800138001", "Mum", "亲情", "0", "2026-11-10 19:01:00", "0"},
                                    {"13800138002", "Old number", "亲情", "1", "2026-10-01 08:00:00", "0"},
                                    {"01062751234", "Class teacher", "学校", "0", "2026-11-28 08:30:00", "1"}});
        records.setNow("2026-12-10 09:30:00");
    }

    // A tap on the tinted button with the title on the screen's toolbar (a
    // one-segment control).
    bool tapToolbarButton(SwTimeHighSettingController* tab, const NSString& title)
    {
        for (const auto& item : tab->toolBar->items())
            if (auto* button = dynamic_cast<UISegmentedControl*>(item->customView.get());
                button && button->titleForSegmentAtIndex(0) == title)
                return driver.tap(button);
        return false;
    }

    // Logs in, chooses "Tom's phone" and waits for its home page's status.
    PhoneHomeViewCtrl* openPhone()
    {
        launchToLogin();
        if (driver.visibleAlert()) driver.pressAlertButton(1);  // no help now
        EquipSelectController* chooser = logIn();
        if (!chooser) return nullptr;
        EquipListViewController* list = chooser->gameView();
        // The tap replaces the chooser and its list with the phone's tab set.
        for (size_t row = 0; row < list->list().size(); ++row)
            if (list->list()[row]->typeName() == NSString(kPhone)) {
                EXPECT_TRUE(driver.tapRow(list->tableView(), NSIndexPath::indexPathForRow(static_cast<NSInteger>(row), 0)));
                break;
            }
        driver.advanceClock(1);
        EXPECT_TRUE(driver.pumpUntil([&] { return screen<PhoneHomeViewCtrl>() && exchangesOf("RQHomePage") > 0; }));
        settle();
        return screen<PhoneHomeViewCtrl>();
    }

    // The account lists a second phone, Amy's, after the demo's devices;
    // both phones are managed by the home or the school.
    void listTwoPhones(const std::string& managedBy = "Home")
    {
        std::string devices = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser");
        const std::string tom = std::string("<BID>") + kPhone + "</BID>";
        const size_t row = devices.find(tom);
        const size_t type = devices.find("<ManageType>Home</ManageType>", row);
        ASSERT_NE(type, std::string::npos);
        devices.replace(type, 29, "<ManageType>" + managedBy + "</ManageType>");
        devices += phoneListed(kPhoneBUser, kPhoneB, "Amy's phone", managedBy);
        servicedouble::DeviceList::serve(service, std::make_shared<servicedouble::DeviceList>(devices));
    }
    // The account lists `count` more phones after the demo's devices, so
    // many that the chooser's list scrolls.
    void listManyPhones(int count)
    {
        std::string devices = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser");
        for (int i = 0; i < count; ++i)
            devices += phoneListed(std::to_string(2000 + i), std::to_string(13900140000 + i), "Phone " + std::to_string(i), "Home");
        servicedouble::DeviceList::serve(service, std::make_shared<servicedouble::DeviceList>(devices));
    }
    static std::string phoneListed(const std::string& user, const std::string& bid, const std::string& nick, const std::string& managedBy)
    {
        return "<List><UserID>" + user + "</UserID><BID>" + bid + "</BID><Nick>" + nick +
               "</Nick><IsOnline>1</IsOnline><TaoCan>A</TaoCan><EquipType>Phone</EquipType><ManageType>" + managedBy +
               "</ManageType></List>";
    }

    // Chooses the phone as the parent does from the home tab: its Select
    // opens the device chooser, whose row for the phone sets up the phone's
    // tab set anew. Its home page, once the phone's status is asked for;
    // the texts of the phone's row in the chooser into `row` when given.
    PhoneHomeViewCtrl* choosePhone(const char* bid, std::vector<NSString>* row = nullptr)
    {
        PhoneHomeViewCtrl* home = openTab<PhoneHomeViewCtrl>();
        if (!home || topScreen() != home) return nullptr;
        EXPECT_TRUE(driver.tap(home->navigationItem()->leftBarButtonItem->customView.get()));
        EquipSelectController* chooser = nullptr;
        EXPECT_TRUE(driver.pumpUntil([&] {
            chooser = screen<EquipSelectController>();
            return chooser && chooser->gameView() && !chooser->gameView()->list().empty();
        }));
        if (!chooser) return nullptr;
        driver.advanceClock(1);
        const size_t asked = exchangesOf("RQHomePage");
        EquipListViewController* list = chooser->gameView();
        const auto& rows = list->list();
        const auto listed = std::find_if(rows.begin(), rows.end(), [&](const auto& item) { return item->typeName() == NSString(bid); });
        if (listed == rows.end()) {
            ADD_FAILURE() << bid << " is not listed";
            return nullptr;
        }
        const NSIndexPath at = NSIndexPath::indexPathForRow(static_cast<NSInteger>(listed - rows.begin()), 0);
        if (row) {
            auto cell = list->tableView()->cellForRowAtIndexPath(at);
            for (NSInteger tag : {EquipListViewController::kLine1Tag, EquipListViewController::kLine2Tag}) {
                auto* label = cell ? dynamic_cast<UILabel*>(cell->contentView()->viewWithTag(tag)) : nullptr;
                row->push_back(label ? label->text() : NSString("no such label"));
            }
        }
        // The tap replaces the chooser and its list with the phone's tab set.
        EXPECT_TRUE(driver.tapRow(list->tableView(), at));
        driver.advanceClock(1);
        EXPECT_TRUE(driver.pumpUntil([&] {
            return screen<PhoneHomeViewCtrl>() && !screen<EquipSelectController>() && exchangesOf("RQHomePage") > asked;
        }));
        settle();
        return screen<PhoneHomeViewCtrl>();
    }

    // The exchanges from the mark on.
    std::vector<servicedouble::Exchange> exchangesSince(size_t mark) const
    {
        auto all = service.exchanges();
        return std::vector<servicedouble::Exchange>(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
    }
    // Every exchange of the TYPE from the mark on names the phone in the
    // element and comes from the user ID; at least one was sent.
    ::testing::AssertionResult sentFor(size_t mark, const std::string& type, const std::string& element,
                                       const std::string& bid, const std::string& user) const
    {
        size_t n = 0;
        for (const auto& e : exchangesSince(mark)) {
            if (e.type != type) continue;
            ++n;
            if (e.message.find("<" + element + ">" + bid + "</" + element + ">") == std::string::npos)
                return ::testing::AssertionFailure() << type << " does not name " << bid << ": " << e.message;
            if (e.sender != user) return ::testing::AssertionFailure() << type << " comes from " << e.sender << ", not " << user;
        }
        if (n == 0) return ::testing::AssertionFailure() << "no " << type << " was sent";
        return ::testing::AssertionSuccess();
    }
    // No exchange from the mark on names the phone or comes from its user ID.
    ::testing::AssertionResult nothingSentFor(size_t mark, const std::string& bid, const std::string& user) const
    {
        for (const auto& e : exchangesSince(mark))
            if (e.message.find(bid) != std::string::npos || e.sender == user)
                return ::testing::AssertionFailure() << e.type << " is for " << bid << " (from " << e.sender << ")";
        return ::testing::AssertionSuccess();
    }

    // A period composed in the editor as the parent does: the toolbar's add,
    // start and end on the picker, the days ticked (0 Monday ... 6 Sunday),
    // Done; the editor gone, without waiting for the workers.
    void addPeriodAndReturn(SwTimeHighSettingController* tab, double start, double end, std::vector<int> days)
    {
        ASSERT_TRUE(driver.tap(tab->toolBar->items()[1]->barView().get()));
        UIView* done = fillPeriodEditor(tab->navigationController(), start, end, days);
        ASSERT_NE(done, nullptr);
        ASSERT_TRUE(driver.tap(done));
        driver.advanceClock(1);  // the pop's animation
    }

    // The controller of that class whose view is on screen.
    template <class T>
    T* screen() const
    {
        auto* v = driver.findView([](UIView& v) { return dynamic_cast<T*>(v.viewController()) != nullptr; });
        return v ? static_cast<T*>(v->viewController()) : nullptr;
    }

    // Lets the workers' hand-backs and the short animations run out. A
    // hand-back may start the next worker (the map asks the positioning mode,
    // then switches it on): chains of a few are waited for, however late each
    // link ends, so the clock below moves the same on a busy machine.
    void settle()
    {
        joinWorkers();
        // Slides end (a screen that slid in or back hears did-appear then,
        // and may start a worker) and delayed hidings come; then the fades
        // they start, and the whole life of a message the last hand-back
        // leaves.
        driver.advanceClock(2.5);
        joinWorkers();
        driver.advanceClock(apptest::kMessageGone);
    }
    void joinWorkers()
    {
        for (int link = 0; link < 3; ++link) {
            NSThread::joinDetachedThreads(10);
            driver.pumpUntil([] { return false; }, 0.05);
        }
    }

    // The tab whose first screen is a T, chosen with the custom bar's button
    // of its place (the bar keeps the start set's buttons).
    template <class T>
    T* openTab()
    {
        Ulvo_UITabBar* tabs = app()->tabBarController.get();
        for (size_t i = 0; i < tabs->viewControllers().size() && i < tabs->buttons().size(); ++i) {
            auto* nav = static_cast<UINavigationController*>(tabs->viewControllers()[i].get());
            if (!dynamic_cast<T*>(nav->viewControllers().front().get())) continue;
            EXPECT_TRUE(driver.tap(tabs->buttons()[i].get()));
            settle();
            return screen<T>();
        }
        return nullptr;
    }
    // A tap on a menu row, where its caption shows.
    bool tapRow(UILabel* caption)
    {
        const CGRect b = caption->bounds();
        return driver.tapAt(caption->convertPoint(CGPointMake(b.size.width / 2, b.size.height / 2), nullptr));
    }
    // The screen on top of the shown tab's navigation stack.
    UIViewController* topScreen() const
    {
        auto* nav = dynamic_cast<UINavigationController*>(app()->tabBarController->selectedViewController().get());
        return nav ? nav->viewControllers().back().get() : nullptr;
    }

    // The texts on screen that show "(null)".
    std::vector<std::string> nullTexts() const
    {
        std::vector<std::string> out;
        for (const auto& f : NXLintViewTree(driver.window()))
            if (f.rule == "null text") out.push_back(NXLintDescription(f));
        return out;
    }

    // The last exchange of a TYPE's inner message.
    std::string lastMessage(const std::string& type) const
    {
        std::string out;
        for (const auto& e : service.exchanges())
            if (e.type == type) out = e.message;
        return out;
    }

    servicedouble::PhoneRecords records;
};

}  // namespace phonetest

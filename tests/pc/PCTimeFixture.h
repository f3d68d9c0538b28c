#pragma once
// The world of the time-rule screen tests: the service fixture (own home,
// double on loopback, stored account) with the double keeping the time rules
// of the chosen PC, a test driver whose virtual clock starts on Monday
// 2026-12-07 09:00 UTC, and helpers to tap as a user does.

#include <stdlib.h>
#include <time.h>

#include <algorithm>

#include "app/ScreenFacts.h"
#include "pc/TimeSetViewController.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIView.h"
#include "ui/ProgressHUD.h"
#include "tests/protocol/ServiceFixture.h"
#include "tools/service-double/TimeRules.h"
#include "tools/tour/TabSet.h"

class PCTimeFixture : public ServiceFixture {
protected:
    static constexpr const char* kDevice = "PC-HOME-01";
    static constexpr NSTimeInterval kMonday0900 = 1796634000;  // 2026-12-07 09:00:00 UTC

    void SetUp() override
    {
        ServiceFixture::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        NSUserDefaults::standardUserDefaults()->setObject(PlistValue(NSString(kDevice)), "DeviceId");
        rules.serve(service);
        driver = std::make_unique<NXUITestDriver>(kMonday0900);
    }

    void TearDown() override
    {
        tab.reset();
        nav.reset();
        driver.reset();
        ServiceFixture::TearDown();
    }

    // The PC set's time tab, made by the maker kept with its facts as the
    // shell makes it, as the root of its navigation stack.
    void showTab()
    {
        const auto facts = ScreenCatalogue::named(NSStringFromClass(typeid(TimeSetViewController)).str());
        ASSERT_TRUE(facts && facts->make);
        tab = std::dynamic_pointer_cast<TimeSetViewController>(facts->make());
        ASSERT_NE(tab, nullptr);
        nav = UINavigationController::initWithRootViewController(tab);
        driver->show(nav);
    }

    // The exchanges of a TYPE so far.
    std::vector<servicedouble::Exchange> sent(const std::string& type) const
    {
        std::vector<servicedouble::Exchange> out;
        for (auto& e : service.exchanges())
            if (e.type == type) out.push_back(e);
        return out;
    }
    // The requests under way answered, and their answers taken on the main thread.
    void answered() { tour::letExchangesEnd(*driver); }
    bool waitFor(const std::string& type, size_t count = 1)
    {
        return driver->pumpUntil([&] { return sent(type).size() >= count; }, 10);
    }

    // A tap on segment i of a segmented control, where the user's finger lands.
    bool tapSegment(UISegmentedControl* seg, NSInteger i) { return driver->tapSegment(seg, i); }
    // A tap on the toolbar's tinted button with the title (a one-segment control).
    bool tapTinted(const NSString& title)
    {
        auto* button = driver->find<UISegmentedControl>(
            [&](UISegmentedControl& c) { return c.window() && c.titleForSegmentAtIndex(0) == title; });
        return button && driver->tap(button);
    }
    // A tap on a bar item's view (custom view or its button).
    bool tapItem(const std::shared_ptr<UIBarButtonItem>& item) { return item && driver->tap(item->barView().get()); }
    // A wheel of a picker turned by a finger until it rests on the value
    // (its rows repeat every `period`): the row in the band a tap below or
    // above, two rows at most, the shorter way round, each tap let rest.
    // False when a tap took no wheel or the wheel never came to the value.
    bool turnWheelTo(UIPickerView* picker, NSInteger component, NSInteger value, NSInteger period)
    {
        const CGRect wheel = picker->rectForComponent(component);
        for (int tap = 0; tap < 2 * period; ++tap) {
            NSInteger ahead = ((value - picker->selectedRowInComponent(component)) % period + period) % period;
            if (ahead == 0) return true;
            if (ahead > period / 2) ahead -= period;
            const CGFloat rows = static_cast<CGFloat>(std::clamp<NSInteger>(ahead, -2, 2));
            const CGPoint at = CGPointMake(CGRectGetMidX(wheel), CGRectGetMidY(wheel) + rows * UIPickerView::kRowHeight);
            if (!driver->tapAt(picker->convertPoint(at, nullptr))) return false;
            driver->advanceClock(1);
        }
        return false;
    }
    // A finger held a second on the view.
    void longPress(UIView* view) { ASSERT_TRUE(driver->pressAndHold(view, 1)); }
    // No request's HUD holds the screen (a passing message holds none); the
    // clock then moves on past the messages: faded in 1.5 s where no box was
    // before them, shown 1.5 s for a person to read and faded out in 1.5 s.
    bool settle()
    {
        const bool quiet = driver->pumpUntil([&] { return !boxShown(); }, 10);
        driver->advanceClock(4.5);
        return quiet;
    }
    // A request's box is up over the screen (not on its way out).
    bool boxShown() const
    {
        return driver->findView([](UIView& v) { return dynamic_cast<ProgressHUD*>(&v) && v.description() == NSString("ProgressHUD"); });
    }
    // The text of the newest HUD on the view (shown, or fading after a
    // flash), nil when none.
    static NSString hudText(UIView* view)
    {
        NSString text;
        for (const auto& v : view->subviews())
            if (auto* hud = dynamic_cast<ProgressHUD*>(v.get())) text = hud->labelText();
        return text;
    }

    servicedouble::TimeRules rules;
    std::unique_ptr<NXUITestDriver> driver;
    std::shared_ptr<TimeSetViewController> tab;
    std::shared_ptr<UINavigationController> nav;
};

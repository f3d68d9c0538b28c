#pragma once
// A pushed screen and a memory warning: the screen, left for one pushed over
// it while the warning releases its view, shows again by Back as it was (its
// page built anew from data it keeps off its views). `ready` says when what
// the screen fetches again (a picture the warning let go) has come.

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "app/ScreenFacts.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewController.h"
#include "tools/snapshot/Snapshot.h"

inline ::testing::AssertionResult comesBackAfterMemoryWarning(NXUITestDriver& driver, UIViewController* screen,
                                                              const std::function<bool()>& ready = [] { return true; })
{
    UINavigationController* nav = screen->navigationController();
    if (!nav) return ::testing::AssertionFailure() << "the screen is on no navigation stack";
    driver.layout();
    const snapshot::Image before = snapshot::renderView(driver.window());
    nav->pushViewController(std::make_shared<UIViewController>(), false);
    UIApplication::sharedApplication().receiveMemoryWarning();
    const bool released = !screen->isViewLoaded();
    nav->popViewControllerAnimated(false);
    if (!released) return ::testing::AssertionFailure() << "the warning left the screen's view";
    driver.advanceClock(1);  // as after a tap on Back
    if (!driver.pumpUntil(ready, 10)) return ::testing::AssertionFailure() << "the screen did not get ready again";
    driver.layout();
    return snapshot::matches(before, snapshot::renderView(driver.window()));
}

// Whether the screen's facts name the running test as the one that leaves it
// for a memory warning where no stop of the tour can (`warnedBy`).
template <class Screen>
::testing::AssertionResult isTheWarningTestOf()
{
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    const std::string running = std::string(test.test_suite_name()) + "." + test.name();
    const auto screen = ScreenCatalogue::named(NSStringFromClass(typeid(Screen)).str());
    if (!screen) return ::testing::AssertionFailure() << NSStringFromClass(typeid(Screen)).str() << " has no facts";
    if (!screen->facts.warnedBy || running != screen->facts.warnedBy)
        return ::testing::AssertionFailure() << screen->name << "'s facts name " << (screen->facts.warnedBy ? screen->facts.warnedBy : "no test")
                                             << " as the test that leaves it for a memory warning, not " << running;
    return ::testing::AssertionSuccess();
}

#pragma once
// Finding one's way on the tab sets for the tour's steps: the application's
// tab bar, the tab whose first screen is a T, a T anywhere on screen, and
// letting the clock run until a screen has settled.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/Ulvo_UITabBar.h"
#include "appshell/nemkAppDelegate.h"
#include "engine/base/HttpClient.h"
#include "http/NXHTTPRequest.h"
#include "http/NXHTTPRequestThread.h"
#include "http/NXNetworkActivity.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSOperation.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"
#include "tools/tour/Tour.h"

namespace tour {

inline Ulvo_UITabBar* tabBar()
{
    auto* app = dynamic_cast<nemkAppDelegate*>(UIApplication::sharedApplication().delegate.lock().get());
    if (!app || !app->tabBarController) throw Failure("no tab set");
    return app->tabBarController.get();
}

// The screen a T whose view is on screen.
template <class T>
T* screen(Tour& tour, const std::string& what)
{
    auto* view = tour.driver.find<UIView>([](UIView& v) { return dynamic_cast<T*>(v.viewController()) != nullptr; });
    return static_cast<T*>(tour.require(view, what)->viewController());
}

// Chooses the tab whose first screen is a T through its button, as a user
// does (the tab sets hold only the screens the program has).
template <class T>
void selectTab(Tour& tour)
{
    Ulvo_UITabBar* tabs = tabBar();
    const auto& set = tabs->viewControllers();
    for (size_t i = 0; i < set.size() && i < tabs->buttons().size(); ++i) {
        auto* nav = dynamic_cast<UINavigationController*>(set[i].get());
        if (nav && !nav->viewControllers().empty() && dynamic_cast<T*>(nav->viewControllers().front().get())) {
            tabs->selectedTab(tabs->buttons()[i].get());
            tour.driver.advanceClock(1);
            return;
        }
    }
    throw Failure("no tab for the screen");
}

// Whether no exchange runs off the main thread: no screen worker, no request
// on the wire and none of the map engine's.
inline bool exchangesEnded()
{
    return NSThread::joinDetachedThreads(0) && !NXNetworkActivity::isNetworkInUse() &&
           NXHTTPRequestThread::sharedQueue()->operationCount() == 0 && !mapengine::HttpClientMapIsBusy();
}

// Runs the main loop until every block queued on it so far has run: the
// hand-backs of the exchanges that have ended, and the request engine's plan
// to hide the activity indicator, which each queued before it ended.
inline void runQueuedBlocks(NXUITestDriver& driver, const std::function<bool()>& done = [] { return false; })
{
    auto reached = std::make_shared<std::atomic<bool>>(false);
    NSRunLoop::mainRunLoop()->performBlock([reached] { *reached = true; });
    driver.pumpUntil([&] { return *reached || done(); }, 10);
}

// Runs the loop until the condition holds or the exchanges under way have
// ended and their replies been handled, for at most ten seconds of real time
// (an engine request to a host that does not answer keeps its client busy
// until it times out). A reply takes real time to come, and the clock must
// not move meanwhile: otherwise what a picture shows (the status bar's time
// and activity indicator) depends on how fast the doubles answered. A
// hand-back may start the next exchange of a chain, which may end before it
// is looked at, its own hand-backs still queued: the loop ends only after a
// round of hand-backs that started no worker, none running. A hand-back may
// also leave a step of its screen for the loop's next pass (a hop), which
// starts the next exchange only then: the round runs the hops its hand-backs
// queued too, so that whether one ran does not depend on how soon the worker
// behind its hand-back was looked at as ended.
inline void letExchangesEnd(NXUITestDriver& driver, const std::function<bool()>& done = [] { return false; })
{
    const NSTimeInterval deadline = NSClock::realMonotonic() + 10;
    const auto ended = [&] { return done() || exchangesEnded() || NSClock::realMonotonic() > deadline; };
    for (;;) {
        driver.pumpUntil(ended, 10);
        const unsigned long started = NSThread::detachedThreadCount();
        runQueuedBlocks(driver, done);
        runQueuedBlocks(driver, done);
        if (ended() && (NSThread::detachedThreadCount() == started || NSClock::realMonotonic() > deadline)) return;
    }
}
inline void letExchangesEnd(Tour& tour, const std::function<bool()>& done = [] { return false; })
{
    letExchangesEnd(tour.driver, done);
}

// Lets the clock run until the condition holds: pushes, downloads started a
// moment after they are asked for, fades. What met the condition may have
// come with others still on their way (one capture of a screen's several
// downloads): they are let end too, as the caller moves the clock next.
inline void settle(Tour& tour, const std::function<bool()>& done, const std::string& what)
{
    for (int step = 0; step < 100 && !done(); ++step) {
        letExchangesEnd(tour, done);
        if (done()) break;
        tour.driver.advanceClock(0.05);
        tour.driver.pumpUntil(done, 0.1);
    }
    tour.waitFor(done, what);
    letExchangesEnd(tour);
}

}  // namespace tour

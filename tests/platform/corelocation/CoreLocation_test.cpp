// The location manager and its providers: pushed events, the scripted walk on
// the virtual clock, and delivery on the main thread only.
#include "platform/corelocation/CoreLocation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"

namespace {

// What a delegate heard, in order.
class Recorder : public CLLocationManagerDelegate {
public:
    void locationManager_didUpdateToLocation_fromLocation(CLLocationManager*, const std::shared_ptr<CLLocation>& newLocation,
                                                          const std::shared_ptr<CLLocation>& oldLocation) override
    {
        // Once false this stays false, so a single fix on another thread is remembered whatever
        // comes later.
        onMain = onMain && NSThread::isMainThread();
        locations.push_back(newLocation);
        previous.push_back(oldLocation);
        events.push_back("fix");
    }
    void locationManager_didUpdateHeading(CLLocationManager*, const std::shared_ptr<CLHeading>& heading) override
    {
        headings.push_back(heading->magneticHeading());
        events.push_back("heading");
    }
    void locationManager_didFailWithError(CLLocationManager*, const std::shared_ptr<NSError>& error) override
    {
        errors.push_back(error);
        events.push_back("error");
    }

    // Filled together with previous, so the same index in both belongs to one call.
    std::vector<std::shared_ptr<CLLocation>> locations;
    std::vector<std::shared_ptr<CLLocation>> previous;
    std::vector<double> headings;
    std::vector<std::shared_ptr<NSError>> errors;
    // One list across all three kinds, because the separate vectors cannot show how fixes,
    // headings and errors were interleaved.
    std::vector<std::string> events;
    // Updated by fixes alone, and still true if none arrived, so a test must also check that
    // locations is not empty.
    bool onMain = true;
};

class CoreLocationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Time stands still from here until a test calls NSClock::advance, which makes script
        // times and timestamps exact.
        NSClock::useVirtualClock(1000000000.0);
        provider = std::make_shared<CLScriptedLocationProvider>();
        CLLocationSetProvider(provider);
        manager = CLLocationManager::init();
        delegate = std::make_shared<Recorder>();
        manager->setDelegate(delegate);
    }
    void TearDown() override
    {
        // Detaches the provider first, then waits up to ten seconds for detached threads while the
        // virtual clock is still in force, and only then goes back to real time.
        CLLocationSetProvider(nullptr);
        EXPECT_TRUE(NSThread::joinDetachedThreads(10.0));
        NSClock::useRealClock();
        if (!script.empty()) std::filesystem::remove(script);
    }
    std::string writeScript(const std::string& text)
    {
        // The process id keeps test processes running side by side from sharing a file. Within one
        // process a second call overwrites the first script.
        script = std::filesystem::temp_directory_path() / ("walk-" + std::to_string(::getpid()) + ".txt");
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned.
        std::ofstream(script) << text;
        return script;
    }

    std::shared_ptr<CLScriptedLocationProvider> provider;
    std::shared_ptr<CLLocationManager> manager;
    std::shared_ptr<Recorder> delegate;
    std::string script;
};

TEST_F(CoreLocationTest, OnlyRunningManagersHearFixesHeadingsAndErrorsInStartOrder)
{
    provider->deliver({39.9087, 116.3975}, 30);
    EXPECT_TRUE(delegate->events.empty()) << "not started yet";

    auto second = CLLocationManager::init();
    auto secondDelegate = std::make_shared<Recorder>();
    second->setDelegate(secondDelegate);
    manager->startUpdatingLocation();
    second->startUpdatingLocation();
    // After the coordinate come accuracy, age in seconds, course, speed and altitude, as the
    // checks below read them back.
    provider->deliver({39.9087, 116.3975}, 30, 2.5, 90, 1.5, 44);
    provider->deliverHeading(271.5);
    EXPECT_TRUE(delegate->headings.empty()) << "heading updates were not started";
    manager->startUpdatingHeading();
    provider->deliverHeading(271.5);
    provider->deliverError(kCLErrorDomain, kCLErrorDenied);

    // The fix sent before the start and the heading sent before startUpdatingHeading are missing:
    // they are dropped, not saved up for later.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"fix", "heading", "error"}));
    ASSERT_EQ(delegate->locations.size(), 1u);
    const auto& fix = *delegate->locations[0];
    EXPECT_EQ(fix.coordinate().latitude, 39.9087);
    EXPECT_EQ(fix.horizontalAccuracy(), 30);
    EXPECT_EQ(fix.course(), 90);
    EXPECT_EQ(fix.speed(), 1.5);
    EXPECT_EQ(fix.altitude(), 44);
    // Exact equality holds because the clock has not moved: the timestamp is now minus the age of
    // 2.5 s.
    EXPECT_EQ(fix.timestamp().timeIntervalSinceNow(), -2.5);
    // The fix delivered before the start does not count as a previous one.
    EXPECT_EQ(delegate->previous[0], nullptr);
    EXPECT_EQ(delegate->errors[0]->domain(), kCLErrorDomain);
    EXPECT_EQ(delegate->errors[0]->code(), kCLErrorDenied);
    EXPECT_EQ(secondDelegate->events, (std::vector<std::string>{"fix", "error"}));

    // Stops this manager alone; the second one still gets the next fix.
    manager->stopUpdatingLocation();
    provider->deliver({39.91, 116.40}, 10);
    EXPECT_EQ(delegate->locations.size(), 1u) << "stopped";
    ASSERT_EQ(secondDelegate->locations.size(), 2u);
    EXPECT_EQ(secondDelegate->previous[1], secondDelegate->locations[0]) << "the previous fix goes along";
}

TEST_F(CoreLocationTest, EventsFromAnotherThreadArriveOnTheMainThread)
{
    manager->startUpdatingLocation();
    std::thread worker([this] { provider->deliver({39.9087, 116.3975}, 30); });
    // Joining first means deliver() has returned by the time of the check, so an empty list shows
    // the event was queued and not merely late.
    worker.join();
    EXPECT_TRUE(delegate->locations.empty()) << "queued for the main thread";
    // The queued event is handed over while the main run loop runs, so the test has to drive it;
    // ten seconds bounds the wait if nothing comes.
    NSRunLoop::mainRunLoop()->runUntil([this] { return !delegate->locations.empty(); }, 10.0);
    ASSERT_EQ(delegate->locations.size(), 1u);
    EXPECT_TRUE(delegate->onMain);
}

TEST_F(CoreLocationTest, AScriptPlaysAWalkOnTheVirtualClock)
{
    // A line has the seconds since the start, the kind and its values. A fix takes latitude,
    // longitude and accuracy, then optionally course, speed, altitude and age, so the age comes
    // last here but straight after the accuracy in deliver().
    ASSERT_TRUE(provider->loadScript(writeScript("# a short walk\n"
                                                 "1 fix 39.9087 116.3975 20 90 1.2\n"
                                                 "2 heading 45\n"
                                                 "3 fix 39.9088 116.3990 3000\n"
                                                 "4 fix 39.9089 116.4000 20 90 1.2 44 5\n"
                                                 "6 error 1\n")));
    manager->startUpdatingLocation();
    manager->startUpdatingHeading();
    // An event due exactly at the new time is played: the fix at 1 s arrives with this step.
    NSClock::advance(1.0);
    ASSERT_EQ(delegate->locations.size(), 1u);
    EXPECT_EQ(delegate->locations[0]->coordinate().longitude, 116.3975);
    NSClock::advance(5.0);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"fix", "heading", "fix", "fix", "error"}));
    EXPECT_EQ(delegate->locations[1]->horizontalAccuracy(), 3000);
    // The clock stands at 6 s. The fix played at 4 s and was 5 s old, so it is stamped -1 s, which
    // is 7 s ago.
    EXPECT_EQ(delegate->locations[2]->timestamp().timeIntervalSinceNow(), -7.0) << "5 s old, 2 s ago";
    EXPECT_EQ(delegate->errors[0]->code(), kCLErrorDenied);
}

TEST_F(CoreLocationTest, AScriptLoadedAgainPlaysFromItsStartAndDropsWhatItsEarlierPlayHadToCome)
{
    const std::string walk = writeScript("1 fix 39.9087 116.3975 20\n"
                                         "3 error 1\n");
    ASSERT_TRUE(provider->loadScript(walk));
    manager->startUpdatingLocation();
    NSClock::advance(2.0);
    manager->stopUpdatingLocation();
    ASSERT_TRUE(provider->loadScript(walk));
    manager->startUpdatingLocation();
    // The second play began at 2 s, so at 4 s its own fix from 3 s has arrived, while its error is
    // not due until 5 s. The first play's error would have come at 3 s.
    NSClock::advance(2.0);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"fix", "fix"}))
        << "the first play's error, due 1 s after the second began, is not the second play's";
    NSClock::advance(1.0);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"fix", "fix", "error"}));
}

TEST_F(CoreLocationTest, TheScriptNamedByTheEnvironmentPlaysForTheDefaultProvider)
{
    setenv("NX_LOCATION_SCRIPT", writeScript("0.5 fix 39.9 116.4 50\n").c_str(), 1);
    // Null brings back the default provider. The variable is set beforehand, so the script is
    // there when that provider comes to look for it.
    CLLocationSetProvider(nullptr);
    // A manager of its own, sharing the fixture's delegate. The fixture's manager is never started
    // here, so the single fix counted below comes from this one.
    auto own = CLLocationManager::init();
    own->setDelegate(delegate);
    own->startUpdatingLocation();
    NSClock::advance(1.0);
    // Unset ahead of the ASSERT, which would leave the test on failure and let the variable reach
    // later tests.
    unsetenv("NX_LOCATION_SCRIPT");
    ASSERT_EQ(delegate->locations.size(), 1u);
    EXPECT_EQ(delegate->locations[0]->horizontalAccuracy(), 50);
    own->stopUpdatingLocation();
}

TEST_F(CoreLocationTest, TheDemoWalkPlaysToItsDenial)
{
    // Without the variable the path is taken from the current directory, so the test then has to
    // run from the source root.
    const char* source = std::getenv("NX_SOURCE_DIR");
    ASSERT_TRUE(provider->loadScript(std::string(source ? source : ".") + "/tools/mapdemo/walk.txt"));
    manager->startUpdatingLocation();
    NSClock::advance(30.0);
    EXPECT_EQ(delegate->locations.size(), 8u);
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0]->code(), kCLErrorDenied);
    EXPECT_EQ(delegate->events.back(), "error");
}

TEST_F(CoreLocationTest, UnreadableScriptsAreRefused)
{
    // In turn an unknown kind, a fix without longitude and accuracy, a time that is not a number
    // and a time below zero.
    for (const char* text : {"1 teleport 1 2\n", "1 fix 39.9\n", "x fix 1 2 3\n", "-1 heading 3\n"}) {
        EXPECT_FALSE(provider->loadScript(writeScript(text))) << text;
    }
    // A missing file is reported by the same false as a malformed one.
    EXPECT_FALSE(provider->loadScript("/nonexistent/walk.txt"));
}

} // namespace

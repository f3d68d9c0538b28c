// A client at rest sleeps until it has work: started as it starts, against
// the service and map doubles, the map engine's socket worker and timer
// thread do not wake while the clock moves on with nothing due for them, and
// wake once for each thing that is due, on the device chooser and on the
// phone's location map. Wake-ups are counted
// from each thread's voluntary context switches, as the kernel reports them
// per thread; every wait that ends in work or in a poll's period is one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NXThreadSleeps.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/testing/TempFolder.h"
#include "platform/uikit/UIApplicationMain.h"
#include "tools/map-double/LocationService.h"
#include "tools/map-double/MapDouble.h"
#include "tools/service-double/DemoAccount.h"
#include "tools/service-double/PhoneRecords.h"
#include "tools/tour/AppRoad.h"
#include "tools/tour/MapRoad.h"

namespace {

namespace fs = std::filesystem;

const char* const kSocketWorker = "VSocketWorker";
const char* const kTimerThread = "VMsgTimer";

// The rest: ten seconds of the clock, in the steps a frame timer or a person
// leaves between events, each followed by a pass of the run loop.
constexpr int kRestSteps = 100;
constexpr NSTimeInterval kRestStep = 0.1;
// The location's one-second timer over those ten seconds.
constexpr unsigned long kLocationTicksAtRest = 10;
// Each pass waits this long (real time) for anything the threads hand the
// main thread, so the rest outlasts a worker's polling period of a second.
constexpr NSTimeInterval kPassWait = 0.02;
// The map doubles keep an idle connection open longer than any run of this
// test lasts: a close of theirs would wake the socket worker, as it must.
constexpr testserver::Millis kDoublesIdleLimit = std::chrono::hours(1);

class AtRestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("NX_APP_HOME", home_.path().UTF8String(), 1);
        NSUserDefaults::resetStandardUserDefaults();
        servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).serve(service_);
        phone_.serve(service_);
        phone_.setPositions(tour::kDemoPhone, servicedouble::PhoneRecords::demoDay(servicedouble::fillDates("{DATE-0}")));
        setenv("NX_SERVICE_HOST", "127.0.0.1", 1);
        setenv("NX_SERVICE_PORT", std::to_string(service_.port()).c_str(), 1);
        NXApplicationLaunch(NSString());
        ASSERT_TRUE(driver_.useKeyWindow()) << "the client shows no window";
        tour::useMapDoubles(maps_, locations_);
        driver_.advanceClock(4);  // the splash
        road_.waitFor([&] { return driver_.visibleAlert() != nullptr; }, "the help offer");
        driver_.pressAlertButton(1);  // next time
    }
    void TearDown() override
    {
        NSThread::joinDetachedThreads(10);
        service_.stop();
        NSUserDefaults::resetStandardUserDefaults();
    }

    // The wake-ups of the engine's threads while the client rests.
    std::map<std::string, unsigned long> wakesAtRest()
    {
        tour::settle(road_, 0.05);
        const auto before = NXThreadSleepsByName();
        for (int step = 0; step < kRestSteps; ++step) {
            driver_.advanceClock(kRestStep);
            driver_.pumpUntil([] { return false; }, kPassWait);
        }
        const auto after = NXThreadSleepsByName();
        std::map<std::string, unsigned long> woke;
        for (const char* name : {kSocketWorker, kTimerThread}) {
            const auto was = before.find(name);
            const auto is = after.find(name);
            if (was == before.end() || is == after.end()) {
                ADD_FAILURE() << "no thread named " << name << " all through the rest";
                continue;
            }
            woke[name] = is->second - was->second;
        }
        return woke;
    }

    TempFolder home_;
    TempFolder pictures_;
    servicedouble::ServiceDouble service_;
    servicedouble::PhoneRecords phone_;
    mapdouble::MapDouble maps_{mapdouble::MapDouble::kRecordLimit, testserver::RelayServer::kProvidedLimit,
                               kDoublesIdleLimit};
    mapdouble::LocationService locations_{kDoublesIdleLimit};
    NXUITestDriver driver_;
    tour::Tour road_{driver_, service_, fs::path(pictures_.path().str()), tour::ListedFindings{}};
};

TEST_F(AtRestTest, TheEngineSleepsOnTheDeviceChooser)
{
    tour::logIn(road_);
    const auto woke = wakesAtRest();
    EXPECT_EQ(woke.at(kSocketWorker), 0u);
    EXPECT_EQ(woke.at(kTimerThread), 0u);
}

// On the map the location's timer is due every second, which the timer
// thread serves, waking once for each tick and for nothing else; the kept
// connections to the map's servers are not polled. The doubles leave them
// open all through the rest, so only a poll would wake the worker.
TEST_F(AtRestTest, OnTheLocationMapOnlyTheLocationsTicksWakeTheEngine)
{
    tour::chooseDevice(road_, tour::logIn(road_), tour::kDemoPhone);
    tour::settle(road_, 0.05);
    tour::openLocationMap(road_, 0.05);
    const auto woke = wakesAtRest();
    EXPECT_EQ(woke.at(kSocketWorker), 0u);
    EXPECT_EQ(woke.at(kTimerThread), kLocationTicksAtRest);
}

}  // namespace

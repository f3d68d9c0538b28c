// The GPS bridge over the CoreLocation stand-in: which fixes it keeps, what
// it announces, the record the engine reads, and the heading relay.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "engine/data/GpsProviders.h"
#include "mapsdk/IphoneGPSMan.h"
#include "mapsdk/VIZEngineHost.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"

namespace {

using mapengine::CGpsDetailInfo;

// Keeps every heading it is given, in order of arrival, so a test can check how often it was
// called as well as with what. It is an NSObject too, as are the plain objects that the
// registration calls accept.
class Compass : public NSObject, public LocationHeadingObserver {
public:
  void onHeadingValueUpdate(float heading) override { headings.push_back(heading); }
  std::vector<float> headings;
};

// Drives the bridge from a scripted provider and logs its two notifications in one list, so that
// tests can check the order of updates and failures relative to each other.
class GpsBridgeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Fix ages are measured against a clock the test controls; on real time a fix meant to be
    // exactly one second old could drift past the freshness limit.
    NSClock::useVirtualClock(1000000000.0);
    provider = std::make_shared<CLScriptedLocationProvider>();
    CLLocationSetProvider(provider);
    for (const NSString& name : {kNotificationLocationUpdate, kNotificationLocationFail}) {
      tokens.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
          name, nullptr, [this](const std::shared_ptr<NSNotification>& n) {
            posted.push_back(n->name() == kNotificationLocationUpdate ? "update" : "fail");
            // Only a notification carrying an error replaces the stored failure, so an update
            // leaves the previous one in place. The cast is unchecked and relies on the value
            // under this key being an NSError.
            auto error = n->userInfo().find("error");
            if (error != n->userInfo().end()) failure = std::static_pointer_cast<NSError>(error->second);
          }));
    }
    gps = IphoneGPSMan::getInstance();
  }
  // Order matters: stopping the bridge can still post an update into the list, so the observers,
  // which capture this fixture, come off afterwards but before the fixture dies. Destroying the
  // instance keeps a held fix or registered observer from reaching the next test.
  void TearDown() override {
    gps->unInitialize();
    IphoneGPSMan::destroyInstance();
    for (const id& token : tokens) NSNotificationCenter::defaultCenter()->removeObserver(token.get());
    CLLocationSetProvider(nullptr);
    EXPECT_TRUE(NSThread::joinDetachedThreads(10.0));
    NSClock::useRealClock();
  }
  // The record the engine makes of the bridge's fix.
  CGpsDetailInfo Fix() { return mapengine::GpsDetailOf(gps->currentFix()); }

  std::shared_ptr<CLScriptedLocationProvider> provider;
  std::shared_ptr<IphoneGPSMan> gps;
  std::vector<id> tokens;
  std::vector<std::string> posted;
  std::shared_ptr<NSError> failure;
};

TEST_F(GpsBridgeTest, WithoutAFixTheRecordSaysSo) {
  ASSERT_TRUE(gps->initialize());
  CGpsDetailInfo info = Fix();
  EXPECT_EQ(info.state, 1);
  EXPECT_EQ(info.valid, 0);
  EXPECT_EQ(info.longitude, 0);
}

TEST_F(GpsBridgeTest, WhichFixesAreKept) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The rows run in order against one bridge, so each depends on the fix left by those before it.
  // A refused row therefore repeats the accuracy of the row above: after 30 is kept, 3000 and NaN
  // both leave 30, although NaN was accepted in the first row, when no fix was held.
  struct Case {
    double accuracy;
    double age;
    bool kept;
    float recorded;  // the record's accuracy afterwards
  } cases[] = {
      {nan, 0, true, 2000},    // the first fix, whatever its accuracy; NaN handed on as the worst
      {-1, 0, false, 2000},    // invalid
      {30, 2, false, 2000},    // stale
      {30, 1, true, 30},       // one second old is still fresh
      {3000, 0, false, 30},    // worse than the limit, with a fix kept
      {nan, 0, false, 30},
      {2000, 0, true, 2000},   // less accurate, still replaces
  };
  ASSERT_TRUE(gps->initialize());
  double latitude = 39.90;
  for (const Case& c : cases) {
    // A new latitude for each row shows that a kept fix is this row's own: the last one must read
    // 39.907, not merely have the expected accuracy.
    latitude += 0.001;
    posted.clear();
    provider->deliver({latitude, 116.3975}, c.accuracy, c.age, 90, 1.5);
    CGpsDetailInfo info = Fix();
    EXPECT_EQ(posted, c.kept ? std::vector<std::string>{"update"} : std::vector<std::string>{}) << c.accuracy;
    EXPECT_EQ(info.state, 3);
    EXPECT_EQ(info.valid, 1);
    EXPECT_EQ(info.horizontalAccuracy, c.recorded) << c.accuracy << " " << c.age;
    if (c.kept) {
      EXPECT_EQ(info.latitude, static_cast<float>(latitude));
    }
  }
  CGpsDetailInfo info = Fix();
  EXPECT_EQ(info.longitude, 116.3975f);
  EXPECT_EQ(info.course, 90.0f);
  EXPECT_EQ(info.speed, 1.5f);
}

TEST_F(GpsBridgeTest, AFirstFixOfPoorAccuracyIsHandedOutAsTheWorst) {
  ASSERT_TRUE(gps->initialize());
  // With no fix held yet, the limit that refuses 3000 in the table above does not apply: 5000 is
  // accepted and recorded as 2000.
  provider->deliver({39.9087, 116.3975}, 5000);
  EXPECT_EQ(Fix().horizontalAccuracy, 2000.0f);
}

TEST_F(GpsBridgeTest, ADenialWithdrawsTheFixThenEveryErrorIsPassedOn) {
  ASSERT_TRUE(gps->initialize());
  provider->deliver({39.9087, 116.3975}, 30);
  posted.clear();
  provider->deliverError(kCLErrorDomain, kCLErrorLocationUnknown);
  EXPECT_EQ(posted, (std::vector<std::string>{"fail"}));
  EXPECT_EQ(Fix().state, 3) << "a passing error keeps the fix";
  posted.clear();
  provider->deliverError(kCLErrorDomain, kCLErrorDenied);
  // Losing the fix is itself announced as an update, ahead of the failure that caused it.
  EXPECT_EQ(posted, (std::vector<std::string>{"update", "fail"}));
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->code(), kCLErrorDenied);
  EXPECT_EQ(Fix().state, 1);
  EXPECT_NE(gps->locationManager(), nullptr) << "the manager stays until the engine stops";
}

TEST_F(GpsBridgeTest, StartingTwiceKeepsTheManagerAndStoppingAnnouncesTheLoss) {
  ASSERT_TRUE(gps->initialize());
  auto manager = gps->locationManager();
  auto compass = std::make_shared<Compass>();
  gps->registerHeadingObserver(compass);
  ASSERT_TRUE(gps->initialize());
  EXPECT_EQ(gps->locationManager(), manager);
  provider->deliver({39.9087, 116.3975}, 30);
  gps->startUpdatingHeading();
  provider->deliverHeading(12.5);
  EXPECT_EQ(compass->headings, std::vector<float>{12.5f}) << "observers survive a second start";

  posted.clear();
  ASSERT_TRUE(gps->unInitialize());
  EXPECT_EQ(posted, (std::vector<std::string>{"update"}));
  EXPECT_EQ(Fix().state, 1);
  EXPECT_EQ(gps->locationManager(), nullptr);
  provider->deliver({39.9, 116.4}, 30);
  EXPECT_EQ(Fix().state, 1) << "no manager is listening";
}

TEST_F(GpsBridgeTest, HeadingsReachRegisteredObserversInOrder) {
  ASSERT_TRUE(gps->initialize());
  EXPECT_TRUE(gps->compassAvailable());
  auto first = std::make_shared<Compass>();
  auto second = std::make_shared<Compass>();
  auto plain = std::make_shared<NSObject>();
  // The result is false even for the two observers that go on to receive headings, so it does not
  // tell whether registration took place. Removal does report: true the first time, false once the
  // observer is gone.
  EXPECT_FALSE(gps->registerHeadingObserver(first));
  EXPECT_FALSE(gps->registerHeadingObserver(second));
  EXPECT_FALSE(gps->registerHeadingObserver(plain));
  EXPECT_FALSE(gps->registerHeadingObserver(nullptr));
  gps->startUpdatingHeading();
  provider->deliverHeading(271.25);
  EXPECT_EQ(first->headings, std::vector<float>{271.25f});
  EXPECT_EQ(second->headings, std::vector<float>{271.25f});
  EXPECT_TRUE(gps->removeHeadingObserver(first));
  EXPECT_FALSE(gps->removeHeadingObserver(first));
  EXPECT_FALSE(gps->removeHeadingObserver(plain)) << "never registered";
  provider->deliverHeading(3);
  EXPECT_EQ(first->headings.size(), 1u);
  EXPECT_EQ(second->headings.size(), 2u);
}

TEST_F(GpsBridgeTest, TheEngineProviderStartsOnTheMainThreadAndReadsOnItsOwn) {
  VIZEngineHost::install();
  // This is the engine's provider under test; the fixture's similarly named member is the scripted
  // source of fixes.
  mapengine::CGPSMan provider_;
  // Start returns 1 once the request is made, before any location manager exists; the manager
  // appears only when the main run loop below gets to run.
  std::thread timer([&] { EXPECT_EQ(provider_.Start(), 1); });
  timer.join();
  EXPECT_EQ(gps->locationManager(), nullptr) << "the start waits for the main thread";
  NSRunLoop::mainRunLoop()->runUntil([this] { return gps->locationManager() != nullptr; }, 10.0);
  ASSERT_NE(gps->locationManager(), nullptr);
  provider->deliver({39.9087, 116.3975}, 30);

  CGpsDetailInfo fix;
  // The main thread is blocked in join here and runs no loop, so a read that waited for the main
  // thread would hang the test.
  std::thread reader([&] { fix = provider_.GetLastFix(); });
  reader.join();
  EXPECT_EQ(fix.state, 3);
  EXPECT_EQ(fix.latitude, 39.9087f);
  EXPECT_EQ(provider_.Poll(0), 0);

  std::thread stopper([&] { EXPECT_EQ(provider_.Stop(), 1); });
  stopper.join();
  // The wait ends at the condition or after ten seconds, so the check after it is what catches a
  // stop that never arrived.
  NSRunLoop::mainRunLoop()->runUntil([this] { return gps->locationManager() == nullptr; }, 10.0);
  EXPECT_EQ(gps->locationManager(), nullptr);
}

TEST_F(GpsBridgeTest, TheSyntheticFixLiesSouthOfTheLast) {
  ASSERT_TRUE(gps->initialize());
  // The provider delivers nothing in this test; the timer call makes the fix itself, first at
  // 39.91 and then 0.01 degrees lower.
  gps->onLocationTimer();
  EXPECT_EQ(Fix().latitude, 39.91f);
  gps->onLocationTimer();
  // Subtracted as doubles and rounded once, because subtracting floats could differ from the
  // recorded value in the last bit.
  EXPECT_EQ(Fix().latitude, static_cast<float>(39.91 - 0.01));
  EXPECT_EQ(Fix().horizontalAccuracy, 150.0f);
}

}  // namespace

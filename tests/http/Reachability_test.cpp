#include "http/Reachability.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <net/route.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/testing/NXSlowNetwork.h"

namespace {

constexpr SCNetworkReachabilityFlags R = kSCNetworkReachabilityFlagsReachable;
constexpr SCNetworkReachabilityFlags W = kSCNetworkReachabilityFlagsIsWWAN;
constexpr SCNetworkReachabilityFlags T = kSCNetworkReachabilityFlagsTransientConnection;
constexpr SCNetworkReachabilityFlags C = kSCNetworkReachabilityFlagsConnectionRequired;
constexpr SCNetworkReachabilityFlags D = kSCNetworkReachabilityFlagsConnectionOnDemand;
constexpr SCNetworkReachabilityFlags Direct = kSCNetworkReachabilityFlagsIsDirect;

class FakeNetwork : public ::testing::Test {
protected:
    void SetUp() override { SCNetworkReachabilitySetProvider(fake); }
    void TearDown() override { SCNetworkReachabilitySetProvider(nullptr); }
    std::shared_ptr<SCFakeReachabilityProvider> fake = std::make_shared<SCFakeReachabilityProvider>();
};

}  // namespace

TEST_F(FakeNetwork, FlagsMapToStatus)
{
    struct Case {
        SCNetworkReachabilityFlags flags;
        NetworkStatus host, localWiFi;
    };
    const Case cases[] = {
        {R | W, ReachableViaWWAN, NotReachable}, {R, ReachableViaWiFi, NotReachable},
        {R | T, ReachableViaWiFi, NotReachable}, {R | C | T, NotReachable, NotReachable},
        {R | C, ReachableViaWiFi, NotReachable}, {R | D, NotReachable, NotReachable},
        {0, NotReachable, NotReachable},         {R | Direct, ReachableViaWiFi, ReachableViaWiFi},
    };
    auto host = Reachability::reachabilityWithHostName("example.test");
    auto wifi = Reachability::reachabilityForLocalWiFi();
    ASSERT_TRUE(host);
    ASSERT_TRUE(wifi);
    for (const auto& c : cases) {
        SCOPED_TRACE(Reachability::flagsText(c.flags).str());
        fake->setFlags(c.flags);
        EXPECT_EQ(host->currentReachabilityStatus(), c.host);
        EXPECT_EQ(wifi->currentReachabilityStatus(), c.localWiFi);
        EXPECT_EQ(host->isReachable(), c.host != NotReachable);
    }
    fake->setFlags(std::nullopt);  // unreadable
    EXPECT_EQ(host->currentReachabilityStatus(), NotReachable);
    EXPECT_FALSE(host->isConnectionRequired());
    EXPECT_EQ(host->reachabilityFlags(), 0u);
}

TEST_F(FakeNetwork, TestsKeysAndDescription)
{
    fake->setFlags(D);
    auto internet = Reachability::reachabilityForInternetConnection();
    EXPECT_FALSE(internet->isConnectionOnDemand());
    fake->setFlags(C | D);
    EXPECT_TRUE(internet->isConnectionOnDemand());
    EXPECT_TRUE(internet->isConnectionRequired());

    sockaddr_in any{};
    any.sin_family = AF_INET;
    auto zero = Reachability::reachabilityWithAddress(any);
    EXPECT_EQ(zero->key(), "0.0.0.0");
    EXPECT_FALSE(internet->isEqual(*zero));
    EXPECT_TRUE(Reachability::reachabilityWithHostName("a.test")->isEqual(*Reachability::reachabilityWithHostName("a.test")));
    EXPECT_EQ(Reachability::makeAddressKey(inet_addr("169.254.0.0")), "169.254.0.0");

    fake->setFlags(R | W);
    EXPECT_EQ(internet->description(), "InternetConnection\n\tReachability Flags: WR -------");
    fake->refuse("nowhere.test");
    EXPECT_FALSE(Reachability::reachabilityWithHostName("nowhere.test"));
}

TEST_F(FakeNetwork, ChangesPostTheNotificationOnTheNotifiersLoop)
{
    fake->setFlags(R);
    auto monitor = Reachability::reachabilityWithHostName("example.test");
    std::vector<NetworkStatus> seen;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        kReachabilityChangedNotification, monitor, [&](const std::shared_ptr<NSNotification>& n) {
            EXPECT_TRUE(NSThread::isMainThread());
            seen.push_back(std::static_pointer_cast<Reachability>(n->object())->currentReachabilityStatus());
        });
    ASSERT_TRUE(monitor->startNotifier());
    // The change comes from another thread, as the real provider's do.
    std::thread([&] { fake->setFlags(0); }).join();
    ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return !seen.empty(); }, 5.0));
    EXPECT_EQ(seen, std::vector<NetworkStatus>{NotReachable});

    monitor->stopNotifier();
    fake->setFlags(R | W);
    bool drained = false;  // anything queued before this block has run by then
    NSRunLoop::mainRunLoop()->performBlock([&] { drained = true; });
    ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return drained; }, 5.0));
    EXPECT_EQ(seen.size(), 1u);
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

TEST_F(FakeNetwork, AMonitorIsToldOnlyWhenItsOwnFlagsChange)
{
    fake->setFlags("watched.test", R);
    auto watched = Reachability::reachabilityWithHostName("watched.test");
    auto other = Reachability::reachabilityWithHostName("other.test");
    std::vector<std::string> told;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        kReachabilityChangedNotification, nullptr, [&](const std::shared_ptr<NSNotification>& n) {
            told.push_back(n->object() == watched ? "watched" : "other");
        });
    ASSERT_TRUE(watched->startNotifier());
    ASSERT_TRUE(other->startNotifier());
    auto drain = [] {
        bool drained = false;  // anything queued before this block has run by then
        NSRunLoop::mainRunLoop()->performBlock([&] { drained = true; });
        ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return drained; }, 5.0));
    };
    struct Step {
        const char* target;  // nullptr: every target without flags of its own
        SCNetworkReachabilityFlags flags;
        std::vector<std::string> told;
    };
    const Step steps[] = {
        {"watched.test", R, {}},               // as it was when started
        {nullptr, R | W, {"other"}},           // the other's flags only
        {"watched.test", 0, {"watched"}},
        {"watched.test", 0, {}},               // again: no change
        {nullptr, R | W, {}},
        {"watched.test", R, {"watched"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.target ? step.target : "(default)") + " " + std::to_string(step.flags));
        told.clear();
        if (step.target) fake->setFlags(step.target, step.flags);
        else fake->setFlags(step.flags);
        drain();
        EXPECT_EQ(told, step.told);
    }
    // Flags that change and change back before the loop runs tell nothing.
    told.clear();
    std::thread([&] {
        fake->setFlags("watched.test", 0);
        fake->setFlags("watched.test", R);
    }).join();
    drain();
    EXPECT_EQ(told, std::vector<std::string>{});
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

// A monitor started while the network's reads wait starts at once: its loop
// neither looks the name up nor waits for it, and it is told changes from
// the flags found after it started, as before.
TEST(SlowNetworkTest, AMonitorStartsAndIsToldWithoutItsLoopReadingTheFlags)
{
    auto slow = std::make_shared<NXSlowNetwork>();
    SCNetworkReachabilitySetProvider(slow);
    auto handle = SCNetworkReachabilityCreateWithName("slow.test");
    std::vector<SCNetworkReachabilityFlags> told;
    ASSERT_TRUE(SCNetworkReachabilitySetCallback(handle, [&](SCNetworkReachabilityFlags f) {
        EXPECT_TRUE(NSThread::isMainThread());
        told.push_back(f);
    }));
    ASSERT_TRUE(SCNetworkReachabilityScheduleWithRunLoop(handle, NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode));
    slow->letGo();
    ASSERT_TRUE(slow->drain());
    for (SCNetworkReachabilityFlags flags : {SCNetworkReachabilityFlags{0}, SCNetworkReachabilityFlags{0}, R, R}) {
        slow->setFlags(flags);
        ASSERT_TRUE(slow->drain());
    }
    EXPECT_EQ(told, (std::vector<SCNetworkReachabilityFlags>{0, R}));
    EXPECT_EQ(slow->readsOnTheLoop, 0);
    handle.reset();
    SCNetworkReachabilitySetProvider(nullptr);
}

// A monitor whose notifier runs answers its status on its loop from what
// the notifier read, never looking the name up there: nothing before the
// first reading has been made, then each change once it has been read.
// Stopped, it reads where it is asked again.
TEST(SlowNetworkTest, AStartedMonitorsStatusIsReadWithoutALookupOnItsLoop)
{
    auto slow = std::make_shared<NXSlowNetwork>();
    SCNetworkReachabilitySetProvider(slow);
    auto monitor = Reachability::reachabilityWithHostName("slow.test");
    ASSERT_TRUE(monitor && monitor->startNotifier());
    EXPECT_EQ(monitor->knownStatus(), std::nullopt);
    EXPECT_EQ(monitor->currentReachabilityStatus(), NotReachable);
    slow->letGo();
    ASSERT_TRUE(slow->drain());
    EXPECT_EQ(monitor->currentReachabilityStatus(), ReachableViaWiFi);
    slow->setFlags(0);
    ASSERT_TRUE(slow->drain());
    EXPECT_EQ(monitor->knownStatus(), NotReachable);
    EXPECT_EQ(slow->readsOnTheLoop, 0);

    monitor->stopNotifier();
    slow->setFlags(R);
    ASSERT_TRUE(slow->drain());
    EXPECT_EQ(monitor->currentReachabilityStatus(), ReachableViaWiFi);
    EXPECT_EQ(slow->readsOnTheLoop, 1);
    monitor.reset();
    SCNetworkReachabilitySetProvider(nullptr);
}

// The loopback of either family, named or given as an address, is reached
// directly and is this machine's own.
TEST(LinuxReachability, LoopbackIsReachableAndLocal)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::pair<const char*, std::shared_ptr<Reachability>> targets[] = {
        {"localhost", Reachability::reachabilityWithHostName("localhost")},
        {"127.0.0.1", Reachability::reachabilityWithHostName("127.0.0.1")},
        {"[::1]", Reachability::reachabilityWithHostName("[::1]")},
        {"address 127.0.0.1", Reachability::reachabilityWithAddress(address)},
    };
    for (const auto& [name, local] : targets) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(local);
        const auto flags = local->reachabilityFlags();
        EXPECT_TRUE(flags & kSCNetworkReachabilityFlagsReachable);
        EXPECT_TRUE(flags & kSCNetworkReachabilityFlagsIsLocalAddress);
        EXPECT_TRUE(flags & kSCNetworkReachabilityFlagsIsDirect);
        EXPECT_EQ(local->currentReachabilityStatus(), ReachableViaWiFi);
    }
}

namespace {

// A route to 10.1.2.0/24 through the loopback, added (SIOCADDRT) or removed
// (SIOCDELRT) with the socket's ioctl; errno's text, or "" when done.
std::string changeRouteThroughLoopback(int socketFd, unsigned long request)
{
    rtentry route{};
    auto inet = [](sockaddr& field, const char* dotted) {
        auto& address = reinterpret_cast<sockaddr_in&>(field);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = inet_addr(dotted);
    };
    inet(route.rt_dst, "10.1.2.0");
    inet(route.rt_genmask, "255.255.255.0");
    inet(route.rt_gateway, "0.0.0.0");
    route.rt_flags = RTF_UP;
    char device[] = "lo";
    route.rt_dev = device;
    return ioctl(socketFd, request, &route) == 0 ? std::string() : std::string(strerror(errno));
}

}  // namespace

// The Linux provider hears the routing table change: in a network namespace
// of a thread's own (nothing of the machine's changes), a route added to an
// address makes its handle reachable and the route's removal unreachable
// again, each told on the handle's loop as it happens.
TEST(LinuxReachability, ARouteAddedAndRemovedIsTold)
{
    std::string skipped;
    std::thread([&] {
        if (unshare(CLONE_NEWNET) != 0) {
            skipped = std::string("no network namespace of its own: ") + strerror(errno);
            return;
        }
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ifreq loopback{};
        std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
        ASSERT_EQ(ioctl(fd, SIOCGIFFLAGS, &loopback), 0) << strerror(errno);
        loopback.ifr_flags |= IFF_UP;
        ASSERT_EQ(ioctl(fd, SIOCSIFFLAGS, &loopback), 0) << strerror(errno);

        // The provider made now watches this namespace.
        SCNetworkReachabilitySetProvider(nullptr);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = inet_addr("10.1.2.3");
        auto handle = SCNetworkReachabilityCreateWithAddress(address);
        ASSERT_TRUE(handle);
        std::vector<SCNetworkReachabilityFlags> told;  // on this thread's loop
        ASSERT_TRUE(SCNetworkReachabilitySetCallback(handle, [&](SCNetworkReachabilityFlags f) { told.push_back(f & R); }));
        auto loop = NSRunLoop::currentRunLoop();
        ASSERT_TRUE(SCNetworkReachabilityScheduleWithRunLoop(handle, loop, NSDefaultRunLoopMode));
        auto lastTold = [&](SCNetworkReachabilityFlags flags) {
            return loop->runUntil([&] { return !told.empty() && told.back() == flags; }, 10.0);
        };
        // The provider's work runs in order on its thread: once a step given
        // now has run, all given before it have.
        auto drained = [&] {
            std::atomic<bool> done{false};
            SCNetworkReachabilityCopyProvider()->perform([&] { done = true; });
            return loop->runUntil([&] { return done.load(); }, 10.0);
        };
        ASSERT_TRUE(drained()) << "the schedule has not found the flags it starts from";
        SCNetworkReachabilityFlags flags = R;
        ASSERT_TRUE(SCNetworkReachabilityGetFlags(handle, flags));
        ASSERT_EQ(flags & R, 0u) << "no route yet";

        ASSERT_EQ(changeRouteThroughLoopback(fd, SIOCADDRT), "");
        EXPECT_TRUE(lastTold(R)) << "the added route was not told";
        ASSERT_EQ(changeRouteThroughLoopback(fd, SIOCDELRT), "");
        EXPECT_TRUE(lastTold(0)) << "the removed route was not told";

        SCNetworkReachabilityUnscheduleFromRunLoop(handle, loop, NSDefaultRunLoopMode);
        handle.reset();
        // The provider's thread lets go of the handle before the provider goes.
        EXPECT_TRUE(drained());
        SCNetworkReachabilitySetProvider(nullptr);
        close(fd);
    }).join();
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

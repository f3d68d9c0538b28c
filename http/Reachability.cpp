/*
 * Turns the system's reachability flags for a target into a simple status and a few yes-or-no
 * tests. The factory methods make a handle, wrap it and set a key; the key identifies the monitor
 * in isEqual and also selects the rule networkStatusForFlags applies. Status queries go through
 * flags() and then that mapping, while the connection tests look at the raw bits. startNotifier
 * registers a callback that only announces a change, so an observer asks the monitor for the new
 * status.
 */
#include "http/Reachability.h"

#include <arpa/inet.h>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"

const NSString kReachabilityChangedNotification = "NetworkReachabilityChangedNotification";

namespace {

const NSString kInternetConnection = "InternetConnection";
const NSString kLocalWiFiConnection = "LocalWiFiConnection";

sockaddr_in ipv4(in_addr_t address)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address;
    return a;
}

}  // namespace

Reachability::~Reachability()
{
    stopNotifier();
    key_ = NSString();
}

std::shared_ptr<Reachability> Reachability::initWithReachabilityRef(SCNetworkReachabilityRef ref)
{
    return ref ? std::make_shared<Reachability>(std::move(ref)) : nullptr;
}

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const NSString& hostName)
{
    auto r = initWithReachabilityRef(SCNetworkReachabilityCreateWithName(hostName));
    if (r) r->key_ = hostName;
    return r;
}

std::shared_ptr<Reachability> Reachability::reachabilityWithAddress(const sockaddr_in& address)
{
    auto r = initWithReachabilityRef(SCNetworkReachabilityCreateWithAddress(address));
    if (r) r->key_ = makeAddressKey(address.sin_addr.s_addr);
    return r;
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection()
{
    auto r = reachabilityWithAddress(ipv4(htonl(INADDR_ANY)));
    if (r) r->key_ = kInternetConnection;
    return r;
}

std::shared_ptr<Reachability> Reachability::reachabilityForLocalWiFi()
{
    auto r = reachabilityWithAddress(ipv4(htonl(0xA9FE0000)));  // 169.254.0.0, the link-local network
    // More than a label: without this key networkStatusForFlags would judge the link-local address
    // by the general rules.
    if (r) r->key_ = kLocalWiFiConnection;
    return r;
}

NSString Reachability::makeAddressKey(in_addr_t address)
{
    const auto* b = reinterpret_cast<const uint8_t*>(&address);
    return NSString::stringWithFormat("%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

NSString Reachability::flagsText(SCNetworkReachabilityFlags f)
{
    // Each flag has a fixed place, so texts can be compared by column: reachable and direct alone
    // give "-R ------d".
    auto bit = [f](SCNetworkReachabilityFlags b, char c) { return (f & b) ? c : '-'; };
    return NSString::stringWithFormat(
        "Reachability Flags: %c%c %c%c%c%c%c%c%c", bit(kSCNetworkReachabilityFlagsIsWWAN, 'W'),
        bit(kSCNetworkReachabilityFlagsReachable, 'R'), bit(kSCNetworkReachabilityFlagsConnectionRequired, 'c'),
        bit(kSCNetworkReachabilityFlagsTransientConnection, 't'), bit(kSCNetworkReachabilityFlagsInterventionRequired, 'i'),
        bit(kSCNetworkReachabilityFlagsConnectionOnTraffic, 'C'), bit(kSCNetworkReachabilityFlagsConnectionOnDemand, 'D'),
        bit(kSCNetworkReachabilityFlagsIsLocalAddress, 'l'), bit(kSCNetworkReachabilityFlagsIsDirect, 'd'));
}

bool Reachability::startNotifier()
{
    // The callback is kept with the handle this object owns, so a strong reference in it could
    // keep the monitor alive for good. shared_from_this() also requires that a shared_ptr already
    // owns the monitor.
    std::weak_ptr<Reachability> weak = std::static_pointer_cast<Reachability>(shared_from_this());
    bool ok = SCNetworkReachabilitySetCallback(reachabilityRef_, [weak](SCNetworkReachabilityFlags) {
        if (auto me = weak.lock()) NSNotificationCenter::defaultCenter()->postNotificationName(kReachabilityChangedNotification, me);
    });
    if (!ok) return false;
    // Changes are delivered through the calling thread's run loop, so that loop must run in the
    // default mode for observers to hear of them.
    auto loop = NSRunLoop::currentRunLoop();
    if (!SCNetworkReachabilityScheduleWithRunLoop(reachabilityRef_, loop, NSDefaultRunLoopMode)) return false;
    notifierLoop_ = loop;
    return true;
}

void Reachability::stopNotifier()
{
    if (!reachabilityRef_) return;
    SCNetworkReachabilityUnscheduleFromRunLoop(reachabilityRef_, NSRunLoop::currentRunLoop(), NSDefaultRunLoopMode);
    notifierLoop_.reset();
}

std::optional<SCNetworkReachabilityFlags> Reachability::flags() const
{
    SCNetworkReachabilityFlags f = 0;
    // nullopt keeps a failed reading apart from a successful one with no flag set.
    if (!SCNetworkReachabilityGetFlags(reachabilityRef_, f)) return std::nullopt;
    return f;
}

std::optional<SCNetworkReachabilityFlags> Reachability::loggedFlags(const char* name, int number) const
{
    auto f = flags();
    // The same reading is logged and returned, so the log shows exactly what the test was decided
    // on.
    if (f) NSLog("%s (%d) \n\t%@", name, number, flagsText(*f));
    return f;
}

NetworkStatus Reachability::networkStatusForFlags(SCNetworkReachabilityFlags flags) const
{
    if (!(flags & kSCNetworkReachabilityFlagsReachable)) return NotReachable;
    // Link-local reachability counts only when the address is directly on the interface; being
    // reachable through a gateway is not local Wi-Fi. This comes before the cellular test, so such
    // a monitor never reports WWAN.
    if (key_ == kLocalWiFiConnection) return (flags & kSCNetworkReachabilityFlagsIsDirect) ? ReachableViaWiFi : NotReachable;
    // Decided before the connection bits are looked at, so a cellular link that still has to be
    // brought up counts as reachable.
    if (flags & kSCNetworkReachabilityFlagsIsWWAN) return ReachableViaWWAN;
    // The remaining bits say what kind of connection it is; local and direct are dropped so that
    // they cannot upset the exact comparisons below.
    SCNetworkReachabilityFlags rest = flags & ~(kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsLocalAddress |
                                                kSCNetworkReachabilityFlagsIsDirect);
    // Matches these two bits and no others: with on-demand set as well, the next line answers
    // Wi-Fi.
    if (rest == (kSCNetworkReachabilityFlagsConnectionRequired | kSCNetworkReachabilityFlagsTransientConnection))
        return NotReachable;
    if (rest & kSCNetworkReachabilityFlagsTransientConnection) return ReachableViaWiFi;
    if (rest == 0) return ReachableViaWiFi;
    // Reachable with connection-required alone gives Wi-Fi, although a connection must still be
    // made; isConnectionRequired tells the two apart. Reachable with on-demand alone gives
    // NotReachable.
    return (rest & kSCNetworkReachabilityFlagsConnectionRequired) ? ReachableViaWiFi : NotReachable;
}

// Flags that cannot be read count as NotReachable here; use knownStatus to tell the two cases
// apart.
NetworkStatus Reachability::currentReachabilityStatus() const { return knownStatus().value_or(NotReachable); }

std::optional<NetworkStatus> Reachability::knownStatus() const
{
    auto f = flags();
    return f ? std::optional<NetworkStatus>(networkStatusForFlags(*f)) : std::nullopt;
}

bool Reachability::isReachable() const { return currentReachabilityStatus() != NotReachable; }

bool Reachability::isReachableViaWWAN() const
{
    // Each test takes its own reading, so two tests in a row may see different states.
    auto f = loggedFlags("-[Reachability isReachableViaWWAN]", 610);
    return f && networkStatusForFlags(*f) == ReachableViaWWAN;
}

bool Reachability::isReachableViaWiFi() const
{
    auto f = loggedFlags("-[Reachability isReachableViaWiFi]", 632);
    return f && networkStatusForFlags(*f) == ReachableViaWiFi;
}

bool Reachability::isConnectionRequired() const
{
    auto f = loggedFlags("-[Reachability isConnectionRequired]", 535);
    return f && (*f & kSCNetworkReachabilityFlagsConnectionRequired);
}

bool Reachability::isConnectionOnDemand() const
{
    auto f = loggedFlags("-[Reachability isConnectionOnDemand]", 569);
    // The on-traffic and on-demand bits count only together with connection-required: on-demand
    // alone gives false.
    return f && (*f & kSCNetworkReachabilityFlagsConnectionRequired) &&
           (*f & (kSCNetworkReachabilityFlagsConnectionOnTraffic | kSCNetworkReachabilityFlagsConnectionOnDemand));
}

bool Reachability::isInterventionRequired() const
{
    auto f = loggedFlags("-[Reachability isInterventionRequired]", 589);
    return f && (*f & kSCNetworkReachabilityFlagsConnectionRequired) && (*f & kSCNetworkReachabilityFlagsInterventionRequired);
}

SCNetworkReachabilityFlags Reachability::reachabilityFlags() const
{
    return loggedFlags("-[Reachability reachabilityFlags]", 653).value_or(0);
}

NSString Reachability::description() const
{
    // Uses flags() directly, so describing a monitor writes no log line; unreadable flags show as
    // all dashes.
    return NSString::stringWithFormat("%@\n\t%@", key_, flagsText(flags().value_or(0)));
}

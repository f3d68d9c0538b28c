#include "platform/systemconfiguration/SCNetworkReachability.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/foundation/NSRunLoop.h"

// ---- Providers --------------------------------------------------------------------

long SCNetworkReachabilityProvider::addListener(Listener listener)
{
    std::lock_guard guard(lock_);
    listeners_.emplace_back(++nextToken_, std::make_shared<Listener>(std::move(listener)));
    return nextToken_;
}

void SCNetworkReachabilityProvider::removeListener(long token)
{
    std::lock_guard guard(lock_);
    std::erase_if(listeners_, [token](const auto& l) { return l.first == token; });
}

void SCNetworkReachabilityProvider::changed()
{
    std::vector<std::shared_ptr<Listener>> now;
    {
        std::lock_guard guard(lock_);
        for (const auto& l : listeners_) now.push_back(l.second);
    }
    for (const auto& l : now) (*l)();
}

namespace {

NSString dotted(in_addr_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{address};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return NSString(text);
}

// Whether the routing table sends IPv4 traffic anywhere beyond loopback.
bool hasDefaultRoute()
{
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);  // the column names
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string iface, destination;
        fields >> iface >> destination;
        if (destination == "00000000" && iface != "lo") return true;
    }
    return false;
}

// Whether the address is one of this machine's own: a loopback one, or the
// local address the kernel chose for the route to it. Both are read as the
// family they say they are, and only then.
bool isOwnAddress(const sockaddr_storage& to, const sockaddr_storage& local)
{
    if (to.ss_family == AF_INET) {
        const in_addr_t address = reinterpret_cast<const sockaddr_in&>(to).sin_addr.s_addr;
        return (ntohl(address) >> 24) == 127 ||
               (local.ss_family == AF_INET && reinterpret_cast<const sockaddr_in&>(local).sin_addr.s_addr == address);
    }
    if (to.ss_family == AF_INET6) {
        const in6_addr& address = reinterpret_cast<const sockaddr_in6&>(to).sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&address) ||
               (local.ss_family == AF_INET6 && IN6_ARE_ADDR_EQUAL(&reinterpret_cast<const sockaddr_in6&>(local).sin6_addr, &address));
    }
    return false;
}

// Whether the kernel has a route to the address (IPv4 or IPv6): connecting a
// UDP socket picks the route without sending anything. An address of this
// machine's own (a loopback one included) is also local and direct. The
// address is copied into storage that holds any family, so that reading it
// as the family it names never reads past what the caller gave.
std::optional<SCNetworkReachabilityFlags> routeFlags(const sockaddr* address, socklen_t length)
{
    sockaddr_storage to{};
    if (length > sizeof to) return std::nullopt;
    std::memcpy(&to, address, length);
    int fd = socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    SCNetworkReachabilityFlags flags = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), length) == 0) {
        flags |= kSCNetworkReachabilityFlagsReachable;
        sockaddr_storage local{};
        socklen_t localLength = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) local.ss_family = AF_UNSPEC;
        if (isOwnAddress(to, local)) flags |= kSCNetworkReachabilityFlagsIsLocalAddress | kSCNetworkReachabilityFlagsIsDirect;
    }
    close(fd);
    return flags;
}

std::optional<SCNetworkReachabilityFlags> routeFlags(in_addr_t address)
{
    if (address == htonl(INADDR_ANY))
        return hasDefaultRoute() ? kSCNetworkReachabilityFlagsReachable : SCNetworkReachabilityFlags{0};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = address;
    return routeFlags(reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Flags from the kernel's routes and the resolver; interface, address and
// route changes arrive through a netlink socket watched by a thread of its own,
// which also reads the flags of scheduled handles: a name's lookup may wait on
// the network for seconds.
class LinuxReachabilityProvider : public SCNetworkReachabilityProvider {
public:
    LinuxReachabilityProvider()
    {
        // Neither end waits: a wake-up that finds the pipe full is one already due.
        if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
        netlink_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (netlink_ >= 0) {
            sockaddr_nl local{};
            local.nl_family = AF_NETLINK;
            local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
            if (bind(netlink_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                close(netlink_);
                netlink_ = -1;
            }
        }
        if (netlink_ >= 0 && wake_[0] >= 0) {
            watcher_ = std::thread([this] { watch(); });
            pthread_setname_np(watcher_.native_handle(), "NXReachability");
        }
    }
    ~LinuxReachabilityProvider() override
    {
        if (watcher_.joinable()) {
            {
                std::lock_guard guard(workLock_);
                stopping_ = true;
            }
            wake();
            watcher_.join();
        }
        for (int fd : {netlink_, wake_[0], wake_[1]})
            if (fd >= 0) close(fd);
    }

    std::optional<SCNetworkReachabilityFlags> flagsForTarget(const SCNetworkReachabilityTarget& target) override
    {
        if (target.address) return routeFlags(*target.address);
        // A name, or an address of either family as a URL writes it ("[::1]").
        std::string host = target.hostName.str();
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), "9", &hints, &found) != 0 || !found) return SCNetworkReachabilityFlags{0};
        // Reachable when any of its addresses is (a name may have an IPv6
        // address this machine has no route for beside an IPv4 one it has).
        std::optional<SCNetworkReachabilityFlags> flags;
        for (const addrinfo* a = found; a && !(flags && (*flags & kSCNetworkReachabilityFlagsReachable)); a = a->ai_next)
            flags = routeFlags(a->ai_addr, a->ai_addrlen);
        freeaddrinfo(found);
        return flags;
    }

    void perform(std::function<void()> work) override
    {
        if (!watcher_.joinable()) {
            work();
            return;
        }
        {
            std::lock_guard guard(workLock_);
            work_.push_back(std::move(work));
        }
        wake();
    }

private:
    void wake()
    {
        char b = 0;
        (void)!write(wake_[1], &b, 1);
    }

    void watch()
    {
        char buffer[8192];
        for (;;) {
            pollfd fds[2] = {{netlink_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) {
                (void)!read(wake_[0], buffer, sizeof buffer);
                std::vector<std::function<void()>> due;
                {
                    std::lock_guard guard(workLock_);
                    if (stopping_) return;
                    due.swap(work_);
                }
                for (const auto& work : due) work();
            }
            if (fds[0].revents && recv(netlink_, buffer, sizeof buffer, 0) > 0) changed();
        }
    }

    int netlink_ = -1;
    int wake_[2] = {-1, -1};
    std::thread watcher_;
    std::mutex workLock_;
    std::vector<std::function<void()>> work_;  // under workLock_
    bool stopping_ = false;                    // under workLock_
};

std::mutex gProviderLock;
std::shared_ptr<SCNetworkReachabilityProvider> gProvider;

}  // namespace

void SCNetworkReachabilitySetProvider(std::shared_ptr<SCNetworkReachabilityProvider> provider)
{
    std::lock_guard guard(gProviderLock);
    gProvider = std::move(provider);
}

std::shared_ptr<SCNetworkReachabilityProvider> SCNetworkReachabilityCopyProvider()
{
    std::lock_guard guard(gProviderLock);
    if (!gProvider) gProvider = std::make_shared<LinuxReachabilityProvider>();
    return gProvider;
}

std::optional<SCNetworkReachabilityFlags> SCFakeReachabilityProvider::flagsForTarget(const SCNetworkReachabilityTarget& target)
{
    std::lock_guard guard(lock_);
    NSString key = target.address ? dotted(*target.address) : target.hostName;
    auto it = perTarget_.find(key);
    return it != perTarget_.end() ? it->second : default_;
}

bool SCFakeReachabilityProvider::canWatch(const SCNetworkReachabilityTarget& target)
{
    std::lock_guard guard(lock_);
    if (!target.address && std::find(refused_.begin(), refused_.end(), target.hostName) != refused_.end()) return false;
    return !target.hostName.isNil() || target.address;
}

void SCFakeReachabilityProvider::setFlags(std::optional<SCNetworkReachabilityFlags> flags)
{
    {
        std::lock_guard guard(lock_);
        default_ = flags;
    }
    changed();
}

void SCFakeReachabilityProvider::setFlags(const NSString& target, std::optional<SCNetworkReachabilityFlags> flags)
{
    {
        std::lock_guard guard(lock_);
        perTarget_[target] = flags;
    }
    changed();
}

void SCFakeReachabilityProvider::refuse(const NSString& hostName)
{
    std::lock_guard guard(lock_);
    refused_.push_back(hostName);
}

// ---- Handles ----------------------------------------------------------------------

class SCNetworkReachability : public std::enable_shared_from_this<SCNetworkReachability> {
public:
    SCNetworkReachability(SCNetworkReachabilityTarget target, std::shared_ptr<SCNetworkReachabilityProvider> provider)
        : target_(std::move(target)), provider_(std::move(provider)) {}
    ~SCNetworkReachability()
    {
        if (token_) provider_->removeListener(token_);
    }

    void listen()
    {
        if (token_) return;
        std::weak_ptr<SCNetworkReachability> weak = weak_from_this();
        token_ = provider_->addListener([weak] {
            if (auto me = weak.lock()) me->report();
        });
    }

    // Reads the flags where the provider performs its work; a schedule not
    // yet told anything takes them as the ones it found when scheduled.
    void readSoon()
    {
        std::weak_ptr<SCNetworkReachability> weak = weak_from_this();
        provider_->perform([weak] {
            if (auto me = weak.lock()) me->read();
        });
    }

    void read()
    {
        const SCNetworkReachabilityFlags flags = currentFlags();
        std::lock_guard guard(lock_);
        found_ = flags;
        for (Schedule& s : schedules_)
            if (!s.told) s.told = flags;
    }

    // Hands the change to every loop the handle is scheduled on. A provider
    // event may concern another target, or come back to where it was before
    // the loop ran: each schedule tells only the latest flags read, and only
    // when they differ from the ones it last told (or found when scheduled).
    void report()
    {
        read();
        std::vector<std::pair<std::shared_ptr<NSRunLoop>, NSString>> loops;
        {
            std::lock_guard guard(lock_);
            for (const Schedule& s : schedules_) loops.emplace_back(s.loop, s.mode);
        }
        std::weak_ptr<SCNetworkReachability> weak = weak_from_this();
        for (const auto& schedule : loops) {
            // Named copies rather than a structured binding: lambdas may capture
            // the names of a binding only from clang 16 on.
            schedule.first->performBlock(
                [weak, loop = schedule.first, mode = schedule.second] {
                    auto me = weak.lock();
                    if (!me) return;
                    SCNetworkReachabilityFlags flags;
                    SCNetworkReachabilityCallBack cb;
                    {
                        std::lock_guard guard(me->lock_);
                        Schedule* still = me->findSchedule(loop, mode);
                        if (!still || !still->told || !me->found_ || *still->told == *me->found_) return;
                        flags = *me->found_;
                        still->told = flags;
                        cb = me->callback_;
                    }
                    if (cb) cb(flags);
                },
                {schedule.second});
        }
    }

    SCNetworkReachabilityFlags currentFlags() const { return provider_->flagsForTarget(target_).value_or(0); }

    struct Schedule {
        std::shared_ptr<NSRunLoop> loop;
        NSString mode;
        // The flags this schedule last told, or found when scheduled; none
        // until the first read after it.
        std::optional<SCNetworkReachabilityFlags> told;
    };
    // Under lock_.
    Schedule* findSchedule(const std::shared_ptr<NSRunLoop>& loop, const NSString& mode)
    {
        auto it = std::find_if(schedules_.begin(), schedules_.end(),
                               [&](const Schedule& s) { return s.loop == loop && s.mode == mode; });
        return it == schedules_.end() ? nullptr : &*it;
    }

    SCNetworkReachabilityTarget target_;
    std::shared_ptr<SCNetworkReachabilityProvider> provider_;
    std::mutex lock_;
    SCNetworkReachabilityCallBack callback_;
    std::vector<Schedule> schedules_;
    std::optional<SCNetworkReachabilityFlags> found_;  // the latest flags read for a schedule
    long token_ = 0;
};

namespace {

SCNetworkReachabilityRef makeHandle(SCNetworkReachabilityTarget target)
{
    auto provider = SCNetworkReachabilityCopyProvider();
    if (!provider->canWatch(target)) return nullptr;
    return std::make_shared<SCNetworkReachability>(std::move(target), std::move(provider));
}

}  // namespace

SCNetworkReachabilityRef SCNetworkReachabilityCreateWithName(const NSString& hostName)
{
    if (hostName.isNil() || hostName.str().empty()) return nullptr;
    return makeHandle({hostName, std::nullopt});
}

SCNetworkReachabilityRef SCNetworkReachabilityCreateWithAddress(const sockaddr_in& address)
{
    if (address.sin_family != AF_INET) return nullptr;
    return makeHandle({NSString(), address.sin_addr.s_addr});
}

bool SCNetworkReachabilityGetFlags(const SCNetworkReachabilityRef& target, SCNetworkReachabilityFlags& flags)
{
    if (!target) return false;
    {
        // A scheduled handle answers from its reads, made where the provider
        // performs its work: its run loop's thread never waits for a lookup.
        std::lock_guard guard(target->lock_);
        if (!target->schedules_.empty()) {
            if (!target->found_) return false;
            flags = *target->found_;
            return true;
        }
    }
    auto read = target->provider_->flagsForTarget(target->target_);
    if (!read) return false;
    flags = *read;
    return true;
}

bool SCNetworkReachabilitySetCallback(const SCNetworkReachabilityRef& target, SCNetworkReachabilityCallBack callback)
{
    if (!target) return false;
    std::lock_guard guard(target->lock_);
    target->callback_ = std::move(callback);
    return true;
}

bool SCNetworkReachabilityScheduleWithRunLoop(const SCNetworkReachabilityRef& target,
                                              const std::shared_ptr<NSRunLoop>& runLoop, const NSString& mode)
{
    if (!target || !runLoop) return false;
    {
        std::lock_guard guard(target->lock_);
        target->schedules_.push_back({runLoop, mode, std::nullopt});
    }
    target->listen();
    target->readSoon();
    return true;
}

bool SCNetworkReachabilityUnscheduleFromRunLoop(const SCNetworkReachabilityRef& target,
                                                const std::shared_ptr<NSRunLoop>& runLoop, const NSString& mode)
{
    if (!target) return false;
    std::lock_guard guard(target->lock_);
    auto* schedule = target->findSchedule(runLoop, mode);
    if (!schedule) return false;
    target->schedules_.erase(target->schedules_.begin() + (schedule - target->schedules_.data()));
    return true;
}

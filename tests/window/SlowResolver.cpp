#include "tests/window/SlowResolver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <vector>

namespace windowtest {

namespace {

constexpr const char* kResolverFile = "/etc/resolv.conf";
// The longest a question may wait for the C library's resolver.
constexpr int kResolverWait = 30;

std::string failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The answer to a question of `length` bytes (header and one question), or
// none for what is no question.
std::vector<uint8_t> answerTo(const uint8_t* question, size_t length)
{
    if (length < 12 || (question[2] & 0x80) || question[4] != 0 || question[5] != 1) return {};
    // The name's labels, then its type and class.
    size_t at = 12;
    while (at < length && question[at] != 0) at += question[at] + 1;
    if (at + 5 > length) return {};
    const size_t end = at + 5;
    const bool ipv4 = question[at + 1] == 0 && question[at + 2] == 1;
    std::vector<uint8_t> answer(question, question + end);
    answer[2] = 0x84 | (question[2] & 0x01);  // a response, authoritative, recursion as asked
    answer[3] = 0x80;                          // recursion available, no error
    std::fill(answer.begin() + 6, answer.begin() + 12, 0);
    if (ipv4) {
        answer[7] = 1;
        // The name by its place in the question, IN A, a minute, 127.0.0.1.
        const uint8_t record[] = {0xC0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1};
        answer.insert(answer.end(), std::begin(record), std::end(record));
    }
    return answer;
}

}  // namespace

SlowResolver::SlowResolver(double delay) : delay_(delay)
{
    if (!enter()) {
        if (server_ >= 0) close(server_);
        server_ = -1;
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

SlowResolver::~SlowResolver()
{
    if (thread_.joinable()) {
        (void)!write(stop_[1], "x", 1);
        thread_.join();
    }
    for (int fd : {server_, stop_[0], stop_[1]})
        if (fd >= 0) close(fd);
    if (mounted_) umount2(kResolverFile, MNT_DETACH);
    if (network_ >= 0) {
        setns(network_, CLONE_NEWNET);
        close(network_);
    }
}

bool SlowResolver::enter()
{
    const auto fail = [this](const char* what) {
        why_ = failed(what);
        return false;
    };
    network_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (network_ < 0 || unshare(CLONE_NEWNET) != 0) return fail("no network of the test's own");
    const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = control >= 0 && ioctl(control, SIOCGIFFLAGS, &loopback) == 0 &&
                    (loopback.ifr_flags |= IFF_UP, ioctl(control, SIOCSIFFLAGS, &loopback) == 0);
    if (control >= 0) close(control);
    if (!up) return fail("its loopback is not up");

    server_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (server_ < 0 || bind(server_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail("no name server's port");
    if (pipe2(stop_, O_CLOEXEC) != 0) return fail("no pipe");

    const std::string file = (folder_ / "resolv.conf").str();
    std::ofstream(file) << "nameserver 127.0.0.1\noptions timeout:" << kResolverWait << " attempts:1\n";
    mounted_ = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount(file.c_str(), kResolverFile, nullptr, MS_BIND, nullptr) == 0;
    if (!mounted_) return fail("the resolver's file is not the test's own");
    return true;
}

void SlowResolver::serve()
{
    using Clock = std::chrono::steady_clock;
    struct Due {
        Clock::time_point at;
        std::vector<uint8_t> answer;
        sockaddr_in to;
    };
    std::deque<Due> due;  // in the order they came, so by time
    for (;;) {
        int wait = -1;
        if (!due.empty())
            wait = static_cast<int>(std::max<Clock::rep>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(due.front().at - Clock::now()).count() + 1));
        pollfd fds[2] = {{server_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 2, wait) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            uint8_t question[512];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(server_, question, sizeof question, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n > 0) {
                ++asked_;
                std::vector<uint8_t> answer = answerTo(question, static_cast<size_t>(n));
                const auto late = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay_));
                if (!answer.empty()) due.push_back({Clock::now() + late, std::move(answer), from});
            }
        }
        while (!due.empty() && due.front().at <= Clock::now()) {
            const Due& d = due.front();
            sendto(server_, d.answer.data(), d.answer.size(), 0, reinterpret_cast<const sockaddr*>(&d.to), sizeof d.to);
            due.pop_front();
        }
    }
}

}  // namespace windowtest

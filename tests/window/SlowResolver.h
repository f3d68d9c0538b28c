#pragma once
// A name server that answers late, asked by everything the test program
// starts after it: the program moves into a network namespace of its own
// (only its loopback, up) and a mount namespace of its own, where
// /etc/resolv.conf names the server on 127.0.0.1 and lets each question wait
// for it longer than the server takes. The server answers every name's IPv4
// question with 127.0.0.1, and any other question with no address, `delay`
// seconds after it came. Made before Xvfb, the service double and the
// client, which then all live in that network. Root only; where the
// namespaces cannot be made, it does not run and says why.

#include <atomic>
#include <string>
#include <thread>

#include "platform/testing/TempFolder.h"

namespace windowtest {

class SlowResolver {
public:
    explicit SlowResolver(double delay);
    ~SlowResolver();
    SlowResolver(const SlowResolver&) = delete;
    SlowResolver& operator=(const SlowResolver&) = delete;

    bool running() const { return server_ >= 0; }
    const std::string& why() const { return why_; }
    // How many questions it has been asked so far.
    int asked() const { return asked_; }

private:
    bool enter();
    void serve();

    double delay_;
    TempFolder folder_;
    std::string why_;
    int network_ = -1;  // the network the program was in
    bool mounted_ = false;
    int server_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<int> asked_ = 0;
    std::thread thread_;
};

}  // namespace windowtest

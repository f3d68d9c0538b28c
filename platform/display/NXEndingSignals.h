#pragma once
// SIGTERM, SIGINT (Ctrl+C in the terminal) and SIGHUP (the terminal gone)
// end the client as closing its window does, on the main thread, whatever
// is on screen or on its way. A handler may do next to nothing, so it only
// writes the signal to a pipe; a thread of ours hands it to the main run
// loop. A second signal while the first is handled ends the client at once.
// The signals are heard from the start; the thread that hands them on starts
// once the window is open (handOn), and hands on what came before too.

#include <atomic>
#include <csignal>
#include <thread>

class NXEndingSignals {
public:
    NXEndingSignals();
    ~NXEndingSignals();
    NXEndingSignals(const NXEndingSignals&) = delete;
    NXEndingSignals& operator=(const NXEndingSignals&) = delete;

    void handOn();

private:
    static constexpr int kCount = 3;
    static constexpr int kSignals[kCount] = {SIGTERM, SIGINT, SIGHUP};

    static void heard(int signal);
    void listen() const;

    static inline std::atomic<int> writeEnd_{-1};
    int fds_[2] = {-1, -1};
    struct sigaction before_[kCount]{};
    std::thread listener_;
};

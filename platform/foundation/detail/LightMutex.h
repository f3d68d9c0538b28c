#pragma once
// A mutex for short holds that another thread nearly never wants at the same
// time (a run loop's lists, an input's loops, a timer's date): a free one is
// taken with one compare-and-swap and given back with one exchange, where
// std::mutex goes through the threads library both ways, some sixty
// instructions a hold, and a request takes a dozen. A waiter sleeps on the
// word (2: taken with a thread waiting), and the release then wakes one. Not
// recursive; held through std::lock_guard as std::mutex is.

#include <atomic>

namespace nxlock {

class LightMutex {
public:
    void lock()
    {
        int state = 0;
        if (state_.compare_exchange_strong(state, 1, std::memory_order_acquire)) return;
        if (state != 2) state = state_.exchange(2, std::memory_order_acquire);
        while (state != 0) {
            state_.wait(2, std::memory_order_relaxed);
            state = state_.exchange(2, std::memory_order_acquire);
        }
    }
    void unlock()
    {
        if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
    }

private:
    std::atomic<int> state_{0};  // 0 free, 1 taken, 2 taken with a thread waiting
};

}  // namespace nxlock

#pragma once
// The worker, the hop to the main thread and the timer the exchange runs a
// screen's steps on. The platform refuses these calls where screens are
// compiled (platform/foundation/NXNotInScreens.h), and the exchange's
// templates are compiled there too: they reach the platform through these,
// compiled in the exchange's own library, which only they may call.

#include <functional>
#include <memory>

#include "platform/foundation/NSTimer.h"

template <class Screen>
class Later;
template <class Screen, class... Steps>
class Exchange;

class ExchangeThreads {
    template <class>
    friend class Later;
    template <class, class...>
    friend class Exchange;

    // A detached worker.
    static void detach(std::function<void()> work);
    // The main loop's next pass, without waiting.
    static void onMainThread(std::function<void()> step);
    // A timer on the current run loop, in the default mode.
    static std::shared_ptr<NSTimer> schedule(NSTimeInterval seconds, bool repeats, NSTimer::Block tick);
};

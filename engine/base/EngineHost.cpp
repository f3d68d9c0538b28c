#include "engine/base/EngineHost.h"

#include <atomic>
#include <chrono>

namespace mapengine {

namespace {

// Read from the socket and timer threads when they queue messages.
std::atomic<EngineHost*> g_host{nullptr};

}  // namespace

EngineHost* GetEngineHost() { return g_host.load(std::memory_order_acquire); }

void SetEngineHost(EngineHost* host) { g_host.store(host, std::memory_order_release); }

EngineTicks EngineClockTicks() {
  EngineHost* host = GetEngineHost();
  return host ? host->MonotonicTicks() : RealClockTicks();
}

EngineTicks RealClockTicks() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace mapengine

#include "tests/engine/support/EngineTestHost.h"

namespace mapengine::test {

EngineTestHost& EngineTestHost::Shared() {
  // Never destroyed: engine threads of a failed test may still queue messages
  // while the statics go at exit.
  static auto* host = new EngineTestHost;
  return *host;
}

void EngineTestHost::WakeMainThread() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_wakes;
  }
  m_signalled.notify_all();
}

void EngineTestHost::MapImageChanged() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_imageChanges;
  }
  m_signalled.notify_all();
}

uint64_t EngineTestHost::Wakes() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_wakes;
}

uint64_t EngineTestHost::ImageChanges() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_imageChanges;
}

uint64_t EngineTestHost::Signals() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_wakes + m_imageChanges;
}

bool EngineTestHost::WaitForSignalAfter(uint64_t seen, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_signalled.wait_until(lock, deadline, [&] { return m_wakes + m_imageChanges > seen; });
}

bool PumpEngineUntil(const std::function<bool()>& done, const std::function<bool()>& dispatch,
                     std::chrono::milliseconds bound) {
  EngineTestHost& host = EngineTestHost::Shared();
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    // Taken before the round: what is queued after it has woken the host
    // since, so the wait below cannot miss it.
    const uint64_t seen = host.Signals();
    if (!dispatch() && !host.WaitForSignalAfter(seen, deadline)) {
      return done();
    }
  }
  return true;
}

}  // namespace mapengine::test

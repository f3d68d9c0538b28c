// The engine tests' host: the engine reaches it as it reaches the SDK's, but
// a wake or a redrawn image signals a condition a test can wait on, so a
// test waits for the engine to post something instead of polling. Settings,
// the main thread, the clock (NSClock, virtual in the tests that switch to
// it) and positioning are the SDK's host's. Installed once in every
// engine test program by the library's test environment
// (EngineTestHostEnvironment.cpp, linked whole).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "mapsdk/VIZEngineHost.h"

namespace mapengine::test {

class EngineTestHost final : public VIZEngineHost {
public:
  // The one host of the program.
  static EngineTestHost& Shared();

  void WakeMainThread() override;
  void MapImageChanged() override;

  // How many wakes and image changes arrived so far.
  uint64_t Wakes() const;
  uint64_t ImageChanges() const;
  // Waits until a wake or image change arrives after the `seen`-th signal
  // (counting both), or the deadline passes; whether one came.
  bool WaitForSignalAfter(uint64_t seen, std::chrono::steady_clock::time_point deadline);
  // Wakes and image changes together, as WaitForSignalAfter counts them.
  uint64_t Signals() const;

private:
  mutable std::mutex m_lock;
  std::condition_variable m_signalled;
  uint64_t m_wakes = 0;
  uint64_t m_imageChanges = 0;
};

// Runs the engine's loop on the calling (main) thread: `dispatch` hands on
// what the engine queued and returns whether it found anything; between
// rounds that found nothing the pump waits for the host's next wake. Ends
// when `done` holds (true) or `bound` of real time has passed (done()).
bool PumpEngineUntil(const std::function<bool()>& done, const std::function<bool()>& dispatch,
                     std::chrono::milliseconds bound = std::chrono::seconds(30));

}  // namespace mapengine::test

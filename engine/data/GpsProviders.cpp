/*
 * Passes start and stop requests to the engine's host and turns the host's current fix into the
 * engine's record, narrowing its doubles to floats; Start and Stop answer 1 even when there is no
 * host.
 */
#include "engine/data/GpsProviders.h"

#include <cmath>

namespace mapengine {

CGpsDetailInfo GpsDetailOf(const tagHostFix& fix) {
  CGpsDetailInfo info;
  if (!fix.valid) {
    info.state = 1;
    return info;
  }
  info.state = 3;
  info.longitude = static_cast<float>(fix.longitude);
  info.latitude = static_cast<float>(fix.latitude);
  info.course = static_cast<float>(fix.course);
  info.speed = static_cast<float>(fix.speed);
  info.valid = 1;
  const double accuracy = fix.horizontalAccuracy;
  // NaN needs its own test: it compares false with the limit and would otherwise be copied
  // through.
  info.horizontalAccuracy =
      std::isnan(accuracy) || accuracy > kWorstFixAccuracy ? kWorstFixAccuracy : static_cast<float>(accuracy);
  return info;
}

int CGPSMan::Start() {
  if (EngineHost* host = GetEngineHost()) {
    host->StartPositioning();
  }
  return 1;
}

int CGPSMan::Stop() {
  if (EngineHost* host = GetEngineHost()) {
    host->StopPositioning();
  }
  return 1;
}

CGpsDetailInfo CGPSMan::GetLastFix() {
  // A record of its own per call: the timer thread and the main thread both ask.
  EngineHost* host = GetEngineHost();
  return GpsDetailOf(host ? host->CurrentFix() : tagHostFix{});
}

}  // namespace mapengine

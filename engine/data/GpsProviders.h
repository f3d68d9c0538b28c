// The positioning providers of the engine's location object: the GPS
// provider, which reaches the device's positioning through the engine's host
// (the SDK's bridge, IphoneGPSMan, stands behind it), and the cell and Wi-Fi
// providers, which deliver nothing on this platform.
#pragma once

#include <mutex>
#include <vector>

#include "engine/base/EngineHost.h"
#include "engine/base/VString.h"

namespace mapengine {

// The engine's time stamp; only ever cleared here.
struct tagCVTime {
  unsigned int value = 0;
  unsigned int words[2] = {};
};

// The fix record handed from the bridge to the engine.
struct CGpsDetailInfo {
  int state = 0;                 // 1 no fix, 3 fix available
  float longitude = 0;           // degrees
  float latitude = 0;
  float course = 0;              // degrees, negative when invalid
  float speed = 0;               // metres per second, negative when invalid
  float height = 0;              // not filled
  float horizontalAccuracy = 0;  // metres, at most 2000
  unsigned short count = 0;      // not filled
  unsigned short reserved = 0;
  tagCVTime time;
  int valid = 0;                 // 1 when a fix is given
};

// The serving cell; a cid of 0 means no cell.
struct tagCellInfo {
  int reserved[2] = {};
  int mcc = 0;
  int mnc = 0;
  int lac = 0;
  int cid = 0;
};

// A Wi-Fi scan.
struct tagWifiScan {
  int count = 0;
};

// A fix above this accuracy (metres) is handed on as this.
inline constexpr float kWorstFixAccuracy = 2000;

// The record of a host's fix: state 3 with the fix, else 1. An accuracy that
// is not a number (the first fix is taken whatever its accuracy) counts as
// the worst, so that it never reaches an integer as NaN.
CGpsDetailInfo GpsDetailOf(const tagHostFix& fix);

// Positioning through the engine's host; without a host there is no fix.
class CGPSMan {
public:
  virtual ~CGPSMan() = default;
  // Starts or stops positioning on the main thread, without waiting. 1.
  int Start();
  int Stop();
  int Poll(int) { return 0; }
  // The current fix, read on the calling thread.
  CGpsDetailInfo GetLastFix();
};

// No radio reports a cell on this platform; a test may stand in for one.
class CCellMan {
public:
  virtual ~CCellMan() = default;
  int Start() { return 1; }
  int Stop() { return 1; }
  tagCellInfo GetCellInfo() {
    std::lock_guard guard(m_lock);
    return m_cell;
  }
  void SetCellInfo(const tagCellInfo& cell) {
    std::lock_guard guard(m_lock);
    m_cell = cell;
  }

private:
  std::mutex m_lock;
  tagCellInfo m_cell;
};

class CWifiMan {
public:
  virtual ~CWifiMan() = default;
  int Start() { return 0; }
  int Stop() { return 0; }
  tagWifiScan GetScanResult() { return tagWifiScan{}; }
  void SetScanResult(const tagWifiScan&) {}
  void GetQueryText(CVString&) {}
};

}  // namespace mapengine

/*
 * Works out device codes and memory and disk figures from the configured device settings, the
 * machine name of uname, /proc/meminfo, sysconf and the engine's file layer. The free functions
 * hold the name tables and the text parsing and take their input as arguments; the DeviceInfo
 * methods feed them the live values. Nothing is kept between calls, so they may come in any order.
 * A source that cannot be read ends in a fixed value, not in an error.
 */
#include "engine/base/DeviceInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/base/EngineEnv.h"
#include "engine/base/VFile.h"

namespace {

struct NameCode {
  const char* name;
  int code;
};

// Compares whole names with case, which is why both spellings of the iPod touch are listed in
// DeviceCodeOf. The result for a name not found doubles as the signal there to go on to the second
// table.
int CodeOf(std::string_view name, std::initializer_list<NameCode> table) {
  for (const NameCode& entry : table) {
    if (name == entry.name) {
      return entry.code;
    }
  }
  return kDeviceUnknown;
}

std::string MachineName() {
  struct utsname info;
  return uname(&info) == 0 ? std::string(info.machine) : std::string();
}

// Larger than any real megabyte figure, so a caller that tests for too little memory sees plenty
// when the amount is unknown.
constexpr double kMemoryUnknown = 2147483647;

}  // namespace

// The model decides first. The default model "iPhone" is not in the first table, so the machine
// name then decides: "iPhone" with "iPhone2,1" gives 8, and with "x86_64" gives 0.
int DeviceCodeOf(std::string_view model, std::string_view machine) {
  int code = CodeOf(model, {{"iPhone Simulator", kDeviceSimulator},
                            {"iPad", kDeviceIPad},
                            {"iPod Touch", kDeviceIPodTouch},
                            {"iPod touch", kDeviceIPodTouch},
                            {"iPod", kDeviceIPodTouch}});
  if (code != kDeviceUnknown) {
    return code;
  }
  return CodeOf(machine, {{"iPhone1,1", kDeviceIPhone},
                          {"iPhone1,2", kDeviceIPhone3G},
                          {"iPhone2,1", kDeviceIPhone3GS},
                          {"iPhone3,1", kDeviceIPhone4}});
}

int ModelCodeOf(std::string_view platform) {
  return CodeOf(platform, {{"i386", kDeviceSimulator},
                           {"iPod1,1", kDeviceIPodTouch},
                           {"iPod2,1", kDeviceIPod2},
                           {"iPod3,1", kDeviceIPod3},
                           {"iPod4,1", kDeviceIPod4},
                           {"iPhone1,1", kDeviceIPhone},
                           {"iPhone1,2", kDeviceIPhone3G},
                           {"iPhone2,1", kDeviceIPhone3GS},
                           {"iPhone3,1", kDeviceIPhone4},
                           {"iPad1,1", kDeviceIPad}});
}

bool IsOS4Platform(std::string_view platform) {
  return platform.find("iPod4,") != std::string_view::npos || platform.find("iPhone4,") != std::string_view::npos;
}

std::string DeviceInfo::platform() { return MachineName(); }

int DeviceInfo::detectDevice() { return DeviceCodeOf(mapengine::ReadDeviceSettings().model, MachineName()); }

int DeviceInfo::detectModel() { return ModelCodeOf(platform()); }

bool DeviceInfo::isIPodTouch() {
  int code = detectDevice();
  return code == kDeviceIPodTouch || code == kDeviceIPad;
}

bool DeviceInfo::isEmulator() { return detectModel() == kDeviceSimulator; }

bool DeviceInfo::isOS4() { return IsOS4Platform(platform()); }

std::string DeviceInfo::returnDeviceName(bool flag) {
  switch (detectDevice()) {
    case kDeviceSimulator:
      return flag ? "iPhone 4G" : "iPhone Simulator";
    case kDeviceIPodTouch:
      return "iPod Touch";
    case kDeviceIPhone:
      return "iPhone";
    case kDeviceIPhone3G:
      return "iPhone 3G";
    default:
      return "Unknown";
  }
}

bool DeviceInfo::isRetinaScreen() { return mapengine::IsRetinaScreen(mapengine::ReadDeviceSettings()); }

// "MemAvailable:  2048000 kB" gives 2048000 / 1024 = 2000. There is no result when the line is
// absent, its number is missing or too large, or the unit is not kB.
std::optional<double> MeminfoAvailableMegabytes(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  size_t at = 0;
  while ((at = meminfo.find(kKey, at)) != std::string_view::npos) {
    // The key counts only at the start of a line; a longer name that merely ends in it is passed
    // over.
    if (at == 0 || meminfo[at - 1] == '\n') {
      break;
    }
    // Without this step find would return the same rejected place for ever.
    at += kKey.size();
  }
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view rest = meminfo.substr(at + kKey.size());
  size_t digits = rest.find_first_not_of(' ');
  if (digits == std::string_view::npos) {
    return std::nullopt;
  }
  // from_chars does not skip leading blanks itself, so they must go first.
  rest.remove_prefix(digits);
  unsigned long long kib = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
  if (error != std::errc() || std::string_view(end, rest.data() + rest.size()).substr(0, 3) != " kB") {
    return std::nullopt;
  }
  return static_cast<double>(kib) / 1024;
}

// A file that does not open reads as empty text, which the parser refuses, so the page count is
// used.
double availableMemory() {
  std::ifstream in("/proc/meminfo");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (std::optional<double> megabytes = MeminfoAvailableMegabytes(text)) {
    return *megabytes;
  }
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure. Zero free pages is a valid answer, a page size of zero is not.
  if (pages < 0 || pageSize <= 0) {
    return kMemoryUnknown;
  }
  // Both factors become double before the product, which could overflow a 32-bit long.
  return static_cast<double>(pages) * static_cast<double>(pageSize) / 1024 / 1024;
}

long long myAvailableDiskSpace() {
  mapengine::tagDiskSpace space{0, 0};
  return mapengine::GetDiskSpace(&space) ? static_cast<long long>(space.free) : -1;
}

double totalDiskSpace() {
  mapengine::tagDiskSpace space{0, 0};
  return mapengine::GetDiskSpace(&space) ? space.total : -1;
}

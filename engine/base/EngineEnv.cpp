/*
 * Gathers the device settings, the document folder and the screen metrics into the engine's
 * environment record. Settings come from the installed host, with fixed defaults where the host or
 * a value is absent. The constructor settles the folders and Init fills in the rest. The start-up
 * screen is one record for the whole process and is read only in Init, so it must be set before
 * that call to have an effect.
 */
#include "engine/base/EngineEnv.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/base/EngineHost.h"
#include "engine/base/VCMMap.h"
#include "engine/base/VFile.h"

namespace mapengine {

namespace {

constexpr int kRetinaDpi = 326;
constexpr int kPlainDpi = 163;

// Converts in two passes: the first call, without a buffer, gives the number of units to allocate
// and the second fills them. If the size or the allocation fails the result is an empty string.
CVString FromUtf8(const std::string& text) {
  if (text.empty()) {
    return CVString();
  }
  int length = static_cast<int>(text.size());
  CVString out;
  int units = MultiByteToWide(kCodePageUtf8, text.c_str(), length, nullptr, 0);
  if (units > 0 && out.AllocBuffer(units)) {
    MultiByteToWide(kCodePageUtf8, text.c_str(), length, out.GetBuffer(), units);
  }
  return out;
}

// A setting stored as empty text counts as not set.
std::string Setting(EngineHost* host, const char* key, const char* fallback) {
  std::string value = host ? host->StringSetting(key) : std::string();
  return value.empty() ? std::string(fallback) : value;
}

// The leading number of a version text ("4.3.2" is 4.3); 0 without one.
double VersionNumber(const std::string& version) { return std::strtod(version.c_str(), nullptr); }

int SizeSetting(EngineHost* host, const char* key, int fallback) {
  // The range is checked on the long, before the cast to int could change the value. 0, -5 and
  // 70000 all give the fallback.
  long v = host ? host->IntegerSetting(key) : 0;
  return v > 0 && v <= 0xFFFF ? static_cast<int>(v) : fallback;
}

constexpr double kFirstModeSystem = 3.2;

struct tagScreenMetrics {
  int width = 0;
  int height = 0;
  int densityX = 0;
  int densityY = 0;
};
// Zero sizes mean that no start-up screen was set; Init tests for them.
tagScreenMetrics g_startupScreen;

}  // namespace

void SetStartupScreenMetrics(int width, int height, int densityX, int densityY) {
  g_startupScreen = {width, height, densityX, densityY};
}

tagDeviceSettings ReadDeviceSettings() {
  EngineHost* defaults = GetEngineHost();
  return {Setting(defaults, kDeviceModelKey, "iPhone"), Setting(defaults, kSystemVersionKey, "4.0"),
          SizeSetting(defaults, kScreenWidthKey, 640), SizeSetting(defaults, kScreenHeightKey, 960)};
}

bool IsRetinaScreen(double systemVersion, double screenWidth, double screenHeight) {
  if (systemVersion < kFirstModeSystem) {
    return false;
  }
  return std::fabs(screenWidth - 640) < 0.1 && std::fabs(screenHeight - 960) < 0.1;
}

bool IsRetinaScreen(const tagDeviceSettings& device) {
  return IsRetinaScreen(VersionNumber(device.systemVersion), device.screenWidth, device.screenHeight);
}

CEngineEnv::CEngineEnv() {
  unsigned short path[kPathUnits] = {0};
  int length = GetDocumentPath(path, kPathUnits);
  // Stays -1 when the path is empty or has no slash; the cut below then falls at index 0 and
  // leaves an empty folder.
  int lastSlash = -1;
  for (int i = 0; i < length; ++i) {
    if (path[i] == '\\') {
      path[i] = '/';
    }
    if (path[i] == '/') {
      lastSlash = i;
    }
  }
  // Cuts behind the last slash and keeps it: "/data/docs" becomes "/data/", while "/data/docs/"
  // stays whole.
  path[lastSlash + 1] = 0;
  m_documentFolder = path;
  m_dataFolder = m_documentFolder;
  if (!m_dataFolder.IsEmpty() && !FolderExists(m_dataFolder)) {
    CreateFolderPath(m_dataFolder);
  }
}

void CEngineEnv::Init() {
  m_deviceId = GetDeviceId();
  m_secondDeviceNumber = GetIMEI();
  tagDeviceSettings device = ReadDeviceSettings();
  m_version.model = FromUtf8(device.model);
  m_version.systemVersion = FromUtf8(device.systemVersion);
  // A copy, so the values worked out below do not pass for a start-up screen in a later Init.
  tagScreenMetrics screen = g_startupScreen;
  if (screen.width <= 0 || screen.height <= 0) {
    // A system without screen modes reports the first phones' screen.
    bool modes = VersionNumber(device.systemVersion) >= kFirstModeSystem;
    // With the default settings, 4.0 and 640 x 960, this gives 326. System 3.0 gives 163 and a 320
    // x 480 screen, whatever size is configured.
    int dpi = IsRetinaScreen(device) ? kRetinaDpi : kPlainDpi;
    screen = {modes ? device.screenWidth : 320, modes ? device.screenHeight : 480, dpi, dpi};
  }
  m_version.screenSize.SetSize(screen.width, screen.height);
  m_version.density.SetSize(screen.densityX, screen.densityY);
  m_resourceId = "01";
}

}  // namespace mapengine

// map-pictures OUTPUT-FOLDER
//
// Starts the engine's network, the map-service double in real-data mode on
// 127.0.0.1 and the map-view controller in a temporary home, and writes what
// the engine paints (640 x 960) as PNGs: China at level 5, Beijing at 9 and
// its southern border at 13, a pan before and after, satellite, traffic over the map and the
// parent-tile fallback with the network cut.
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/base/HttpClient.h"
#include "engine/base/VCMMap.h"
#include "engine/base/VGlobalMan.h"
#include "engine/base/VMsgMan.h"
#include "engine/base/VSocket.h"
#include "engine/render/MapControl.h"
#include "engine/render/MapView.h"
#include "engine/model/Projection.h"
#include "tools/imagefixtures/ImageFixtures.h"
#include "tools/map-double/MapDouble.h"

using namespace mapengine;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;

// Holds the objects that the global manager's slots point to. The slots get plain addresses of
// these members, so the Engine must stay in place between Start() and Stop().
struct Engine {
  CVMsgMan msgs;
  CVSocketMan sockets;
  CHostAddrCache hosts;
  CUrlTranslater urls;

  bool Start(uint16_t port) {
    GetGlobalMan()->SetSlot(kSlotMsgMan, &msgs);
    sockets.Init(30);
    if (sockets.StartThread() != 1) {
      return false;
    }
    GetGlobalMan()->SetSlot(kSlotSocketMan, &sockets);
    GetGlobalMan()->SetSlot(kSlotHostAddrCache, &hosts);
    // The address and the port are given in network byte order. The entry ties the host name at
    // port 80 to the double's own port on the loopback address.
    hosts.SetAt("map.vuriv.com", 80, htonl(INADDR_LOOPBACK), htons(port));
    HttpClientMapInit();
    CVStringArray tileHosts;
    CVString host = "http://tiles.vuriv.com/";
    tileHosts.Add(host);
    urls.SetMapDomain(tileHosts, 2, 4);
    GetGlobalMan()->SetSlot(kSlotUrlTranslater, &urls);
    return true;
  }
  void Stop() {
    // The socket thread is stopped first, so that it is no longer running when the HTTP map and
    // the slots are taken away.
    sockets.StopThread();
    HttpClientMapDestroy();
    for (int slot : {kSlotSocketMan, kSlotHostAddrCache, kSlotMsgMan, kSlotUrlTranslater}) {
      GetGlobalMan()->SetSlot(slot, nullptr);
    }
  }
  // Routes network events to the controller until the network has been
  // quiet for a while (a picture tool, not a test: the wall clock will do).
  void Pump(CMapControl& control) {
    // The upper limit in case the network never falls quiet: after 60 seconds Pump() returns
    // anyway and the picture is painted from whatever has arrived.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
      tagEngineMsg msg;
      // Messages of ring 2 are thrown away; emptying it on each pass keeps them from piling up.
      // Only ring 1 is routed below.
      while (msgs.PopMessage(msgs.GetRing(2), msg)) {
      }
      if (!msgs.PopMessage(msgs.GetRing(1), msg)) {
        // Both conditions are needed: between two replies the ring can be empty while tiles are
        // still under way, and a finished fetch can still have a decoding message to come.
        if (!control.IsFetchingTiles() &&
            std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(700)) {
          return;
        }
        // The pause comes only when the ring is empty, so a backlog of messages is worked off
        // without delay.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      // A message of a kind not handled below also restarts the 700 milliseconds.
      quietSince = std::chrono::steady_clock::now();
      if (msg.message == kMsgHttpPartial || msg.message == kMsgHttpComplete) {
        // Partial and complete replies take the same path; the message code passed last tells the
        // controller which one it is.
        control.OnTileReply(msg.wParam, msg.lParam, msg.message);
      } else if (msg.message >= kMsgHttpConnectFailed && msg.message <= kMsgHttpBadReply) {
        // The failures are tested as a range, so a message code placed between these two constants
        // is treated as a failed tile too.
        control.OnTileFailure(msg.wParam, 0);
      } else if (msg.message == kMsgTilesDecoded) {
        control.OnTilesDecoded();
      }
    }
  }
};

bool Write(CMapControl& control, const std::string& path) {
  // The whole view is marked for repainting, so the picture does not keep areas painted for an
  // earlier one.
  control.InvalidateAll();
  control.Paint(nullptr);
  // The pixels are read as 32-bit ARGB, kWidth * kHeight of them without a gap, so the controller
  // must have been set up with this same size.
  const auto* bits = reinterpret_cast<const uint32_t*>(control.GetImage().GetBits());
  imagefixtures::PngLayout layout;
  layout.width = kWidth;
  layout.height = kHeight;
  std::vector<uint8_t> png = imagefixtures::makePng(layout, imagefixtures::rgbFromArgb(bits, kWidth * kHeight));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::printf("wrote %s\n", path.c_str());
  return out.good();
}

// Turns GCJ-02 degrees into the map units the controller takes, by way of the map's own datum. The
// fraction of a unit is dropped toward zero.
_VPoint At(double lon, double lat) {
  _VDPoint datum;
  Gcj02ToMapDatum(lon, lat, &datum);
  _VDPoint units;
  LonLatToMapUnits(&units, datum);
  return {static_cast<int>(units.x), static_cast<int>(units.y)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: map-pictures OUTPUT-FOLDER\n");
    return 2;
  }
  std::string folder = std::string(argv[1]) + "/";
  std::filesystem::create_directories(folder);
  std::string pattern = (std::filesystem::temp_directory_path() / "map-pictures-XXXXXX").string();
  // mkdtemp() replaces the X's in the string itself, so from here on the pattern holds the name of
  // the folder that was made.
  if (!mkdtemp(pattern.data())) {
    return 1;
  }
  std::string home = pattern + "/";
  CreateGlobalMan();
  static_cast<CVCMMap*>(GetGlobalMan()->GetSlot(kSlotCMMap))->LoadTables();
  CVString documents(home.c_str());
  SetStartupPaths(documents, documents);
  int result = 0;
  {
    // Held by pointer so that the double can be destroyed in the middle of the run, which is how
    // the network is cut for the last picture.
    auto service = std::make_unique<mapdouble::MapDouble>();
    if (!mapdouble::addRealDataTileService(*service)) {
      std::fprintf(stderr, "map-pictures: the geography packages (gmt-dcw, gmt-gshhg-low) are missing\n");
      return 1;
    }
    Engine engine;
    if (!engine.Start(service->port())) {
      return 1;
    }
    {
      // The controller lives in an inner block so that it is destroyed before engine.Stop() takes
      // away the network objects.
      CMapControl control;
      _VPoint china = At(105.0, 35.5);
      _VPoint beijing = At(116.397, 39.908);
      control.Init(china.x, china.y, 0, 0, kWidth, kHeight, 5, CVString(home.c_str()));
      control.UpdateAllLayers();
      // Each picture follows the same order: change the view, pump until its tiles are in, then
      // write. Writing without the pump would paint tiles that are still missing.
      engine.Pump(control);
      Write(control, folder + "china-level5.png");
      control.MoveTo(beijing.x, beijing.y, 0, 0, 0);
      control.SetLevel(9, 1, 0, 0);
      engine.Pump(control);
      Write(control, folder + "china-level9.png");
      // Level 13 on the southern edge of Beijing, where its border with
      // Hebei runs.
      _VPoint southEdge = At(116.42, 39.46);
      control.MoveTo(southEdge.x, southEdge.y, 0, 0, 0);
      control.SetLevel(13, 1, 0, 0);
      engine.Pump(control);
      Write(control, folder + "beijing-level13.png");
      control.MoveTo(beijing.x, beijing.y, 0, 0, 0);
      control.SetLevel(9, 1, 0, 0);
      engine.Pump(control);
      Write(control, folder + "pan-before.png");
      // A reference to the view state, from which the pan below takes the current centre and
      // scale.
      const tagMapViewState& view = GetMapViewState();
      // The shift is multiplied by the scale, so it follows the zoom level: at a scale of 4, x
      // grows by 1200 and y falls by 800.
      control.MoveTo(view.ptCenter.x + 300 * view.nScale, view.ptCenter.y - 200 * view.nScale, 0, 1, 1);
      engine.Pump(control);
      Write(control, folder + "pan-after.png");
      control.ShowLayer(2, 1);
      engine.Pump(control);
      Write(control, folder + "satellite-level9.png");
      control.ShowLayer(1, 1);
      control.SetLevel(11, 1, 0, 0);
      engine.Pump(control);
      // Traffic is switched on only after the level 11 map has been pumped in, so it is laid over
      // a base that is already there.
      control.ShowLayer(3, 1);
      engine.Pump(control);
      Write(control, folder + "traffic-level11.png");
      control.ShowLayer(3, 0);
      // The network cut: the next level shows its parents magnified.
      service.reset();
      // Level 12 is new to this run while level 11 has just been loaded, so the tiles one level up
      // are at hand to stand in for those that cannot be fetched.
      control.SetLevel(12, 1, 0, 0);
      // The pump is needed offline too: it hands the failed requests to the controller and returns
      // once nothing is being fetched, or at its time limit.
      engine.Pump(control);
      Write(control, folder + "fallback-offline-level12.png");
    }
    engine.Stop();
  }
  std::filesystem::remove_all(home);
  DestroyGlobalMan();
  return result;
}

/*
 * Joins the engine's separately built parts through one root object. Initialisation publishes the
 * root's members in global slots, and later code finds them there, so a message carries no root
 * pointer and is dropped once the slot is empty. Messages enter at one handler, which moves timer
 * ticks to the main thread and passes network events on by client type to the map, search,
 * positioning, update or offline part. Those parts may come and go, so most routes test the
 * pointer first. The order is init, start, map and positioning calls, then destroy; the root's
 * destructor clears the slots last.
 */
#include "engine/root/EngineRoot.h"

#include <new>

#include "engine/base/EngineHost.h"
#include "engine/base/VGlobalMan.h"
#include "engine/base/VMem.h"
#include "engine/data/AppLocation.h"
#include "engine/data/OLPackageMan.h"
#include "engine/data/OLRecordMan.h"
#include "engine/data/SearchMan.h"
#include "engine/data/UpdateReqMan.h"
#include "engine/render/MapControl.h"
#include "engine/render/MapLayer.h"

namespace mapengine {

namespace {

constexpr int kSocketCapacity = 30;
constexpr int kHighDensity = 180;

// Together with IsFailure this sorts network messages. An arrival re-arms the network error report
// and a failure may use it up; a message in neither group is not treated as a network event at
// all.
bool IsArrival(int message) {
  return (message >= 1000 && message <= kMsgHttpComplete) || message == kMsgHttpBadReply ||
         message == kMsgHttpAskAgain;
}

bool IsFailure(int message) { return message >= kMsgHttpConnectFailed && message <= kMsgHttpReceiveFailed; }

// Read from the global slot because the positioning functions get a location and no root. It is
// null before EngineInit and after the root's destructor, so callers test it.
CVMsgMan* Messages() {
  CVGlobalMan* man = GetGlobalMan();
  return man ? static_cast<CVMsgMan*>(man->GetSlot(kSlotMsgMan)) : nullptr;
}

// The package manager goes with the map control whose downloader and
// offline store it uses: the store forgets it first, and a running import
// is joined.
void DropPackageMan(CEngineRoot* root) {
  if (!root->m_pPackageMan) {
    return;
  }
  if (root->m_pRecordMan) {
    root->m_pRecordMan->SetPackageMan(nullptr);
  }
  COLPackageMan* packages = root->m_pPackageMan;
  // Cleared before the delete, so that code looking at the root while the manager shuts down finds
  // null and not a half-destroyed object.
  root->m_pPackageMan = nullptr;
  VDelete(packages);
}

// The root forgets a map control before it is destroyed, so no queued
// message reaches it afterwards.
void ForgetMapControl(CMapControl* control) {
  // Only the control the root currently holds counts: destroying another one leaves the root's
  // pointer and the package manager in place.
  if (CEngineRoot* root = GetEngineRoot(); root && root->m_pMapControl == control) {
    root->m_pMapControl = nullptr;
    DropPackageMan(root);
  }
}

CVString DocumentsFolder() {
  // Zero-filled because the call's result is not looked at: if nothing is written, the folder
  // comes out empty and not as stray characters.
  unsigned short units[kPathUnits] = {};
  GetDocumentPath(units);
  CVString folder(units);
  folder.ReplaceChar('\\', '/');
  return folder;
}

// The package manager on the map control's first downloader and offline
// store, with the downloader's busy flag and its own download state clear.
int AttachPackageMan(CEngineRoot* root, CMapControl* control) {
  // A manager left from an earlier call is kept and pointed at the given control's parts, so
  // initialising the layers twice makes no second one.
  if (!root->m_pPackageMan) {
    root->m_pPackageMan = VNew<COLPackageMan>(1);
    if (!root->m_pPackageMan) {
      return 0;
    }
  }
  COLPackageMan* packages = root->m_pPackageMan;
  packages->SetGridReq(&control->GetDownloader());
  packages->SetDataCache(&control->GetOfflineCache());
  packages->SetFolders(root->m_env.m_sdkDataFolder, DocumentsFolder());
  packages->SetReqFlag(0);
  packages->ResetState();
  LinkOfflineParts(root);
  return 1;
}

// A tick goes to the component that owns the timer.
void OnTimerTick(CEngineRoot* root, int timerId) {
  // A tick can still be queued when its component is already gone, so each case tests the pointer
  // at delivery. Unknown timer ids are ignored.
  switch (timerId) {
    case kLocationTimer:
      if (root->m_pLocation) {
        LocOnMessage(root->m_pLocation, kMsgTimer, timerId, 0);
      }
      break;
    case kUpdateRequestTimer:
      if (root->m_pUpdateReqMan) {
        root->m_pUpdateReqMan->OnHttpEvent(kMsgTimer, timerId, 0);
      }
      break;
    case kOfflineWatchdogTimer:
      if (root->m_pPackageMan) {
        root->m_pPackageMan->OnTimer(kMsgTimer, timerId);
      }
      break;
    case CMapControl::kTileRetryTimer:
      if (root->m_pMapControl) {
        root->m_pMapControl->OnTileRetryTimer();
      }
      break;
    default:
      break;
  }
}

// A new screen bitmap of the size, selected into the screen DC; the DC and
// the root each give up their share of the old one, which frees it.
int ReplaceScreenBitmap(CEngineRoot* root, int width, int height) {
  _VSize size;
  size.SetSize(width, height);
  root->m_screenBitmap.DeleteObject();
  if (!root->m_screenBitmap.CreateWithSize(size)) {
    return 0;
  }
  // The DC is created on first use and kept; later size changes only select another bitmap into
  // it.
  if (!root->m_screenDC.IsValid() && !root->m_screenDC.CreateDC()) {
    return 0;
  }
  root->m_screenDC.SelectBitmap(&root->m_screenBitmap);
  return 1;
}

}  // namespace

CEngineRoot::CEngineRoot() = default;

CEngineRoot::~CEngineRoot() {
  // Both threads stop before the slots are cleared and the members destroyed, since their work can
  // reach the root through those slots.
  m_msgMan.StopTimerThread();
  m_socketMan.StopThread();
  // The slots are cleared only if they are this root's. One that was never initialised, or was
  // replaced by another, must not unpublish the root in use.
  if (CVGlobalMan* man = GetGlobalMan(); man && man->GetSlot(kSlotEngineRoot) == this) {
    for (int slot : {kSlotEngineRoot, kSlotSocketMan, kSlotHttpClients, kSlotUrlTranslater, kSlotEngineEnv,
                     kSlotMsgMan, kSlotHostAddrCache}) {
      man->SetSlot(slot, nullptr);
    }
    SetMapControlDestroyHook(nullptr);
  }
}

CEngineRoot* GetEngineRoot() {
  CVGlobalMan* man = GetGlobalMan();
  return man ? static_cast<CEngineRoot*>(man->GetSlot(kSlotEngineRoot)) : nullptr;
}

int EngineInit(CEngineRoot* root) {
  CVGlobalMan* man = GetGlobalMan();
  if (!root || !man) {
    return 0;
  }
  // Published before the threads start, so whatever they run already finds the members. A null
  // root or a lacking global manager returns 0 before anything is changed.
  man->SetSlot(kSlotEngineRoot, root);
  man->SetSlot(kSlotSocketMan, &root->m_socketMan);
  man->SetSlot(kSlotHttpClients, &root->m_clients);
  man->SetSlot(kSlotUrlTranslater, &root->m_urlTranslater);
  man->SetSlot(kSlotEngineEnv, &root->m_env);
  man->SetSlot(kSlotMsgMan, &root->m_msgMan);
  man->SetSlot(kSlotHostAddrCache, &root->m_hostAddrCache);
  SetMapControlDestroyHook(ForgetMapControl);
  root->m_msgMan.StartTimerThread();
  root->m_env.Init();
  root->m_socketMan.Init(kSocketCapacity);
  root->m_socketMan.StartThread();
  return 1;
}

int EngineStart(CEngineRoot* root, EngineMsgProc uiHandler) {
  if (!root) {
    return 0;
  }
  // Comes first, so a refusal leaves the error report, the map and positioning as they were.
  if (!root->m_msgMan.SetHandlers(EngineMsgHandler, uiHandler)) {
    return 0;
  }
  root->m_bReportNetError = 1;
  if (CMapControl* control = root->m_pMapControl) {
    if (CMapLayer* first = control->GetMapLayer()) {
      first->UpdateData();
    }
    // Sent and not posted, so the repaint happens at once; ring 2 is the interface handler
    // installed just above.
    root->m_msgMan.SendMessage(2, kMsgRepaint, 0, 0);
  }
  if (root->m_pLocation) {
    root->m_pLocation->ResetState();
  }
  return 1;
}

int EngineStart(CEngineRoot* root, EngineMsgProc uiHandler, const CVString&, const CVString&) {
  return EngineStart(root, uiHandler);
}

int EngineStop(CEngineRoot* root) { return root ? root->m_msgMan.Reset() : 0; }

void EngineDestroy(CEngineRoot* root) {
  if (!root) {
    return;
  }
  // Stopped first, so no new tick is queued while the parts are taken down. The slots stay
  // published until the root's destructor, which is why LocStop below can still find the message
  // manager and kill its timer. The map control, location and search manager are not freed here.
  root->m_msgMan.StopTimerThread();
  if (root->m_pMapControl) {
    root->m_pMapControl->RemoveAllLayers();
  }
  root->m_screenDC.DeleteDC();
  root->m_screenBitmap.DeleteObject();
  if (root->m_pLocation) {
    LocStop(root->m_pLocation);
  }
  if (root->m_pSearchMan) {
    root->m_pSearchMan->ReleaseResults();
  }
  DropPackageMan(root);
}

void WireParts(CEngineRoot* root) {
  // Null siblings are passed on deliberately. To unhook a part, clear its pointer in the root and
  // call this again while the other part is still set: that one then receives null.
  if (CSearchMan* search = root->m_pSearchMan) {
    search->SetRecordMan(root->m_pRecordMan);
    search->Service().SetUpdateReqMan(root->m_pUpdateReqMan);
  }
  if (root->m_pRecordMan) {
    root->m_pRecordMan->SetSearchMan(root->m_pSearchMan);
  }
}

void LinkOfflineParts(CEngineRoot* root) {
  // The two parts can be made in either order: the call after the first finds one missing and does
  // nothing, and the call after the second links them.
  if (!root || !root->m_pPackageMan || !root->m_pRecordMan) {
    return;
  }
  root->m_pPackageMan->SetRecordMan(root->m_pRecordMan);
  root->m_pRecordMan->SetPackageMan(root->m_pPackageMan);
  // A city that was queued or downloading when the engine last stopped
  // goes on; with nothing queued the manager stays idle.
  root->m_msgMan.PostMessage(1, kMsgOfflineCommand, kOLCodeStartNext, 0);
}

int EngineMsgHandler(void*, int message, int wParam, int lParam) {
  // Looked up again for each message and not taken from the context, so a message delivered after
  // the root is unpublished ends here.
  CEngineRoot* root = GetEngineRoot();
  if (!root) {
    return 0;
  }
  if (message == kMsgTimer) {
    // Ticks come on the timer thread; what they reach belongs to the main
    // thread, so they are queued for it.
    if (EngineHost* host = GetEngineHost(); !host || !host->IsMainThread()) {
      // The posted tick comes back through this same handler. For timer 1004, the timer thread
      // posts it with wParam 1004, then the main thread takes the other branch and OnTimerTick
      // calls the update manager.
      root->m_msgMan.PostMessage(1, kMsgTimer, wParam, lParam);
    } else {
      OnTimerTick(root, wParam);
    }
    return 0;
  }
  if (IsArrival(message) || IsFailure(message)) {
    return root->OnNetEvent(message, wParam, lParam);
  }
  switch (message) {
    case kMsgFlingStep:
    case kMsgPanStep:
    case kMsgPoiBackgroundData:
    case kMsgTilesDecoded:
      MapOnMessage(root->m_pMapControl, message, wParam, lParam);
      break;
    case kMsgOfflineCommand:
      if (root->m_pPackageMan) {
        root->m_pPackageMan->OnMessage(wParam, lParam);
      }
      break;
    case kMsgNetworkReachable:
      // The host saw the network come back: missing tiles need not wait out
      // their pause.
      if (root->m_pMapControl) {
        root->m_pMapControl->OnServiceReached();
      }
      break;
    default:
      break;
  }
  return 0;
}

int CEngineRoot::OnNetEvent(int message, int clientType, int requestId) {
  bool arrival = IsArrival(message);
  if (!arrival && !IsFailure(message)) {
    return 0;
  }
  // An arrival for any client type re-arms the report, not just one for the map.
  if (arrival) {
    m_bReportNetError = 1;
    // Data from the service shows it is reachable again: missing tiles need
    // not wait out their pause.
    if (m_pMapControl && (message == kMsgHttpPartial || message == kMsgHttpComplete)) {
      // Bad replies and requests to ask again re-arm the report above but do not count as proof
      // that the service is reachable.
      m_pMapControl->OnServiceReached();
    }
  }
  switch (clientType) {
    case kSearchClient:
    case kCityClient:
    case kPoiBkgClient:
    case kOfflineTasksClient:
      if (m_pSearchMan) {
        m_pSearchMan->OnHttpEvent(message, clientType, requestId);
      }
      break;
    case kMapClient:
    case kSatelliteClient:
      // One report per run of failures: of three failed tile requests in a row, the first posts
      // the message and clears the flag, and the other two stay silent until something arrives.
      // Failures of other client types post nothing here.
      if (!arrival && m_bReportNetError) {
        m_bReportNetError = 0;
        m_msgMan.PostMessage(2, kMsgSearchResult, kNetworkErrorResultType, kNetworkErrorValue);
      }
      MapOnMessage(m_pMapControl, message, clientType, requestId);
      // The map's request shares its downloader with the offline download,
      // which waits while the map's runs.
      if (clientType == kMapClient && m_pPackageMan &&
          (message == kMsgHttpComplete || message == kMsgHttpBadReply || IsFailure(message))) {
        // Partial data and a request to ask again do not end the map's request, so the offline
        // download goes on waiting. Satellite requests do not count either.
        m_pPackageMan->OnMapRequestEnded();
      }
      break;
    case kOfflineClient:
      if (m_pPackageMan) {
        m_pPackageMan->OnTileMessage(message, requestId);
      }
      break;
    case kLocationClient:
    case kCollectorClient:
      if (m_pLocation) {
        LocOnMessage(m_pLocation, message, clientType, requestId);
      }
      break;
    case kUpdateRequestClient:
      // Failures too: the manager clears its request and sends it again
      // on a later tick.
      if (m_pUpdateReqMan) {
        m_pUpdateReqMan->OnHttpEvent(message, clientType, requestId);
      }
      break;
    default:
      break;
  }
  return 0;
}

int MapInitWindow(CEngineRoot* root, CVWnd* wnd, int centerX, int centerY, const _VRect& rect, int level) {
  if (!root || !wnd || !root->m_pMapControl) {
    return 0;
  }
  CVGlobalMan* man = GetGlobalMan();
  man->SetSlot(kSlotWnd, wnd);
  man->SetSlotInt(kSlotBitsPerPixel, 32);
  CVStringArray hosts;
  CVString host = kTileHost;
  hosts.Add(host);
  const _VSize& density = root->m_env.m_version.density;
  // One axis above 180 is enough. A density of 240 by 240 gives the values 3 and 5; 160 by 160, or
  // exactly 180, gives 2 and 4.
  bool high = density.cx > kHighDensity || density.cy > kHighDensity;
  root->m_urlTranslater.SetMapDomain(hosts, high ? 3 : 2, high ? 5 : 4);
  ReplaceScreenBitmap(root, rect.right - rect.left, rect.bottom - rect.top);
  MapInitLayers(root->m_pMapControl, centerX, centerY, rect, level);
  return 1;
}

int MapInitLayers(CMapControl* control, int centerX, int centerY, const _VRect& rect, int level) {
  if (!control) {
    return 0;
  }
  CEngineRoot* root = GetEngineRoot();
  CVString folder = root ? root->m_env.m_sdkDataFolder : CVString();
  // The sources are handed over before Init, because the layers read them. Without a root the
  // control is still initialised, but with an empty folder, no sources and no package manager.
  if (root && root->m_pSearchMan) {
    control->SetDataSource(root->m_pSearchMan);
  }
  if (root && root->m_pLocation) {
    control->SetLocSource(root->m_pLocation);
  }
  control->Init(centerX, centerY, rect.left, rect.top, rect.right, rect.bottom, level, folder);
  if (root) {
    // The result does not affect the return value: if the manager cannot be allocated the map
    // still runs, and the offline routes find a null pointer and skip.
    AttachPackageMan(root, control);
  }
  return 1;
}

int MapResizeWindow(CMapControl* control, int left, int top, int right, int bottom) {
  // Computed in 64 bits because the edges may be far apart: from -2000000000 to 2000000000 is
  // 4000000000, which overflows a 32-bit int. Zero is accepted as a size.
  const long long width = static_cast<long long>(right) - left;
  const long long height = static_cast<long long>(bottom) - top;
  if (width < 0 || height < 0 || width > kMaxWindowPixels || height > kMaxWindowPixels) {
    return 0;  // the map's tile slots are sized from the window
  }
  CVGlobalMan* man = GetGlobalMan();
  if (auto* wnd = man ? static_cast<CVWnd*>(man->GetSlot(kSlotWnd)) : nullptr) {
    _VSize size;
    size.SetSize(right - left, bottom - top);
    wnd->SetWindowPos(left, top, size);
  }
  if (control) {
    // The window takes the position and the map works in window coordinates. For 10, 20, 330, 500
    // the window sits at 10, 20 with size 320 by 480, and the map gets 0, 0, 320, 480.
    control->SetWindowRect(0, 0, right - left, bottom - top);
  }
  return 1;
}

CVDC* MapGetScreenDC(CEngineRoot* root) {
  if (!root) {
    return nullptr;
  }
  CVGlobalMan* man = GetGlobalMan();
  auto* wnd = man ? static_cast<CVWnd*>(man->GetSlot(kSlotWnd)) : nullptr;
  _VRect client;
  if (wnd) {
    wnd->GetClientRect(&client);
    _VSize size = root->m_screenBitmap.GetSize();
    // MapResizeWindow leaves the bitmap alone, so this is where it catches up with the window, at
    // the next request for the DC. Without a window the DC is returned as it stands.
    if (client.right - client.left != size.cx || client.bottom - client.top != size.cy) {
      ReplaceScreenBitmap(root, client.right - client.left, client.bottom - client.top);
    }
  }
  return &root->m_screenDC;
}

CAppLocation* LocCreate(void* place) {
  if (!place) {
    return nullptr;
  }
  CVGlobalMan* man = GetGlobalMan();
  auto* env = man ? static_cast<CEngineEnv*>(man->GetSlot(kSlotEngineEnv)) : nullptr;
  // The memory stays the caller's and must be large enough and aligned for the object; LocDestroy
  // runs the destructor but frees nothing. The caller also stores the pointer in the root, as
  // messages are routed from there.
  auto* location = new (place) CAppLocation(env ? env->m_dataFolder : CVString());
  // Kind 3 makes LocApplyMode choose mode 2 when positioning starts.
  location->SetLocKind(3);
  return location;
}

void LocDestroy(CAppLocation* location) {
  if (!location) {
    return;
  }
  // Nothing may route to the object, nor the location layer read it, once
  // it is gone.
  LocStop(location);
  if (CEngineRoot* root = GetEngineRoot()) {
    // A location tick already queued when the timer was killed finds this null in OnTimerTick and
    // is dropped.
    if (root->m_pLocation == location) {
      root->m_pLocation = nullptr;
    }
    if (root->m_pMapControl) {
      root->m_pMapControl->SetLocSource(nullptr);
    }
  }
  location->~CAppLocation();
}

int LocGetMode(const CAppLocation* location) { return location ? location->GetLocMode() : 0; }

int LocSetMode(CAppLocation* location, int mode) { return location ? location->SetLocMode(mode) : 0; }

void LocGetCurrent(tagLocInfo* record, CAppLocation* location) {
  if (record && location) {
    location->GetLocation(record);
  }
}

int LocStart(CAppLocation* location) {
  if (!location) {
    return 0;
  }
  if (CEngineRoot* root = GetEngineRoot(); root && root->m_pMapControl) {
    root->m_pMapControl->SetLocSource(location);
  }
  location->Start();
  // The mode comes from the configured kind, so one set with LocSetMode before the start is
  // replaced here.
  LocApplyMode(location);
  if (CVMsgMan* msgs = Messages()) {
    msgs->SetTimer(kLocationTimer, CAppLocation::kTimerIntervalMs);
  }
  return 1;
}

int LocStop(CAppLocation* location) {
  if (!location) {
    return 0;
  }
  if (CVMsgMan* msgs = Messages()) {
    // Killed before the object stops, so no further ticks are raised for a stopped location.
    msgs->KillTimer(kLocationTimer);
  }
  return location->Stop();
}

int LocApplyMode(CAppLocation* location) {
  static constexpr int kModes[4] = {1, 5, 3, 2};
  // The mask keeps the index within the four entries whatever the kind: 7 gives index 3 and so
  // mode 2.
  return location ? location->SetLocMode(kModes[location->GetLocKind() & 3]) : 0;
}

int LocOnMessage(CAppLocation* location, int message, int wParam, int) {
  if (!location) {
    return 0;
  }
  if (message != kMsgTimer) {
    // For network events wParam is the client type, which distinguishes the two clients routed
    // here; the request id is not passed on.
    location->OnNetEvent(message, wParam);
  } else if (wParam == kLocationTimer) {
    location->OnLocTimer();
  }
  return 0;
}

}  // namespace mapengine

/*
 * Brings the map engine up with the first manager and takes it down in the destructor. The
 * start-up runs in a fixed order: host, global manager, screen metrics and folders, tables, then
 * the root, and last the message dispatcher. The global manager doubles as the sign that an engine
 * exists, so the functions here ask for it before they ask for the root.
 */
#include "mapsdk/VIZMapManager.h"

#include "engine/base/EngineEnv.h"
#include "engine/base/VCMMap.h"
#include "engine/base/VFile.h"
#include "engine/base/VGlobalMan.h"
#include "engine/base/VMem.h"
#include "engine/data/AppLocation.h"
#include "engine/data/SearchMan.h"
#include "engine/root/EngineRoot.h"
#include "mapsdk/EngineMsgDispatcher.h"
#include "mapsdk/ScreenMetrics.h"
#include "mapsdk/VIZBundle.h"
#include "mapsdk/VIZEngineHost.h"
#include "mapsdk/VIZOfflineParts.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"

using namespace mapengine;

namespace {

std::u16string folderWithSlash(NSSearchPathDirectory directory)
{
    const auto folders = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, true);
    if (folders.empty()) return {};
    // The slash at the end lets file names be appended directly; a folder that is not found gives
    // an empty string instead.
    return NSString::stringWithFormat("%@/", folders.front()).utf16();
}

// The root's map control, positioning object and search manager go first,
// then the engine, the screen window and the root itself. The map reads the
// other two, so it goes before them; the offline parts use the search
// manager's clients, so they go before it. The root owns the search manager.
void tearDownRoot(CEngineRoot* root)
{
    if (CMapControl* control = root->m_pMapControl) {
        // The layers go while the control still works, then its contents, then its memory. The
        // root's pointer is cleared last so that later lookups find no control.
        MapRemoveAllLayers(control);
        MapDestroyControl(control);
        CVMem::Deallocate(control);
        root->m_pMapControl = nullptr;
    }
    if (CAppLocation* location = root->m_pLocation) {
        LocStop(location);
        LocDestroy(location);
        CVMem::Deallocate(location);
        root->m_pLocation = nullptr;
    }
    VIZOfflineParts::shared().reset();
    if (CSearchMan* search = root->m_pSearchMan) {
        search->ReleaseResults();
        // The parts are wired again with the pointer already cleared and the manager not yet
        // deleted, so the wiring sees a root without a search manager.
        root->m_pSearchMan = nullptr;
        WireParts(root);
        VDelete(search);
    }
    EngineDestroy(root);
    if (auto* wnd = static_cast<CVWnd*>(GetGlobalMan()->GetSlot(kSlotWnd))) {
        // The slot is emptied before the window is deleted; VIZMapView::setNeedsDisplay takes an
        // empty slot as the sign not to paint.
        GetGlobalMan()->SetSlot(kSlotWnd, nullptr);
        VDelete(wnd);
    }
    VDelete(root);
}

}  // namespace

// The width stored here decides whether the geometry helpers double points into pixels, so it must
// run before any of them.
void InitScreenMetrics()
{
    const int density = VIZIsRetinaScreen() ? 326 : 163;
    ScreenDensity[0] = density;
    ScreenDensity[1] = density;
    // The screen's mode is read only from system 3.2 on; older systems get a fixed 320 by 480.
    if (UIDevice::currentDevice().systemVersion.floatValue() >= 3.2f) {
        const CGSize size = UIScreen::mainScreen().currentMode().size;
        ScreenWidthPixels = static_cast<int>(size.width);
        ScreenHeightPixels = static_cast<int>(size.height);
    } else {
        ScreenWidthPixels = 320;
        ScreenHeightPixels = 480;
    }
    // The engine tells the map service the screen the SDK draws for.
    SetStartupScreenMetrics(ScreenWidthPixels, ScreenHeightPixels, ScreenDensity[0], ScreenDensity[1]);
}

void InitDataPaths()
{
    const std::u16string documents = folderWithSlash(NSDocumentDirectory);
    const std::u16string caches = folderWithSlash(NSCachesDirectory);
    SetStartupPaths(VStr(documents.c_str()), VStr(caches.c_str()));
}

int BootstrapEngine()
{
    // Unlike VIZIsRetinaScreen, this installs the SDK's host without asking whether one is in
    // place.
    VIZEngineHost::install();
    CVMainGlobalMan* man = CreateGlobalMan();
    if (!man) return 0;
    VIZNotifier::initDelegate();
    InitScreenMetrics();
    InitDataPaths();
    static_cast<CVCMMap*>(man->GetSlot(kSlotCMMap))->LoadTables();

    auto* root = VNew<CEngineRoot>(1);
    if (!root) return 0;
    unsigned short units[kPathUnits] = {};
    GetCachePath(units);
    CVString folder(units);
    folder.ReplaceChar('\\', '/');
    // Keeps the path up to its last slash and adds the data folder: "/a/Caches/x" gives
    // "/a/Caches/VurivMapSdk/".
    folder = folder.Left(folder.ReverseFind('/') + 1) + kSdkDataFolderName;
    if (!FolderExists(folder)) CreateFolderPath(folder);
    root->m_env.m_sdkDataFolder = folder;
    EngineInit(root);
    return 1;
}

int BootstrapSdk()
{
    if (!BootstrapEngine()) return 0;
    EngineMsgDispatcher::getInstance();
    return 1;
}

std::shared_ptr<VIZMapManager> VIZMapManager::init()
{
    auto manager = std::make_shared<VIZMapManager>();
    if (!GetGlobalMan() && !BootstrapSdk()) {
        // A boot that failed half way may leave a global manager behind. Removing it also lets a
        // later init try again and leaves the destructor of the manager dropped here no engine to
        // tear down.
        DestroyGlobalMan();
        return nullptr;
    }
    return manager;
}

VIZMapManager::~VIZMapManager()
{
    stop();
    if (!GetGlobalMan()) return;
    // The dispatcher is released while the root still exists, and the global manager goes last
    // because the root is found through it.
    EngineMsgDispatcher::releaseInstance();
    if (CEngineRoot* root = GetEngineRoot()) tearDownRoot(root);
    DestroyGlobalMan();
}

bool VIZMapManager::start(const NSString&, const std::shared_ptr<VIZGeneralDelegate>& generalDelegate)
{
    CEngineRoot* root = GetGlobalMan() ? GetEngineRoot() : nullptr;
    // The delegate is set only after a successful start, so a failed one leaves the earlier
    // delegate in place.
    if (!root || !EngineStart(root, VIZOnEngineUIMessage)) return false;
    VIZNotifier::setGeneralDelegate(generalDelegate);
    return true;
}

bool VIZMapManager::stop()
{
    CEngineRoot* root = GetGlobalMan() ? GetEngineRoot() : nullptr;
    return root && EngineStop(root);
}

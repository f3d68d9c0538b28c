/*
 * Connects engine events to the application through one shared dispatcher. A posted engine
 * notification becomes a queued main-thread call that has the engine's message manager dispatch,
 * and VIZOnEngineUIMessage then routes by message code to a repaint, a map step, a notification or
 * the notifier. The same dispatcher runs two watchers, a repeating timer for download activity and
 * a reachability handle; both are started after it has a shared owner and ended by
 * releaseInstance. The static flag activityWatched_ links downloads beginning on other threads to
 * the timer, which belongs to the main thread.
 */
#include "mapsdk/EngineMsgDispatcher.h"

#include <arpa/inet.h>

#include "engine/base/EngineMessages.h"
#include "engine/base/HttpClient.h"
#include "engine/base/VGlobalMan.h"
#include "engine/data/SearchMan.h"
#include "engine/render/MapControl.h"
#include "engine/root/EngineRoot.h"
#include "http/NXHTTPRequest.h"
#include "http/NXNetworkActivity.h"
#include "http/Reachability.h"
#include "mapsdk/VIZEngineHost.h"
#include "mapsdk/VIZNotifier.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/UIApplication.h"

using namespace mapengine;

namespace {

// Never destroyed: the application's objects, and the map manager among them
// that releases the dispatcher, may go after the statics at exit.
std::shared_ptr<EngineMsgDispatcher>& sharedDispatcher()
{
    static auto* instance = new std::shared_ptr<EngineMsgDispatcher>;
    // Creating the static is thread-safe, but the shared_ptr it leads to has no lock, so reading
    // and replacing it belong on the main thread.
    return *instance;
}

CMapControl* mapControl()
{
    CEngineRoot* root = GetEngineRoot();
    return root ? root->m_pMapControl : nullptr;
}

// API messages of the notifier.
enum : int {
    kApiPoi = 1,
    kApiTransit = 2,
    kApiDriving = 3,
    kApiWalking = 4,
    kApiLocation = 5,
    kApiAddress = 6,
    kApiNetworkState = kVIZMsgNetworkState,
    kApiGeocode = 10,
    kApiRouteAddresses = 11,
    kApiOfflineCities = 12,
    kApiOffline = kVIZMsgOfflineState,
    kApiSuggestion = 14
};

void repaint()
{
    CEngineRoot* root = GetEngineRoot();
    // With no root or no map control the window is not invalidated either; an empty window slot
    // skips just the invalidation.
    if (!root || !root->m_pMapControl) return;
    MapPaint(root->m_pMapControl, MapGetScreenDC(root));
    if (auto* wnd = static_cast<CVWnd*>(GetGlobalMan()->GetSlot(kSlotWnd))) wnd->Invalidate();
}

}  // namespace

std::shared_ptr<EngineMsgDispatcher> EngineMsgDispatcher::getInstance()
{
    auto& instance = sharedDispatcher();
    if (!instance) {
        // The timer and the reachability monitor both use shared_from_this(), which needs an
        // object already owned by a shared_ptr, so starting them cannot move into a constructor.
        instance = std::make_shared<EngineMsgDispatcher>();
        instance->registerNotification();
        // The activity poll starts with the first download (and with one
        // already running).
        if (HttpClientMapIsBusy()) instance->createNetStatusMonitorTimer();
        instance->startReachabilityMonitor();
    }
    return instance;
}

void EngineMsgDispatcher::releaseInstance()
{
    // Held here until it is stopped: its timer holds it too, and letting the
    // timer go may leave this the last reference.
    const std::shared_ptr<EngineMsgDispatcher> instance = std::move(sharedDispatcher());
    // The move emptied the shared pointer: a second release ends here, and a later getInstance
    // makes a fresh dispatcher.
    if (!instance) return;
    if (instance->netStatusTimer_) instance->netStatusTimer_->invalidate();
    instance->netStatusTimer_.reset();
    // The flag is static and outlives the object. Left true, it would make networkActivityBegan
    // return at once, and a new download could not start the next dispatcher's poll.
    activityWatched_ = false;
    instance->unRegisterNotification();
    instance->stopReachabilityMonitor();
}

EngineMsgDispatcher::~EngineMsgDispatcher()
{
    // Covers a dispatcher that goes without releaseInstance; after a release the reachability stop
    // finds its handles already empty. The timer needs no mention, because a running one holds the
    // dispatcher and keeps this destructor from being reached.
    unRegisterNotification();
    stopReachabilityMonitor();
}

void EngineMsgDispatcher::registerNotification()
{
    // The null sender accepts the notification from any poster. The handler runs on the posting
    // thread, so it must do no more than pass the work on.
    NSNotificationCenter::defaultCenter()->addObserver(this, NX_SEL0(EngineMsgDispatcher, onNotificationEngineMessage),
                                                       kNotificationEngineMessage, nullptr);
}

void EngineMsgDispatcher::unRegisterNotification()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this, kNotificationEngineMessage, nullptr);
}

void EngineMsgDispatcher::startReachabilityMonitor()
{
    // The zero address asks about the connection in general and not about one host.
    sockaddr_in anyAddress{};
    anyAddress.sin_family = AF_INET;
    anyAddress.sin_addr.s_addr = htonl(INADDR_ANY);
    reachabilityRef_ = SCNetworkReachabilityCreateWithAddress(anyAddress);
    reachability_ = Reachability::initWithReachabilityRef(reachabilityRef_);
    if (!reachability_) return;
    // The handle belongs to the dispatcher and stores the callback, so a strong capture would form
    // a cycle and the destructor would not run.
    std::weak_ptr<EngineMsgDispatcher> weak = std::static_pointer_cast<EngineMsgDispatcher>(shared_from_this());
    const bool watching =
        SCNetworkReachabilitySetCallback(reachabilityRef_,
                                         [weak](SCNetworkReachabilityFlags flags) {
                                             if (auto me = weak.lock()) me->onReachabilityChanged(flags);
                                         }) &&
        SCNetworkReachabilityScheduleWithRunLoop(reachabilityRef_, NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
    // A failed callback registration skips the scheduling, and scheduling can fail by itself; the
    // stop undoes whichever half took effect.
    if (!watching) stopReachabilityMonitor();
}

void EngineMsgDispatcher::stopReachabilityMonitor()
{
    if (reachabilityRef_) {
        // Run loop and mode must be the same pair the start used, or the handle stays scheduled.
        SCNetworkReachabilityUnscheduleFromRunLoop(reachabilityRef_, NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
        SCNetworkReachabilitySetCallback(reachabilityRef_, nullptr);
    }
    reachability_.reset();
    reachabilityRef_.reset();
}

void EngineMsgDispatcher::onReachabilityChanged(SCNetworkReachabilityFlags flags)
{
    // Loss of the network is dropped here, since the engine is told of reachability alone. An
    // empty reachability_ means the monitor has been stopped.
    if (!reachability_ || reachability_->networkStatusForFlags(flags) == NotReachable) return;
    CEngineRoot* root = GetGlobalMan() ? GetEngineRoot() : nullptr;
    if (root) root->m_msgMan.PostMessage(1, kMsgNetworkReachable, 0, 0);
}

void EngineMsgDispatcher::onNotificationEngineMessage()
{
    performSelectorOnMainThread(NX_SEL0(EngineMsgDispatcher, dispatchMessage), nullptr, false);
}

void EngineMsgDispatcher::dispatchMessage()
{
    // This runs some time after the post, so the engine may be gone by now; a missing manager or
    // an empty slot makes the call do nothing.
    CVGlobalMan* man = GetGlobalMan();
    if (auto* messages = man ? static_cast<CVMsgMan*>(man->GetSlot(kSlotMsgMan)) : nullptr) messages->DispatchMessage();
}

void EngineMsgDispatcher::moveSmooth()
{
    if (CMapControl* control = mapControl()) control->MoveSmoothStep();
}

void EngineMsgDispatcher::createNetStatusMonitorTimer()
{
    if (watchingNetworkActivity()) return;
    // Set here as well because getInstance comes straight to this method; on the way from
    // networkActivityBegan it is true already.
    activityWatched_ = true;
    // The run loop keeps a repeating timer and the timer keeps the dispatcher, so dropping
    // netStatusTimer_ without invalidating it would stop neither.
    netStatusTimer_ = NSTimer::scheduledTimerWithTimeInterval(
        kNetStatusInterval, shared_from_this(), NX_SEL0(EngineMsgDispatcher, onNetStatusMonitorTimer), nullptr, true);
}

void EngineMsgDispatcher::networkActivityBegan()
{
    // The exchange lets one caller through: of two downloads beginning together, the first reads
    // false and queues the start, the second reads true and returns.
    if (activityWatched_.exchange(true)) return;
    NSThread::performBlockOnMainThread(
        [] {
            // The dispatcher is looked up when the block runs, not when it is queued. If there is
            // none, the flag must go back to false, or later downloads would count as already
            // watched.
            if (auto dispatcher = sharedDispatcher())
                dispatcher->createNetStatusMonitorTimer();
            else
                activityWatched_ = false;
        },
        false);
}

bool EngineMsgDispatcher::stopWatchingUnlessBusy()
{
    // Cleared before the look: a download that begins from now on asks for
    // the poll again, and one that began before is seen busy here.
    activityWatched_ = false;
    if (HttpClientMapIsBusy()) {
        // A download beginning between the clearing and this line may have queued a start;
        // createNetStatusMonitorTimer then finds the timer still valid and returns.
        activityWatched_ = true;
        return false;
    }
    // Expects a timer to be present, as it is when called from that timer's own tick.
    netStatusTimer_->invalidate();
    netStatusTimer_.reset();
    return true;
}

void EngineMsgDispatcher::onNetStatusMonitorTimer()
{
    CVGlobalMan* man = GetGlobalMan();
    if (!man || !man->GetSlot(kSlotHttpClients)) {
        stopWatchingUnlessBusy();
        return;
    }
    UIApplication& application = UIApplication::sharedApplication();
    if (HttpClientMapIsBusy()) {
        showingIndicator_ = true;
        application.setNetworkActivityIndicatorVisible(true);
        return;
    }
    if (showingIndicator_) {
        showingIndicator_ = false;
        // The dispatcher's claim ends above even when the application's own requests keep the
        // indicator up; hiding it is then left to them.
        if (!NXNetworkActivity::isNetworkActivityIndicatorVisible()) application.setNetworkActivityIndicatorVisible(false);
    }
    // Hiding and stopping can share a tick: a download seen at one tick and finished by the next
    // has its indicator hidden and the poll ended at that second tick.
    stopWatchingUnlessBusy();
}

// Several result types may share one message: 7 and 45 both give kApiPoi. VIZOnSearchResult passes
// a 0 on too, so the notifier is also called for types without a message.
int VIZApiMessageForResultType(int resultType)
{
    switch (resultType) {
    case 7:
    case 11:
    case 12:
    case 21:
    case 45:
        return kApiPoi;
    case 14:
        return kApiTransit;
    case 20:
        return kApiDriving;
    case 31:
        return kApiWalking;
    case 44:
        return kApiAddress;
    case -1:
        return kApiNetworkState;
    case 35:
        return kApiGeocode;
    case 23:
        return kApiRouteAddresses;
    case 507:
        return kApiOfflineCities;
    case 506:
        return kApiSuggestion;
    default:
        return 0;
    }
}

// Both ends are included: 10 stays 10, 11 and 14 become 100, 15 stays 15.
int VIZApiErrorForEngineError(int error) { return error >= 11 && error <= 14 ? 100 : error; }

int VIZOnSearchResult(int resultType, int error)
{
    // The notifier reads the answer from the slot it was filed in, so a
    // message tells the slot's newest announcement once, never an older
    // announcement with a newer answer.
    CEngineRoot* root = GetGlobalMan() ? GetEngineRoot() : nullptr;
    // A refused announcement still counts as handled. Without a root or a search manager there is
    // nothing to ask, and the result goes straight to the notifier.
    if (root && root->m_pSearchMan && !root->m_pSearchMan->TakeAnnouncement(resultType, error)) return 1;
    VIZNotifier::msgProc(VIZApiMessageForResultType(resultType), VIZApiErrorForEngineError(error), resultType);
    return 1;
}

// Repaint, location and the end of a smooth move are acted on here yet return 0, the same as an
// unknown message; the remaining cases return 1.
int VIZOnEngineUIMessage(void*, int message, int wParam, int lParam)
{
    auto center = NSNotificationCenter::defaultCenter();
    switch (message) {
    case kMsgRepaint:
        repaint();
        return 0;
    case kMsgSearchResult:
        return VIZOnSearchResult(wParam, lParam);
    case kMsgLocation:
        // Whatever nonzero value lParam has, the notifier is told error 200; zero is passed as 0.
        VIZNotifier::msgProc(kApiLocation, lParam ? 200 : 0, 0);
        return 0;
    case kMsgFlingStep:
        if (CMapControl* control = mapControl()) control->OnFlingStep();
        return 1;
    case kMsgSmoothMoveStep:
        // Posted for each step, not just the first, so observers must accept repeats. The step
        // itself is put off by kSmoothMoveDelay, which returns control to the run loop between
        // steps; with no dispatcher it is not taken.
        center->postNotificationName(kNotificationEngineAnimationBegin, nullptr);
        if (auto dispatcher = sharedDispatcher())
            dispatcher->performSelector(NX_SEL0(EngineMsgDispatcher, moveSmooth), nullptr,
                                        EngineMsgDispatcher::kSmoothMoveDelay);
        return 1;
    case kMsgRouteStep:
        if (CMapControl* control = mapControl()) control->FollowRouteStep(wParam, lParam);
        return 1;
    case kMsgSmoothMoveEnd:
        center->postNotificationName(kNotificationEngineAnimationEnd, nullptr);
        return 0;
    case kMsgOfflineProgress:
        // The report's two parameters travel unmapped in the places that a search result uses for
        // its error and result type.
        VIZNotifier::msgProc(kApiOffline, wParam, lParam);
        return 1;
    default:
        return 0;
    }
}

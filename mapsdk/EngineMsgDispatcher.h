#pragma once
// The bridge that brings the engine's queued messages onto the main thread:
// every message queued posts "NotificationEngineMessage" on the posting
// thread; the dispatcher answers each with one dispatch on the main thread,
// never waiting. The priority ring's handler turns repaints, animation
// steps, search results and offline reports into interface effects. The
// dispatcher also keeps the status-bar activity indicator in step with the
// engine's downloads, and tells the engine when the network is reachable
// again.

#include <atomic>
#include <memory>

#include "platform/foundation/NSTimer.h"
#include "platform/systemconfiguration/SCNetworkReachability.h"

class Reachability;

class EngineMsgDispatcher : public NSObject {
public:
    // Made on the first call (main thread only) and kept until released.
    static std::shared_ptr<EngineMsgDispatcher> getInstance();
    static void releaseInstance();
    ~EngineMsgDispatcher() override;

    void registerNotification();
    void unRegisterNotification();
    // Any thread: one dispatchMessage on the main thread, later.
    void onNotificationEngineMessage();
    // One message of the engine's rings, the priority ring first.
    void dispatchMessage();
    // One step of the map's smooth move.
    void moveSmooth();
    // The activity poll: a repeating timer of kNetStatusInterval on the
    // current run loop, unless one runs.
    void createNetStatusMonitorTimer();
    // Shows the indicator while an engine download runs. It hides only the
    // indicator it showed itself, and not while the application's own HTTP
    // requests show it, so the screens' indicator stays theirs. With no
    // download running and nothing of its own shown, the poll stops until
    // the next download begins: a client at rest has no timer to wake for.
    void onNetStatusMonitorTimer();
    // Any thread: an engine download began connecting. The poll starts on
    // the main thread unless it runs, so the indicator shows within one
    // interval of the download's start, as ever.
    static void networkActivityBegan();
    // Whether the poll runs.
    bool watchingNetworkActivity() const { return netStatusTimer_ && netStatusTimer_->isValid(); }
    // Watches the internet connection on the main run loop; each report of
    // it reachable has the engine ask its missing tiles at once. The handle
    // reports to the dispatcher alone: a monitor's changed notification
    // goes to every observer of its name, and the application takes any
    // monitor's report as its own.
    void startReachabilityMonitor();
    void stopReachabilityMonitor();
    void onReachabilityChanged(SCNetworkReachabilityFlags flags);

    static constexpr NSTimeInterval kNetStatusInterval = 1.0;
    static constexpr NSTimeInterval kSmoothMoveDelay = 0.01;

private:
    // Stops the poll unless a download runs; whether it stopped.
    bool stopWatchingUnlessBusy();

    // Set while the poll runs or is on its way to start: a download that
    // begins meanwhile asks for nothing.
    static inline std::atomic<bool> activityWatched_{false};
    std::shared_ptr<NSTimer> netStatusTimer_;
    bool showingIndicator_ = false;
    SCNetworkReachabilityRef reachabilityRef_;
    // Reads the handle's flags as the application's monitors do.
    std::shared_ptr<Reachability> reachability_;
};

// Engine messages the interface handler posts as notifications.
inline constexpr const char* kNotificationEngineAnimationBegin = "NotificationEngineAnimationBegin";
inline constexpr const char* kNotificationEngineAnimationEnd = "NotificationEngineAnimationEnd";

// The handler of the engine's priority ring: 1 when the message was handled.
int VIZOnEngineUIMessage(void* context, int message, int wParam, int lParam);
// A search result (engine result type, engine error) to the notifier as its
// API message and error, as the search manager's TakeAnnouncement has it:
// announcements of one slot made before the first is told are told once, as
// the newest. 1.
int VIZOnSearchResult(int resultType, int error);
// The notifier's API message for an engine result type; 0 for none.
int VIZApiMessageForResultType(int resultType);
// Engine errors 11 to 14 (nothing found) become 100; others pass.
int VIZApiErrorForEngineError(int error);

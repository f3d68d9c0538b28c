#pragma once
// Whether the network is in use: the class-wide count of request streams
// scheduled on a run loop, and the activity indicator it drives (shown while
// any is, hidden half a second after the last leaves, on the main run loop).

class NXNetworkActivity {
public:
    NXNetworkActivity() = delete;

    // Whether any request has its stream scheduled.
    static bool isNetworkInUse();
    static void setShouldUpdateNetworkActivityIndicator(bool update);
    static void showNetworkActivityIndicator();
    static void hideNetworkActivityIndicator();
    static bool isNetworkActivityIndicatorVisible();
    // The status bar that shows the indicator lies above this library and
    // installs itself here; it is called on the main thread with the state
    // as it is then. Without one the state is only kept.
    static void setNetworkActivityIndicatorPresenter(void (*present)(bool visible));

    // A request's stream was scheduled on a run loop, or left it.
    static void streamScheduled();
    static void streamUnscheduled();
};

#pragma once
// The application delegate: shows the splash, then the start tab set with the
// login screen; builds the PC or the phone tab set when a device has been
// chosen ("reloadTabs"), the start set again on "initView"; and tells the
// parent when the network is gone.
//
// The tab screens live in other libraries: a set is built from the screens
// whose facts place them in it (app/ScreenFacts.h), each made by its maker
// kept there, so a screen not in the program leaves no tab.

#include <memory>
#include <vector>

#include "app/ScreenFacts.h"
#include "app/Ulvo_UITabBar.h"
#include "appshell/SplashViewController.h"
#include "http/Reachability.h"
#include "platform/uikit/NXScreenSlide.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

class VIZGeneralDelegate;
class VIZMapManager;

class nemkAppDelegate : public NSObject, public UIApplicationDelegate, public UITabBarControllerDelegate {
public:
    ~nemkAppDelegate() override;

    // The outlets the main interface file sets.
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<Ulvo_UITabBar> tabBarController;

    // Starts the map engine (the manager lives as long as the process), then
    // shows the splash.
    bool application_didFinishLaunchingWithOptions(UIApplication* application, const id& options) override;
    // The map SDK's general delegate: the network state needs nothing.
    void onGetNetworkState(int) {}
    void firstTime();
    void initView();
    void loadData();
    void reloadTabs();
    void loadTab();
    void reachabilityChanged(const id& notification);

    Reachability* hostReach() const { return hostReach_.get(); }
    SplashViewController* splashViewController() const { return splashViewController_.get(); }
    VIZMapManager* mapManager() const { return mapManager_.get(); }
    bool reachabilityReported() const { return reachabilityReported_; }

private:
    void observeTabNotifications();
    void installTabs(TabSet set);
    void selectHomeTab();
    void showTabs();
    void watchReachability();

    std::shared_ptr<Reachability> hostReach_;
    std::shared_ptr<VIZMapManager> mapManager_;
    // Hands the map SDK's general-delegate calls to this delegate.
    std::shared_ptr<VIZGeneralDelegate> generalDelegate_;
    std::shared_ptr<SplashViewController> splashViewController_;
    // At a logout: the picture of the tabs left, which the start set with
    // the login slides in over, and that slide.
    std::shared_ptr<UIImageView> left_;
    std::unique_ptr<NXScreenSlide> slide_;
    bool reachabilityReported_ = false;
};

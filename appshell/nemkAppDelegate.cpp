#include "appshell/nemkAppDelegate.h"

#include <utility>

#include "app/AppText.h"
#include "app/LoginViewController.h"
#include "app/NavigationBarImage.h"
#include "app/ScreenKit.h"
#include "app/Ulvo.h"
#include "http/NXHTTPRequest.h"
#include "http/NXNetworkActivity.h"
#include "mapsdk/VIZMapManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/NXSnapshot.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "protocol/Constant.h"
#include "protocol/ServiceConfig.h"
#include "ui/ImageDownload.h"
#include "ui/NXAuthenticationDialog.h"
#include "ui/PixPhotoViewController.h"

namespace {

// The main interface file: the window, the tab bar controller and the
// delegate with its two outlets.
const bool registered = (UINib::registerNib("MainWindow",
                                            [](NSObject* owner) -> std::vector<id> {
                                                auto delegate = std::make_shared<nemkAppDelegate>();
                                                delegate->window = UIWindow::initWithFrame(UIScreen::mainScreen().bounds());
                                                delegate->tabBarController = UIViewController::init<Ulvo_UITabBar>();
                                                delegate->tabBarController->delegate = delegate;
                                                if (auto* app = dynamic_cast<UIApplication*>(owner)) app->delegate = delegate;
                                                return {delegate, delegate->window, delegate->tabBarController};
                                            }),
                         true);

class GeneralDelegate final : public VIZGeneralDelegate {
public:
    explicit GeneralDelegate(nemkAppDelegate* app) : app_(app) {}
    void onGetNetworkState(int error) override { app_->onGetNetworkState(error); }

private:
    nemkAppDelegate* app_;  // owns this
};

// The settings keep whether the photo viewer is on screen (the navigation
// bar's drawing reads it); leaving it also ends landscape.
void photoViewerOnScreen(bool onScreen)
{
    if (!onScreen) Constant::setLandScape(false);
    UINavigationBar_CustomImage_setPhotoViewerShown(onScreen);
}

// What the UI components take from the application above them.
void installComponentHooks()
{
    NXAuthenticationDialog::install();
    // Service exchanges and downloads show the status bar's activity
    // indicator while they run.
    NXNetworkActivity::setNetworkActivityIndicatorPresenter(
        [](bool visible) { UIApplication::sharedApplication().setNetworkActivityIndicatorVisible(visible); });
    ImageDownload::setTimeOutSource(&ServiceConfig::timeOutSeconds);
    PixPhotoViewController::setOnScreenHook(&photoViewerOnScreen);
}

}  // namespace

nemkAppDelegate::~nemkAppDelegate()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (hostReach_) hostReach_->stopNotifier();
}

bool nemkAppDelegate::application_didFinishLaunchingWithOptions(UIApplication* application, const id& options)
{
    UINavigationBar::setDrawHook(UINavigationBar_CustomImage_drawRect);
    installComponentHooks();
    mapManager_ = VIZMapManager::init();
    generalDelegate_ = std::make_shared<GeneralDelegate>(this);
    if (!mapManager_ || !mapManager_->start("", generalDelegate_))
        NSLog("%s [Line %d] manager start failed!", "-[nemkAppDelegate application:didFinishLaunchingWithOptions:]", 396);
    splashViewController_ = UIViewController::init<SplashViewController>();
    window->addSubview(splashViewController_->view());
    window->makeKeyAndVisible();
    return true;
}

void nemkAppDelegate::firstTime() { reachabilityReported_ = false; }

void nemkAppDelegate::initView()
{
    // Back at the login: nothing loads for a device until the next login.
    Constant::setSignedIn(false);
    if (slide_) slide_->finish();
    // At a logout the tabs (the device chooser, a tab's screen) are left as
    // they were: the start set with the login slides in over their picture.
    if (tabBarController->isViewLoaded() && tabBarController->view()->window() == window.get()) {
        left_ = UIImageView::initWithImage(NXSnapshotImage(tabBarController->view().get()));
        left_->setFrame(tabBarController->view()->frame());
    }
    const auto views = window->subviews();
    for (const auto& v : views) v->removeFromSuperview();
    loadData();
}

void nemkAppDelegate::reloadTabs()
{
    const auto views = window->subviews();
    for (const auto& v : views) v->removeFromSuperview();
    loadTab();
}

void nemkAppDelegate::observeTabNotifications()
{
    auto center = NSNotificationCenter::defaultCenter();
    center->removeObserver(this, "initView", nullptr);
    center->addObserver(this, NX_SEL0(nemkAppDelegate, initView), "initView", nullptr);
    center->removeObserver(this, "reloadTabs", nullptr);
    center->addObserver(this, NX_SEL0(nemkAppDelegate, reloadTabs), "reloadTabs", nullptr);
}

void nemkAppDelegate::installTabs(TabSet set)
{
    const std::vector<CataloguedScreen> tabs = ScreenCatalogue::tabsOf(set);
    std::vector<std::shared_ptr<UIViewController>> controllers;
    controllers.reserve(tabs.size());
    for (const CataloguedScreen& tabScreen : tabs) {
        const Tab& tab = *tabScreen.facts.tab;
        auto screen = tabScreen.make();
        auto nav = UINavigationController::initWithRootViewController(screen);
        auto setNavigationTitle = [&] {
            if (tab.navigationTitle) nav->setTitle(localized(tab.navigationTitle));
        };
        if (!tab.navigationTitleLast) setNavigationTitle();
        screen->tabBarItem()->image = UIImage::imageNamed(tab.image);
        screen->tabBarItem()->title = localized(tab.itemTitle);
        if (tab.navigationTitleLast) setNavigationTitle();
        controllers.push_back(nav);
    }
    tabBarController->moreNavigationController()->navigationItem()->title = localized("tabbar_more");
    for (const auto& nav : controllers) static_cast<UINavigationController*>(nav.get())->navigationBar()->barStyle = UIBarStyleBlack;
    tabBarController->setViewControllers(std::move(controllers));
}

void nemkAppDelegate::selectHomeTab()
{
    // The login is laid on the home tab: a logout from another tab would
    // otherwise show that tab's screen of the start set, loading behind a
    // login nobody sees, and no way to log in.
    const auto& buttons = tabBarController->buttons();
    if (tabBarController->currentSelectedIndex() != 0 && !buttons.empty()) tabBarController->selectedTab(buttons.front().get());
}

void nemkAppDelegate::showTabs()
{
    auto left = std::exchange(left_, nullptr);
    UIViewController::Controllers coming;
    if (left) {
        window->addSubview(left);
        // As a pushed screen, the tabs' screens hear did-appear once in place.
        coming = UIViewController::beginAppearanceTransitionInTree(tabBarController->view().get(), true, true, true);
    }
    window->addSubview(tabBarController->view());
    window->makeKeyAndVisible();
    if (!left) return;
    slide_ = std::make_unique<NXScreenSlide>(*window, tabBarController->view(), NXScreenSlide::Way::In, NXScreenSlide::Edge::Right,
                                             nullptr, nullptr, [left, coming] {
                                                 left->removeFromSuperview();
                                                 UIViewController::endAppearanceTransitions(coming);
                                             });
}

void nemkAppDelegate::watchReachability()
{
    auto center = NSNotificationCenter::defaultCenter();
    center->removeObserver(this, kReachabilityChangedNotification, nullptr);
    center->addObserver(this, NX_SEL(nemkAppDelegate, reachabilityChanged), kReachabilityChangedNotification, nullptr);
    // One monitor at a time: the one replaced stops reporting, so a change
    // is told once.
    if (hostReach_) hostReach_->stopNotifier();
    hostReach_ = Reachability::reachabilityWithHostName(Ulvo::probeHost());
    const bool notifying = hostReach_ && hostReach_->startNotifier();
    // The screens' network test answers from it, never from a monitor that
    // would look the host up when asked.
    Ulvo::watchNetworkWith(notifying ? hostReach_ : nullptr);
}

void nemkAppDelegate::loadData()
{
    observeTabNotifications();
    installTabs(TabSet::Start);
    selectHomeTab();
    auto pushLogin = [this] {
        auto login = UIViewController::init<LoginViewController>();
        login->setHidesBottomBarWhenPushed(true);
        const auto& tabs = tabBarController->viewControllers();
        if (tabs.empty()) return;
        auto* home = static_cast<UINavigationController*>(tabs.front().get());
        home->view();  // the login goes into its views, so it hears that it appears
        home->pushViewController(login, true);
    };
    // At a logout the login is on the home tab before the tabs show, so the
    // start set's home page never shows behind it: it neither loads for a
    // device nobody has logged in to nor tells that it could not. At the
    // start the tabs first appear with their home page, as the custom tab
    // bar is built from the tab bar where it shows then.
    const bool slides = left_ != nullptr;
    if (slides) pushLogin();
    showTabs();
    watchReachability();
    if (!slides) pushLogin();
    NSNotificationCenter::defaultCenter()->postNotificationName("hideCustomTabBar", nullptr);
}

void nemkAppDelegate::loadTab()
{
    observeTabNotifications();
    const PlistValue kind = NSUserDefaults::standardUserDefaults()->objectForKey("DeviceType");
    const bool pc = kind.string() && *kind.string() == "PC";
    installTabs(pc ? TabSet::PC : TabSet::Phone);
    showTabs();
    watchReachability();
}

void nemkAppDelegate::reachabilityChanged(const id& notification)
{
    auto note = std::dynamic_pointer_cast<NSNotification>(notification);
    auto reach = note ? std::dynamic_pointer_cast<Reachability>(note->object()) : nullptr;
    if (reach && reach->currentReachabilityStatus() == NotReachable) {
        const NSString text = localized(reachabilityReported_ ? "tabbar_connectfail" : "tabbar_netnotlink");
        flash(window.get(), text);
    }
    reachabilityReported_ = true;
}

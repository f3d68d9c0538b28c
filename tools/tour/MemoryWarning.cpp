#include "tools/tour/MemoryWarning.h"

#include <functional>

#include "app/LoginViewController.h"
#include "engine/render/MapControl.h"
#include "engine/root/EngineRoot.h"
#include "mapsdk/VIZMapView.h"
#include "platform/uikit/NXKeyboardView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIViewController.h"
#include "tools/snapshot/Snapshot.h"
#include "tools/tour/MapRoad.h"
#include "tools/tour/TabSet.h"

namespace tour {

namespace {

// Long enough for what shows for a few seconds after a screen appears (the
// hour grid's hint, five seconds) to go.
constexpr NSTimeInterval kRest = 6;

bool seen(const UIView& v)
{
    for (const UIView* at = &v; at; at = at->superview())
        if (at->hidden() || at->alpha() < 0.01) return false;
    return true;
}

// Another screen laid inside the screen's view, if any.
const UIViewController* laidInside(UIViewController& screen)
{
    const UIViewController* found = nullptr;
    std::function<void(const UIView&)> look = [&](const UIView& v) {
        for (const auto& sub : v.subviews()) {
            if (found) return;
            if (sub->viewController() && sub->viewController() != &screen) found = sub->viewController();
            else look(*sub);
        }
    };
    look(*screen.view());
    return found;
}

// The navigation on top of the window: the tab set's chosen one, or one laid
// over the tab set (a presented navigation). Else why it cannot be left.
std::string navigationOnTop(NXUITestDriver& driver, UITabBarController& tabs, UINavigationController*& nav, UIView*& shown)
{
    const auto& layers = driver.window()->subviews();
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        // The keyboard lies over the screen it types into and holds no one.
        if (!seen(**layer) || dynamic_cast<NXKeyboardView*>(layer->get())) continue;
        shown = layer->get();
        if (shown == tabs.view().get()) {
            nav = dynamic_cast<UINavigationController*>(tabs.selectedViewController().get());
            return nav ? "" : "the tab shows no navigation";
        }
        UIViewController* over = shown->viewController();
        nav = dynamic_cast<UINavigationController*>(over);
        if (nav) return "";
        if (!over) return "a " + NSStringFromClass(*shown).str() + " laid over the whole window takes every touch until it goes";
        return "a screen laid over the tab set (" + NSStringFromClass(*over).str() + ") is left only by its own buttons";
    }
    return "nothing on screen";
}

// What keeps the screen from being left; "" when nothing does. An alert or
// sheet takes every touch until it is answered. The keyboard, a row's Delete
// button, a message fading and an exchange on its way hold no one.
std::string heldBy(NXUITestDriver& driver)
{
    if (driver.visibleAlert()) return "an alert or sheet waits for an answer";
    return "";
}

// A window point in the middle of a view.
CGPoint middleOf(const UIView& v)
{
    return v.convertPoint(CGPointMake(v.bounds().size.width / 2, v.bounds().size.height / 2), nullptr);
}

// The touch that brings back on return what leaving puts away: the keyboard
// (a tap on the field typed into) or a row's Delete button (a tap on the
// row's delete control in editing mode, else a swipe leftwards along the
// row). The screen is built again where it was, so window points hold.
std::function<void()> fingerToBringBack(NXUITestDriver& driver)
{
    if (auto* field = dynamic_cast<UIView*>(driver.window()->firstResponder())) {
        const CGPoint at = middleOf(*field);
        return [&driver, at] { if (!driver.window()->firstResponder()) driver.tapAt(at); };
    }
    UITableView* table = driver.find<UITableView>([](UITableView& t) { return t.rowShowingDeleteConfirmation().has_value(); });
    if (!table) return [] {};
    const auto cell = table->cellForRowAtIndexPath(*table->rowShowingDeleteConfirmation());
    if (!cell) return [] {};
    const bool editing = table->editing();
    const CGPoint at = editing && cell->deleteControl() ? middleOf(*cell->deleteControl()) : middleOf(*cell);
    return [&driver, at, editing] {
        if (driver.find<UITableView>([](UITableView& t) { return t.rowShowingDeleteConfirmation().has_value(); })) return;
        if (editing) driver.tapAt(at);
        else driver.swipe(CGPointMake(at.x + 60, at.y), CGPointMake(at.x - 60, at.y));
    };
}

// Why the screen on top of the navigation cannot be left; "" when it can.
std::string whyNotLeft(Tour& tour, UIViewController* top)
{
    // The login lays its forms, its help and the device chooser inside its
    // own view; what it lays there is left only by its own buttons.
    if (const UIViewController* over = dynamic_cast<LoginViewController*>(top) ? laidInside(*top) : nullptr)
        return "a screen laid over the login (" + NSStringFromClass(*over).str() + ") is left only by its own buttons";
    // An answer on its way is let come first, so that whether the screen is
    // left does not depend on how fast it came. A reply held back is let go
    // by the road after its stop; resting for the picture cannot wait for it.
    letExchangesEnd(tour);
    if (!exchangesEnded()) return "an exchange is held on its way";
    return "";
}

// Whether a map on screen is locating the parent.
bool locating(NXUITestDriver& driver)
{
    return driver.find<VIZMapView>([](VIZMapView& map) { return map.showsUserLocation() && seen(map); }) != nullptr;
}

// The exchanges end, their replies are shown, the map's tiles come and
// what shows for a few seconds (hints, fades) has gone.
void rest(Tour& tour)
{
    tour.waitFor([] {
        mapengine::CEngineRoot* root = mapengine::GetEngineRoot();
        return !root || !root->m_pMapControl || !root->m_pMapControl->IsFetchingTiles();
    }, "the map's tiles", 180);
    letExchangesEnd(tour);
    // An exchange a timer started while the clock moved shows its reply,
    // and its loading box fades, after it: rest again until a whole rest
    // passes with no exchange.
    for (int round = 0; round < 5; ++round) {
        const size_t exchanges = tour.service.exchanges().size();
        tour.driver.advanceClock(kRest);
        letExchangesEnd(tour);
        if (tour.service.exchanges().size() == exchanges) break;
    }
    tour.driver.layout();
}

// What the navigation shows, below the status bar, whose clock and activity
// indicator are the application's.
snapshot::Image picture(Tour& tour, UIView* shown)
{
    rest(tour);
    return snapshot::renderView(shown);
}

// The screen whose facts say it shows at the stop what it does not keep, if any.
const CataloguedScreen* notKeptAt(const std::vector<CataloguedScreen>& screens, const std::string& name)
{
    for (const CataloguedScreen& screen : screens)
        for (const char* stop : screen.facts.comesBackOtherwiseAt)
            if (name == stop) return &screen;
    return nullptr;
}

std::string keeps(const CataloguedScreen& screen) { return screen.name + " keeps " + screen.facts.keeps; }

// What the screens say they keep, one after another.
std::string kept(const std::vector<CataloguedScreen>& screens)
{
    std::string what;
    for (const CataloguedScreen& screen : screens) what += (what.empty() ? "" : "; ") + keeps(screen);
    return what;
}

}  // namespace

WarningCheck checkMemoryWarning(Tour& tour, const std::vector<CataloguedScreen>& screens, const std::string& name,
                                const std::filesystem::path& stopPicture)
{
    auto* app = dynamic_cast<nemkAppDelegate*>(UIApplication::sharedApplication().delegate.lock().get());
    UITabBarController* tabs = app ? app->tabBarController.get() : nullptr;
    if (!tabs || !tabs->isViewLoaded() || !tabs->view()->window()) return {WarningCheck::NotLeft, "no tab set on screen"};
    if (std::string why = heldBy(tour.driver); !why.empty()) return {WarningCheck::NotLeft, why};
    UINavigationController* nav = nullptr;
    UIView* shown = nullptr;
    if (std::string why = navigationOnTop(tour.driver, *tabs, nav, shown); !why.empty()) return {WarningCheck::NotLeft, why};
    if (!nav->topViewController()) return {WarningCheck::NotLeft, "the navigation shows no screen"};
    if (std::string why = whyNotLeft(tour, nav->topViewController().get()); !why.empty()) return {WarningCheck::NotLeft, why};

    const std::function<void()> bringBack = fingerToBringBack(tour.driver);
    const snapshot::Image before = picture(tour, shown);
    const bool locatingBefore = locating(tour.driver);
    const size_t depth = nav->viewControllers().size();
    nav->pushViewController(UIViewController::init<UIViewController>(), false);
    rest(tour);
    UIApplication::sharedApplication().receiveMemoryWarning();
    nav->popViewControllerAnimated(false);
    if (nav->viewControllers().size() != depth) return {WarningCheck::Changed, "the plain screen pushed over it did not go"};
    // A map built again may locate the parent anew (the PC tab set's map
    // does at every load); the parent has not moved, so the phone finds them
    // where it found them before.
    if (!locatingBefore && locating(tour.driver)) deliverFix(tour);
    // Back from the screen laid over it, the screen may fetch what it shows
    // again; the finger comes once that has settled.
    rest(tour);
    bringBack();
    const snapshot::Image after = picture(tour, shown);
    if (const CataloguedScreen* otherwise = notKeptAt(screens, name)) return {WarningCheck::ComesBackOtherwise, keeps(*otherwise)};
    const auto same = snapshot::matches(before, after);
    if (same) return {};
    const std::string stem = (stopPicture.parent_path() / stopPicture.stem()).string();
    snapshot::writePng(stem + "-before-warning.png", before);
    snapshot::writePng(stem + "-after-warning.png", after);
    return {WarningCheck::Changed, std::string(same.message()) + " (" + stopPicture.stem().string() + "-after-warning.png; " + kept(screens) + ")"};
}

}  // namespace tour

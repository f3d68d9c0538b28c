// The tour's stops on the location map: opened from the phone's home page on
// the phone's latest position with its callout, the day picker, the day's
// places with the time list, a time chosen, the list of places, the parent's
// own position from a scripted fix, the satellite map and the plane map
// pinched out to the region around Beijing; and the PC tab
// set's map tab. The map engine's hosts are the map-service and location
// doubles on 127.0.0.1, from the tour's start (tools/tour/main.cpp).

#include "app/AppText.h"
#include "pc/HomeViewCtrl.h"
#include "mapsdk/Paopao.h"
#include "mapsdk/VIZAnnotationView.h"
#include "phone/MapController.h"
#include "phone/PhoneHomeViewCtrl.h"
#include "tools/tour/MapRoad.h"
#include "tools/tour/TabSet.h"

namespace {

using tour::pinTagged;
using tour::settle;

UIButton* timeButton(MapController* map, const char* time)
{
    for (const auto& v : map->_scroll->subviews())
        if (auto* b = dynamic_cast<UIButton*>(v.get()); b && b->titleForState(UIControlStateNormal) == NSString(time)) return b;
    return nullptr;
}

// A tap on one of the map's buttons; a button that takes no finger ends the tour.
void press(tour::Tour& tour, UIButton* button, const std::string& what)
{
    if (!tour.driver.tap(button)) throw tour::Failure(what + " takes no finger");
}

// The options button opens or closes the panel of the map type, the time
// list and the list of places.
void setOptionsOpen(tour::Tour& tour, MapController* map, bool open)
{
    if (map->_verPanelOpt->isPopup() != open) press(tour, map->btnOptions.get(), "the options button");
    tour.driver.advanceClock(0.5);
}

// The level at which the region around Beijing fills the screen.
constexpr int kRegionLevel = 7;

using tour::deliverFix;
using tour::openLocationPanel;

}  // namespace

NX_TOUR_STEP(270, "PC map tab")
{
    tour::selectTab<PCMapController>(tour);
    auto* map = tour::screen<PCMapController>(tour, "PC map tab");
    deliverFix(tour);
    tour.waitFor([&] { return pinTagged(map, 0) != nullptr; }, "the own position's address");
    settle(tour);
    tour.stop("pc-map", "The PC tab set's map tab: the parent's own position");
    tour::selectTab<HomeViewCtrl>(tour);
}

NX_TOUR_STEP(460, "location map")
{
    auto* nav = static_cast<UINavigationController*>(tour::tabBar()->viewControllers().front().get());
    nav->popToRootViewControllerAnimated(false);
    tour::selectTab<PhoneHomeViewCtrl>(tour);
    settle(tour);
    auto* map = tour::openLocationMap(tour);
    tour.stop("map-latest", "The phone's latest position, a purple pin");
    auto latest = pinTagged(map, MapController::kLatestPinTag);
    if (!tour.driver.tap(tour.require(map->_mapView->viewForAnnotation(latest).get(), "the latest position's pin")))
        throw tour::Failure("the latest position's pin cannot be tapped");
    auto callout = [&]() -> PaopaoBaseView* {
        auto pin = map->_mapView->viewForAnnotation(latest);
        return pin ? dynamic_cast<PaopaoBaseView*>(pin->paopaoView().get()) : nullptr;
    };
    tour.require(callout(), "callout after the pin's tap");
    tour.driver.advanceClock(1);
    tour.stop("map-callout", "Its address in the callout");
    auto* bubble = tour.require(callout(), "callout a second after the pin's tap");
    tour.driver.tap(bubble->paopaoButton());
    tour.driver.advanceClock(0.5);
    tour.stop("map-callout-pressed", "The callout pressed: it closes, its pin handed to the screen");

    tour.driver.advanceClock(2);
    openLocationPanel(tour, map);
    tour.driver.tap(map->btnDeshistory.get());
    tour.driver.advanceClock(1);
    auto* picker = tour.require(map->pickerView(), "day picker");
    tour.stop("map-day-picker", "Choosing a day");
    tour.driver.tap(tour.require(tour.driver.find<UIButton>([&](UIButton& b) {
        return b.isDescendantOfView(picker) && b.titleForState(UIControlStateNormal) == localized("mapdatepickerview_ok");
    }), "the day picker's OK"));
    settle(tour);
    setOptionsOpen(tour, map, true);
    press(tour, map->btnTimeSearch.get(), "the time list's button");
    tour.driver.advanceClock(0.5);
    tour.stop("map-day-places", "The day's places as green pins, its times in the list");
    if (UIButton* noon = timeButton(map, "12:00")) {
        tour.driver.tap(noon);
        settle(tour);
        tour.stop("map-time", "A time chosen: its place red and centred");
    }
    press(tour, map->btnLocSearch.get(), "the places' button");
    settle(tour);
    if (auto* list = dynamic_cast<PosSelectViewController*>(map->navigationController()->modalViewController().get())) {
        tour.stop("map-places", "The day's places as a list");
        if (!tour.driver.tapRow(list->_table.get(), NSIndexPath::indexPathForRow(0, 0)))
            throw tour::Failure("the first place cannot be tapped");
        settle(tour);
    }

    tour::showOwnPosition(tour, map);
    tour.stop("map-own", "The parent's own position, reverse-geocoded, a red pin");
    setOptionsOpen(tour, map, true);
    press(tour, map->btnMapMode.get(), "the map type's button");
    settle(tour);
    tour.stop("map-satellite", "The satellite map");

    // Back on the plane map with the panels closed, pinched out as a user
    // would until the coast of the Bohai Sea, the rivers and the borders
    // around Beijing show: at street level the coarse geography has nothing
    // to draw.
    setOptionsOpen(tour, map, true);
    press(tour, map->btnMapMode.get(), "the map type's button");
    setOptionsOpen(tour, map, false);
    if (map->_verPanelLoc->isPopup() && !tour.driver.tapBarButtonItem(map->navigationItem()->rightBarButtonItem.get()))
        throw tour::Failure("the location panel's button takes no finger");
    tour.driver.advanceClock(0.5);
    settle(tour);
    // The map's view is built again after a stop: its scroll view is looked
    // up at every pinch.
    auto mapScroll = [&] {
        return tour.require(tour.driver.find<UIScrollView>([&](UIScrollView& sv) {
            return sv.isDescendantOfView(map->_mapView.get());
        }), "the map's scroll view");
    };
    const int street = map->_mapView->zoomLevel();
    const CGRect scrolled = mapScroll()->frame();
    const CGPoint middle = CGPointMake(scrolled.size.width / 2, scrolled.size.height / 2);
    while (map->_mapView->zoomLevel() > kRegionLevel) {
        const int before = map->_mapView->zoomLevel();
        tour.driver.pinch(mapScroll(), before - kRegionLevel >= 2 ? 0.3 : 0.7, middle);
        settle(tour);
        if (map->_mapView->zoomLevel() >= before) throw tour::Failure("the map does not zoom out on a pinch");
    }
    tour.stop("map-region", "Pinched out: Beijing between the mountains and the Bohai Sea");
    // The engine is shared by every map screen: the street level is given back.
    while (map->_mapView->zoomLevel() < street) {
        const int before = map->_mapView->zoomLevel();
        tour.driver.pinch(mapScroll(), street - before >= 2 ? 3.0 : 1.3, middle);
        settle(tour);
        if (map->_mapView->zoomLevel() <= before) throw tour::Failure("the map does not zoom in on a pinch");
    }
    if (!tour.driver.tapBarButtonItem(map->navigationItem()->leftBarButtonItem.get()))
        throw tour::Failure("the map's Back takes no finger");
    settle(tour);
}

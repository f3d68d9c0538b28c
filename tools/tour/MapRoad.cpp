/*
 * Walks the tour through the location map: opening it from the home page, opening its panel, and
 * asking for the parent's own position. Each step taps or delivers something, waits for the pin or
 * object that proves it arrived, and mostly ends in settle(), which alternates real time for
 * replies with virtual time for timers. The engine must already run before its address cache can
 * be pointed at the doubles.
 */
#include "mapsdk/IphoneGPSMan.h"
#include "tools/tour/MapRoad.h"

#include <arpa/inet.h>

#include "engine/root/EngineRoot.h"
#include "engine/data/GpsProviders.h"
#include "engine/render/MapControl.h"
#include "phone/MapController.h"
#include "phone/PhoneHomeViewCtrl.h"
#include "platform/corelocation/CoreLocation.h"
#include "platform/foundation/NSThread.h"
#include "tools/map-double/LocationService.h"
#include "tools/map-double/MapDouble.h"
#include "tools/tour/TabSet.h"

namespace tour {

void useMapDoubles(const mapdouble::MapDouble& maps, const mapdouble::LocationService& locations)
{
    mapengine::CEngineRoot* root = mapengine::GetEngineRoot();
    if (!root) throw Failure("no map engine");
    // Address and port go in network byte order, the form sockets use.
    root->m_hostAddrCache.SetAt("map.vuriv.com", 80, htonl(INADDR_LOOPBACK), htons(maps.port()));
    root->m_hostAddrCache.SetAt("loc.map.vuriv.com", 80, htonl(INADDR_LOOPBACK), htons(locations.port()));
}

void gateClockOnMapEngine(NXUITestDriver& driver)
{
    driver.setClockGate(0.1, [&driver] {
        if (!mapengine::HttpClientMapIsBusy()) return;
        driver.pumpUntil([] { return !mapengine::HttpClientMapIsBusy(); }, 10);
        // A condition that is never true makes the pump run for its whole time.
        driver.pumpUntil([] { return false; }, 0.02);  // the replies' messages are handled
    });
}

void settle(Tour& tour, NSTimeInterval quiet)
{
    // Worker threads end first, so that what they post is there for the run loop to handle.
    NSThread::joinDetachedThreads(10);
    tour.driver.pumpUntil([] { return false; }, quiet);
    // Real-data tiles are drawn as they are asked for: a screen of them takes
    // longer than the other answers.
    tour.waitFor([] {
        mapengine::CEngineRoot* root = mapengine::GetEngineRoot();
        // With no engine or no map control there are no tiles to wait for.
        return !root || !root->m_pMapControl || !root->m_pMapControl->IsFetchingTiles();
    }, "the map's tiles", 180);
    letExchangesEnd(tour);
    // Moving the clock can fire timers that start new exchanges, so each of the first two steps is
    // followed by another pump and wait. The three steps add up to 4 virtual seconds.
    tour.driver.advanceClock(0.5);
    tour.driver.pumpUntil([] { return false; }, quiet);
    letExchangesEnd(tour);
    tour.driver.advanceClock(2.5);
    tour.driver.pumpUntil([] { return false; }, quiet);
    letExchangesEnd(tour);
    tour.driver.advanceClock(1.0);
}

std::shared_ptr<MapPointAnnotion> pinTagged(MapController* map, int tag)
{
    // Annotations of other classes fail the cast and are passed over; the first pin with the tag
    // wins.
    for (const auto& a : map->_mapView->annotations())
        if (auto pin = std::dynamic_pointer_cast<MapPointAnnotion>(a); pin && pin->tag() == tag) return pin;
    return nullptr;
}

MapController* openLocationMap(Tour& tour, NSTimeInterval quiet)
{
    auto* home = screen<PhoneHomeViewCtrl>(tour, "phone home page");
    if (!tour.driver.tap(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kLocationButtonTag)))
        throw Failure("the location button cannot be tapped");
    settle(tour, quiet);
    auto* map = screen<MapController>(tour, "location map");
    tour.waitFor([&] { return pinTagged(map, MapController::kLatestPinTag) != nullptr; }, "the phone's latest position");
    // Settles once more for whatever the pin's arrival set off.
    settle(tour, quiet);
    return map;
}

void deliverFix(Tour& tour)
{
    // Positioning starts only some time after the tap that asks for it, so the fix waits until a
    // location manager exists.
    tour.waitFor([] { return IphoneGPSMan::getInstance()->locationManager() != nullptr; }, "positioning");
    auto fixes = std::dynamic_pointer_cast<CLScriptedLocationProvider>(CLLocationCopyProvider());
    // The cast gives null when another kind of provider is installed.
    if (!fixes) throw Failure("no scripted positions");
    fixes->deliver(CLLocationCoordinate2DMake(39.9087, 116.3975), 65);
}

void openLocationPanel(Tour& tour, MapController* map)
{
    // A panel already open skips the tap, so the call can be repeated.
    if (!map->_verPanelLoc->isPopup() && !tour.driver.tapBarButtonItem(map->navigationItem()->rightBarButtonItem.get()))
        throw Failure("the location panel's button takes no finger");
    tour.driver.advanceClock(0.5);
}

void showOwnPosition(Tour& tour, MapController* map)
{
    openLocationPanel(tour, map);
    // The tap comes before the fix, because deliverFix() waits for positioning to run.
    tour.driver.tap(map->btnMyLoc.get());
    deliverFix(tour);
    // The own position's pin is the one tagged 0.
    tour.waitFor([&] { return pinTagged(map, 0) != nullptr; }, "the own position's address");
    settle(tour);
}

}  // namespace tour

#pragma once
// What a user meets around the phone's location map, for the tour's steps
// and the soak: the engine asking the map doubles, the map opened from the
// phone's home page, its pins, and the map let settle.

#include <memory>

#include "tools/tour/Tour.h"

class MapController;
class MapPointAnnotion;

namespace mapdouble {
class LocationService;
class MapDouble;
}  // namespace mapdouble

namespace tour {

// The engine, started by the application, asks these doubles from here on;
// Failure when the application started no engine.
void useMapDoubles(const mapdouble::MapDouble& maps, const mapdouble::LocationService& locations);
// Every move of the driver's clock first lets the map engine's requests end
// and their replies be handled, a tenth of a second at a time. The status bar
// shows the activity indicator when the engine has a request on its way at
// its once-a-second look; requests go out at taps and at the engine's 100 ms
// steps, and the virtual clock must not run past a reply that takes real
// time, or the pictures would depend on how fast the doubles answered.
void gateClockOnMapEngine(NXUITestDriver& driver);
// Lets the workers answer, the tiles come and the messages fade. `quiet` is
// the real time the run loop is given for answers between the clock's steps.
void settle(Tour& tour, NSTimeInterval quiet = 0.3);
// The map's pin with the tag, if it shows one.
std::shared_ptr<MapPointAnnotion> pinTagged(MapController* map, int tag);
// Taps the location button of the phone's home page on screen and waits for
// the location map with the phone's latest position.
MapController* openLocationMap(Tour& tour, NSTimeInterval quiet = 0.3);
// Opens the location map's panel of location buttons, unless it is open.
void openLocationPanel(Tour& tour, MapController* map);
// A fix of the parent's phone in central Beijing from the scripted provider
// the location managers use, once positioning runs.
void deliverFix(Tour& tour);
// On the location map: the location panel's My Location, a fix, and the
// parent's own position reverse-geocoded under its pin, settled.
void showOwnPosition(Tour& tour, MapController* map);

}  // namespace tour

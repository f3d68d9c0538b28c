// demo-client: the client in its window against doubles on free loopback
// ports: the service double with the demo account (unless NX_SERVICE_HOST
// names a service) and the map doubles, which the map engine is pointed at
// once the launch has started it; the parent's own position comes from a
// demo walk (DemoWalk.h). The map double's geography is read on a thread of
// its own while the window opens and the splash runs: only a map needs it,
// and a window closed before it is read ends the program at once.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/display/NXDisplay.h"
#include "platform/foundation/NXHomeLock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "tools/map-double/Geography.h"
#include "tools/map-double/LocationService.h"
#include "tools/map-double/MapDouble.h"
#include "tools/demo-client/DemoWalk.h"
#include "tools/service-double/DemoAccount.h"
#include "tools/tour/MapRoad.h"

int main(int argc, char** argv)
{
    // One client per home folder, before any double starts.
    if (!NXTakeHomeForLife("demo-client")) return 1;
    std::unique_ptr<servicedouble::ServiceDouble> service;
    if (!std::getenv("NX_SERVICE_HOST")) {
        service = std::make_unique<servicedouble::ServiceDouble>();
        servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).serve(*service);
        setenv("NX_SERVICE_HOST", "127.0.0.1", 1);
        setenv("NX_SERVICE_PORT", std::to_string(service->port()).c_str(), 1);
    }
    mapdouble::MapDouble maps;
    mapdouble::serveRealDataTiles(maps);
    std::thread([] {
        if (!mapdouble::Geography::get())
            std::fprintf(stderr, "demo-client: the geography packages are missing (scripts/setup); the map shows test patterns\n");
    }).detach();
    mapdouble::LocationService locations;
    const std::string walkPath = DemoWalk::scriptPath();
    auto walk = std::make_shared<DemoWalk>(walkPath);
    if (walk->read())
        CLLocationSetProvider(walk);
    else
        std::fprintf(stderr, "demo-client: the walk %s cannot be read; no position comes\n", walkPath.c_str());
    // Runs in the first pass of the main run loop, after the launch started the engine.
    NSRunLoop::mainRunLoop()->performBlock([&] {
        try {
            tour::useMapDoubles(maps, locations);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "demo-client: %s\n", e.what());
        }
    });
    // The doubles' threads end with the process: nothing they do outlives it.
    NXEndProcess(NXWindowApplicationMain(argc, argv));
}

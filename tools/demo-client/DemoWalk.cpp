#include "tools/demo-client/DemoWalk.h"

#include <cstdlib>

std::string DemoWalk::scriptPath()
{
    const char* given = std::getenv("NX_LOCATION_SCRIPT");
    return given && *given ? given : NX_DEMO_WALK;
}

void DemoWalk::locationUpdatesStarted()
{
    // Read afresh, the script plays again from its first line.
    if (loadScript(path_)) CLScriptedLocationProvider::locationUpdatesStarted();
}

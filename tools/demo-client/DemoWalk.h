#pragma once
// The parent's own position in the demo client, which a desktop has no
// source of: a walk in the location stand-in's script form (the map demo's
// walk from 天安门 to 王府井, or the script NX_LOCATION_SCRIPT names), played
// from its start each time positioning starts. The location map takes one
// fix per "My position" and stops, so a walk played once would leave every
// "My position" after its end locating with nothing to come.

#include <string>
#include <utility>

#include "platform/corelocation/CoreLocation.h"

class DemoWalk : public CLScriptedLocationProvider {
public:
    // The walk named by NX_LOCATION_SCRIPT, else the map demo's.
    static std::string scriptPath();

    explicit DemoWalk(std::string path) : path_(std::move(path)) {}
    // Reads the script, as each start does: false when it cannot be read.
    bool read() { return loadScript(path_); }
    void locationUpdatesStarted() override;

private:
    std::string path_;
};

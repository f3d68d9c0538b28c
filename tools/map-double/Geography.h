// Real geography for the double's real-data tiles, read from what Debian
// ships: country and province outlines (land, coastlines and borders) from
// gmt-dcw (dcw-gmt.nc) and rivers from gmt-gshhg-low (binned_river_l.nc),
// both through libnetcdf. Rivers are few and kept as points in map units
// (the double's own projection). Outlines are millions of vertices: they keep
// the packages' 16-bit steps (4 bytes a vertex instead of 16) and only their
// bounds in map units; a ring's points are projected when a tile needs them,
// by the same arithmetic, and the rings drawn lately are kept projected.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/map-double/MapProjection.h"

namespace mapdouble {

struct Line {
    std::vector<Point> points;  // map units
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// A ring of an outline: a run of the outline's steps.
struct Ring {
    size_t first = 0;
    size_t count = 0;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;  // map units
};

struct Outline {
    std::string code;  // "CN", "CNBJ", ...
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // A step s stands for lonMin + s / lonScale degrees (lat alike).
    double lonMin = 0, lonScale = 1, latMin = 0, latScale = 1;
    std::vector<uint16_t> lon, lat;  // every ring's steps, back to back
    std::vector<Ring> rings;

    // The step at `at` in map units.
    Point point(size_t at) const;
};

class Geography {
public:
    // The shared instance, loaded on first use (callers meanwhile wait for
    // it); null when the packages are not installed.
    static const Geography *get();

    // The ring's points in map units. Any thread.
    std::shared_ptr<const std::vector<Point>> points(const Outline &outline, const Ring &ring) const;

    std::vector<Outline> countries;
    std::vector<Outline> provinces;  // of China
    std::vector<Line> rivers;

private:
    bool load();

    // The rings projected lately, the most recent first, up to
    // kProjectedPoints points in all.
    static constexpr size_t kProjectedPoints = 2'000'000;
    using Projected = std::pair<const Ring *, std::shared_ptr<const std::vector<Point>>>;
    mutable std::mutex projectedLock_;
    mutable std::list<Projected> projected_;
    mutable std::unordered_map<const Ring *, std::list<Projected>::iterator> projectedIndex_;
    mutable size_t projectedPoints_ = 0;
};

} // namespace mapdouble

/*
 * Loads outlines and rivers from installed NetCDF files and turns their longitudes and latitudes
 * into map units. The first call of get() runs load(), which lists the outline codes, reads an
 * outline for each and then reads the binned rivers. Rivers are projected at once, while outlines
 * keep their raw steps and are projected ring by ring through points(). Outline bounds, ring
 * points and rivers all go through project(), so they agree with each other. After loading, what
 * changes is the cache of projected rings, which threads share under projectedLock_.
 */
#include "tools/map-double/Geography.h"

#include <malloc.h>
#include <netcdf.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mapdouble {

namespace {

constexpr const char *kDcwFile = "/usr/share/gmt-dcw/dcw-gmt.nc";
constexpr const char *kDcwCountries = "/usr/share/gmt-dcw/dcw-countries.txt";
constexpr const char *kDcwStates = "/usr/share/gmt-dcw/dcw-states.txt";
constexpr const char *kGshhgFolder = "/usr/share/gmt-gshhg/";

void bound(Line &line) {
    // Starts inside out so that the first point sets both ends. A line without points would keep
    // this inverted box.
    line.minX = line.minY = 1e300;
    line.maxX = line.maxY = -1e300;
    for (const Point &p : line.points) {
        line.minX = std::min(line.minX, p.x);
        line.maxX = std::max(line.maxX, p.x);
        line.minY = std::min(line.minY, p.y);
        line.maxY = std::max(line.maxY, p.y);
    }
}

// The far north and south are flattened onto the 74-degree parallels:
// nothing there matters for these maps.
Point project(double lon, double lat) {
    lat = std::clamp(lat, -74.0, 74.0);
    // Longitudes past half a turn are pinned, not wrapped: 190 would become 180. A caller counting
    // from 0 to 360 folds them first, as readBinned does.
    lon = std::clamp(lon, -180.0, 180.0);
    return mapUnitsFromLonLat(mapDatumFromGcj02({lon, lat}));
}

// One DCW outline: the lon and lat arrays of 16-bit steps over the
// outline's box; 65535 in lon starts a new ring.
bool readOutline(int nc, const std::string &code, Outline &out) {
    int lonId = 0;
    int latId = 0;
    // NetCDF calls return 0 on success, so a nonzero result means failure. A code with no outline
    // in the file ends here and load() passes over it.
    if (nc_inq_varid(nc, (code + "_lon").c_str(), &lonId) || nc_inq_varid(nc, (code + "_lat").c_str(), &latId)) {
        return false;
    }
    nc_get_att_double(nc, lonId, "min", &out.lonMin);
    nc_get_att_double(nc, lonId, "scale", &out.lonScale);
    nc_get_att_double(nc, latId, "min", &out.latMin);
    nc_get_att_double(nc, latId, "scale", &out.latScale);
    int dim = 0;
    size_t length = 0;
    nc_inq_vardimid(nc, lonId, &dim);
    nc_inq_dimlen(nc, dim, &length);
    std::vector<unsigned short> lon(length), lat(length);
    if (nc_get_var_ushort(nc, lonId, lon.data()) || nc_get_var_ushort(nc, latId, lat.data())) {
        return false;
    }
    out.code = code;
    out.lon.reserve(length);
    out.lat.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        // Markers are not stored, so first and count index out.lon, not the file's array. Steps
        // 65535, 10, 20, 65535, 30 give the rings {0, 2} and {2, 1}. Data that does not start with
        // a marker still gets a first ring.
        if (lon[i] == 65535 || out.rings.empty()) {
            out.rings.push_back(Ring{out.lon.size(), 0});
            if (lon[i] == 65535) {
                continue;
            }
        }
        out.lon.push_back(lon[i]);
        out.lat.push_back(lat[i]);
        ++out.rings.back().count;
    }
    out.minX = out.minY = 1e300;
    out.maxX = out.maxY = -1e300;
    for (Ring &ring : out.rings) {
        // A ring with no steps keeps these inverted bounds, which leave the outline's own box
        // unchanged. The loop needs lonMin, the scales and the steps in place, since point() reads
        // them.
        ring.minX = ring.minY = 1e300;
        ring.maxX = ring.maxY = -1e300;
        for (size_t at = ring.first; at < ring.first + ring.count; ++at) {
            const Point p = out.point(at);
            ring.minX = std::min(ring.minX, p.x);
            ring.maxX = std::max(ring.maxX, p.x);
            ring.minY = std::min(ring.minY, p.y);
            ring.maxY = std::max(ring.maxY, p.y);
        }
        out.minX = std::min(out.minX, ring.minX);
        out.maxX = std::max(out.maxX, ring.maxX);
        out.minY = std::min(out.minY, ring.minY);
        out.maxY = std::max(out.maxY, ring.maxY);
    }
    return true;
}

// The codes of a DCW list file: countries "AS CN China" give "CN", states
// "CN BJ Beijing" give "CNBJ" (only China's with a prefix).
std::vector<std::string> codes(const char *path, const std::string &country) {
    std::vector<std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string first, second;
        fields >> first >> second;
        // An empty country selects the country-list form, where a second field that is not two
        // characters long is skipped. A file that cannot be opened yields no codes.
        if (country.empty() && second.size() == 2) {
            out.push_back(second);
        } else if (!country.empty() && first == country && !second.empty()) {
            out.push_back(first + second);
        }
    }
    return out;
}

// Reads a whole one-dimensional variable into out. The count of dimensions is checked before their
// ids are fetched, because dims has room for two. T is expected to be a 2-byte or 4-byte integer,
// its size choosing the getter.
template <class T>
bool readVar(int nc, const char *name, std::vector<T> &out) {
    int id = 0;
    int dims[2];
    int n = 0;
    if (nc_inq_varid(nc, name, &id) || nc_inq_varndims(nc, id, &n) || n != 1 || nc_inq_vardimid(nc, id, dims)) {
        return false;
    }
    size_t length = 0;
    nc_inq_dimlen(nc, dims[0], &length);
    out.resize(length);
    if constexpr (sizeof(T) == 2) {
        return nc_get_var_short(nc, id, reinterpret_cast<short *>(out.data())) == NC_NOERR;
    } else {
        return nc_get_var_int(nc, id, reinterpret_cast<int *>(out.data())) == NC_NOERR;
    }
}

// GSHHG's binned lines: bins of a fixed size numbered from the north-west,
// segments per bin, points as 16-bit steps of the bin from its south-west
// corner.
bool readBinned(const std::string &path, std::vector<Line> &lines) {
    int nc = 0;
    if (nc_open(path.c_str(), NC_NOWRITE, &nc)) {
        return false;
    }
    std::vector<int> binSize, binsLon, firstSegment, firstPoint;
    std::vector<short> segments, points, dx, dy;
    bool ok = readVar(nc, "N_points_for_a_segment", points) && readVar(nc, "Bin_size_in_minutes", binSize) &&
              readVar(nc, "N_bins_in_360_longitude_range", binsLon) &&
              readVar(nc, "Id_of_first_segment_in_a_bin", firstSegment) && readVar(nc, "N_segments_in_a_bin", segments) &&
              readVar(nc, "Id_of_first_point_in_a_segment", firstPoint) &&
              readVar(nc, "Relative_longitude_from_SW_corner_of_bin", dx) &&
              readVar(nc, "Relative_latitude_from_SW_corner_of_bin", dy);
    // The arrays are copies by now, so the file is closed here once for success and failure alike.
    nc_close(nc);
    if (!ok || binSize.empty() || binsLon.empty() || binsLon[0] <= 0) {
        return false;
    }
    double size = binSize[0] / 60.0;
    for (size_t bin = 0; bin < firstSegment.size() && bin < segments.size(); ++bin) {
        // Bins run eastwards along rows that go down from the pole. With 600-minute bins, size is
        // 10 degrees and 36 bins go round; bin 37 is then column 1 of row 1, with west 10 and
        // south 90 - 2 * 10 = 70.
        double west = static_cast<double>(bin % static_cast<size_t>(binsLon[0])) * size;
        double south = 90.0 - static_cast<double>(bin / static_cast<size_t>(binsLon[0]) + 1) * size;
        // The file's 16-bit values are read as signed shorts; the cast restores counts above
        // 32767, which would otherwise be negative and end the loop at once.
        for (int s = 0; s < static_cast<unsigned short>(segments[bin]); ++s) {
            size_t segment = static_cast<size_t>(firstSegment[bin]) + static_cast<size_t>(s);
            if (segment >= points.size() || segment >= firstPoint.size()) {
                break;
            }
            Line line;
            for (int p = 0; p < static_cast<unsigned short>(points[segment]); ++p) {
                size_t at = static_cast<size_t>(firstPoint[segment]) + static_cast<size_t>(p);
                if (at >= dx.size() || at >= dy.size()) {
                    break;
                }
                // Step 65535 is the far edge of the bin, so in a 10-degree bin with west 10, step
                // 13107 is a fifth of the way: 12 degrees.
                double lon = west + static_cast<unsigned short>(dx[at]) * size / 65535.0;
                double lat = south + static_cast<unsigned short>(dy[at]) * size / 65535.0;
                // Bins count eastwards from 0, project() expects -180 to 180: 190 becomes -170.
                line.points.push_back(project(lon > 180 ? lon - 360 : lon, lat));
            }
            // A single point draws nothing. The bounds are taken before the move empties the line.
            if (line.points.size() > 1) {
                bound(line);
                lines.push_back(std::move(line));
            }
        }
    }
    return true;
}

} // namespace

// With lonMin 70 and lonScale 1000, step 2500 is 72.5 degrees. The index is not checked.
Point Outline::point(size_t at) const { return project(lonMin + lon[at] / lonScale, latMin + lat[at] / latScale); }

// Looks the ring up in the cache, or projects it and puts it in front. The key is the ring's
// address, so pass a ring that lives in countries or provinces: a temporary copy's address could
// later belong to another ring and bring back the wrong points.
std::shared_ptr<const std::vector<Point>> Geography::points(const Outline &outline, const Ring &ring) const {
    {
        std::lock_guard lock(projectedLock_);
        auto found = projectedIndex_.find(&ring);
        if (found != projectedIndex_.end()) {
            // Moves the node to the front without invalidating its iterator, so the index entry
            // stays right.
            projected_.splice(projected_.begin(), projected_, found->second);
            return found->second->second;
        }
    }
    // Projected outside the lock: tiles are drawn on many threads.
    auto points = std::make_shared<std::vector<Point>>();
    points->reserve(ring.count);
    for (size_t at = ring.first; at < ring.first + ring.count; ++at) {
        points->push_back(outline.point(at));
    }
    std::lock_guard lock(projectedLock_);
    // Another thread may have projected the same ring meanwhile. Its entry then stays and this
    // caller returns its own equal points; a second insertion would count the points twice and
    // leave a node the index does not reach.
    if (projectedIndex_.count(&ring) == 0) {
        projected_.emplace_front(&ring, points);
        projectedIndex_[&ring] = projected_.begin();
        projectedPoints_ += points->size();
        // The newest ring stays, however long it is.
        while (projectedPoints_ > kProjectedPoints && projected_.size() > 1) {
            // With 1,500,000 points kept, a new ring of 700,000 makes 2,200,000, and rings leave
            // from the back until the total is within 2,000,000. The index entry goes before the
            // node that holds its key. Callers still holding dropped points keep them through the
            // shared pointer.
            projectedPoints_ -= projected_.back().second->size();
            projectedIndex_.erase(projected_.back().first);
            projected_.pop_back();
        }
    }
    return points;
}

bool Geography::load() {
    int nc = 0;
    if (nc_open(kDcwFile, NC_NOWRITE, &nc)) {
        return false;
    }
    for (const std::string &code : codes(kDcwCountries, "")) {
        Outline outline;
        if (readOutline(nc, code, outline)) {
            countries.push_back(std::move(outline));
        }
    }
    for (const std::string &code : codes(kDcwStates, "CN")) {
        Outline outline;
        if (readOutline(nc, code, outline)) {
            provinces.push_back(std::move(outline));
        }
    }
    nc_close(nc);
    std::string folder = kGshhgFolder;
    // Without a single country the rivers are not read and loading fails; missing provinces alone
    // do not fail it.
    const bool read = !countries.empty() && readBinned(folder + "binned_river_l.nc", rivers);
    // Reading left the heap full of freed buffers (the packages' arrays, the
    // library's caches): hand them back, so that what stays resident is what
    // is kept.
    malloc_trim(0);
    return read;
}

const Geography *Geography::get() {
    static std::once_flag once;
    static std::unique_ptr<Geography> shared;
    // A failed load also counts as the one call: shared stays null and later callers get null
    // without another try.
    std::call_once(once, [] {
        auto geography = std::make_unique<Geography>();
        if (geography->load()) {
            shared = std::move(geography);
        }
    });
    return shared.get();
}

} // namespace mapdouble

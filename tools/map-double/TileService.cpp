// Tile packs in the test-pattern mode: "?type=<kind>&l=<level>&c=x_y,...".
#include <cstdlib>
#include <optional>

#include "tools/map-double/MapDouble.h"
#include "tools/map-double/TilePack.h"
#include "tools/map-double/TilePattern.h"

namespace mapdouble {

namespace {

constexpr size_t kOversizedPack = 260000;  // past the engine's 256,000-byte buffer
constexpr int kFirstTrafficLevel = 10;     // traffic below this level: empty tiles

// The names ending in "H" share the pattern of the plain ones. Logging and fault lookup still use
// the name as requested, so a fault set for "m256" is asked for under that name and not under
// "m256H".
std::optional<TileKind> kindOf(const std::string &type) {
    if (type == "m256" || type == "m256H") {
        return TileKind::Map;
    }
    if (type == "sate" || type == "sateH" || type == "rawsate" || type == "rawsateH") {
        return TileKind::Satellite;
    }
    if (type == "tra" || type == "trahis") {
        return TileKind::Traffic;
    }
    return std::nullopt;  // "m128" and anything else are not served
}

// The place in a pack of `count` tiles the fault names, or nullopt when the
// pack has no such place.
std::optional<size_t> faultPlace(const Fault &fault, size_t count) {
    // A negative tile number counts from the end: in a pack of 5, -1 is place 4, while -6 comes to
    // -1 and names nothing.
    const long long place = fault.tile < 0 ? static_cast<long long>(count) + fault.tile : fault.tile;
    // The sign is tested before the cast, which would turn a negative place into a huge one.
    if (place < 0 || static_cast<size_t>(place) >= count) {
        return std::nullopt;
    }
    return static_cast<size_t>(place);
}

// Works on the tiles before they are encoded, so the header's offsets and sizes agree with the
// damaged tiles and the pack itself stays well formed.
void applyPackFault(const Fault &fault, std::vector<PackEntry> &tiles) {
    const std::optional<size_t> place = faultPlace(fault, tiles.size());
    if (!place) {
        return;
    }
    std::optional<std::string> &bytes = tiles[*place].bytes;
    switch (fault.kind) {
    case Fault::Kind::MissingTile:
        bytes.reset();
        break;
    case Fault::Kind::EmptyTile:
        // An empty tile differs from a missing one: it is encoded with a real offset and size 0,
        // not with offset -1.
        bytes = std::string();
        break;
    case Fault::Kind::CorruptTile:
        // The PNG signature stays, so a decoder tries and fails on the rest.
        if (bytes && bytes->size() > 8) {
            // The length stays as it was, and the filler depends on the index alone, so a corrupt
            // tile is the same on each run.
            for (size_t i = 8; i < bytes->size(); ++i) {
                (*bytes)[i] = static_cast<char>(0x5A ^ i);
            }
        }
        break;
    default:
        break;
    }
}

// Works on the encoded pack, where the header and the bytes can be made to disagree. The count
// must be the number of tiles encoded, as the word positions are derived from it.
void applyHeaderFault(const Fault &fault, std::string &pack, size_t count) {
    switch (fault.kind) {
    case Fault::Kind::OversizedPack:
        // The min keeps the subtraction from wrapping: a pack already at or past the limit gets
        // nothing added.
        pack.append(kOversizedPack - std::min(pack.size(), kOversizedPack), '\0');
        break;
    case Fault::Kind::CountTooLarge:
        // The word at byte 4 is the tile count. The entries and the header length keep their true
        // values, so the count contradicts them.
        putInt(pack, 4, 41);
        break;
    case Fault::Kind::HeaderTooShort:
        // The stated header length is one 8-byte entry short: for 3 tiles it says 24 where the
        // header takes 32.
        putInt(pack, 0, static_cast<int>(8 + 8 * count) - 8);
        break;
    case Fault::Kind::OffsetPastEnd:
        if (const std::optional<size_t> place = faultPlace(fault, count)) {
            // Only the offset word is overwritten and the size stays. For place 2 that is the word
            // at byte 24.
            putInt(pack, 8 + 8 * *place, 0x7FFFFFF0);
        }
        break;
    case Fault::Kind::PatchWord:
        // The patch is made only if all four bytes lie within the pack, as putInt() does no bounds
        // check of its own.
        if (fault.after + 4 <= pack.size()) {
            putInt(pack, fault.after, fault.value);
        }
        break;
    case Fault::Kind::EmptyBody:
        pack.clear();
        break;
    default:
        break;
    }
}

std::optional<Resource> tilePack(const Query &query, MapDouble &double_) {
    if (!query.has("type") || !query.has("c")) {
        return std::nullopt;
    }
    LoggedRequest entry{"tile", query.url, query.get("type"), std::atoi(query.get("l").c_str()),
                        splitList(query.get("c"), ',')};
    // Recorded before the checks below, so refused and redirected requests are logged too, and a
    // client that follows a redirect appears twice.
    double_.record(entry);
    std::optional<TileKind> kind = kindOf(entry.type);
    // A level that is not a number is read as 0 and refused here with the unknown ones.
    if (!kind || entry.level < 3 || entry.level > 18) {
        Resource refused("unknown tile kind or level", testserver::RelayServer::Mode::Status);
        refused.status = 404;
        return refused;
    }
    // The "moved" mark added to the new address ends the redirect: the second request carries it
    // and is served, where without it the client would be sent round for ever.
    if (const int redirect = double_.tileRedirect(); redirect != 0 && !query.has("moved")) {
        Resource moved("", testserver::RelayServer::Mode::Redirect);
        moved.status = redirect;
        moved.location = query.url + "&moved=1";
        return moved;
    }
    std::vector<PackEntry> tiles;
    for (const std::string &key : entry.keys) {
        long long x = 0;
        long long y = 0;
        // A key that cannot be parsed still gets an entry, as a missing tile, so that the places
        // in the pack match the places in the request's list.
        if (!parseTileKey(key, x, y) || double_.isWithheld(entry.level, key)) {
            tiles.push_back({std::nullopt});
        } else if (*kind == TileKind::Traffic && entry.level < kFirstTrafficLevel) {
            tiles.push_back({std::string()});
        } else {
            tiles.push_back({patternTile(*kind, entry.level, x, y)});
        }
    }
    // Asked for only once a pack is certain to be built, so a refusal or a redirect does not take
    // a fault meant for a pack.
    std::optional<Fault> fault = double_.takeFault(entry.type, entry.level);
    if (fault) {
        applyPackFault(*fault, tiles);
    }
    std::string pack = encodePack(tiles);
    Resource resource(pack);
    resource.headers = testserver::Headers{{"Content-Type", "application/octet-stream"}};
    if (fault) {
        // The one fault passes through three stages: the tiles before encoding, the encoded header
        // here, then the transport. The first two ignore the kinds they have no case for.
        applyHeaderFault(*fault, resource.body, tiles.size());
        applyTransportFault(*fault, resource);
    }
    return resource;
}

} // namespace

std::vector<std::string> splitList(const std::string &text, char separator) {
    std::vector<std::string> parts;
    size_t at = 0;
    // An empty list gives one empty part, and "a,,b" gives three. In a tile request such an empty
    // key ends up as a missing tile.
    while (at <= text.size()) {
        size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return parts;
}

bool parseTileKey(const std::string &key, long long &x, long long &y) {
    // The search starts at index 1 so that x has at least one character: "_5" is rejected.
    size_t bar = key.find('_', 1);
    if (bar == std::string::npos) {
        return false;
    }
    char *end = nullptr;
    x = std::strtoll(key.c_str(), &end, 10);
    // The number must end exactly at the bar, which rejects "12a_5". By then x has been written,
    // so the caller may use the results only when true is returned.
    if (end != key.c_str() + bar) {
        return false;
    }
    y = std::strtoll(key.c_str() + bar + 1, &end, 10);
    // Both an empty y, as in "12_", and trailing text, as in "12_5x", are rejected; "-3_7" gives
    // -3 and 7.
    return *end == '\0' && end != key.c_str() + bar + 1;
}

void addTileService(MapDouble &double_) { double_.addService(tilePack); }

} // namespace mapdouble

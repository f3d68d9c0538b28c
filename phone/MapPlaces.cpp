#include "phone/MapPlaces.h"

#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>

#include "protocol/ServiceTime.h"

namespace {

NSString fourDecimals(const NSString& degrees) { return NSString::stringWithFormat("%.4f", degrees.doubleValue()); }

// Whether the text is a decimal number as a whole within [-limit, limit].
bool degreesWithin(const NSString& degrees, double limit)
{
    const std::string& text = degrees.str();
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::abs(value) <= limit;
}

}  // namespace

MapPlaceList placeablePositions(const MapPlaceList& positions)
{
    MapPlaceList placeable;
    for (const auto& p : positions)
        if (p && degreesWithin(p->latitude(), 90) && degreesWithin(p->longitude(), 180)) placeable.push_back(p);
    return placeable;
}

MapPlaces groupPositionsByPlace(const MapPlaceList& positions)
{
    if (positions.size() >= 2)
        for (const auto& p : positions) {
            p->setLatitude(fourDecimals(p->latitude()));
            p->setLongitude(fourDecimals(p->longitude()));
        }
    MapPlaces places;
    // The rounded pair of each place seen so far, to its key.
    std::unordered_map<std::string, NSString> keyOfPair;
    for (size_t i = 0; i < positions.size(); ++i) {
        const auto& p = positions[i];
        const std::string pair = p->latitude().str() + "," + p->longitude().str();
        auto at = keyOfPair.try_emplace(pair, NSString(std::to_string(i))).first;
        places[at->second].push_back(p);
    }
    return places;
}

NSString placeTimes(const MapPlaceList& place)
{
    std::string times;
    for (const auto& p : place) times += NSString::stringWithFormat(" %@", hourMinuteOf(p->updateTime())).str();
    return NSString(times);
}

std::shared_ptr<MapMessage> namedPosition(const MapPlaceList& place)
{
    std::shared_ptr<MapMessage> named;
    for (const auto& p : place) {
        const NSString& address = p->address();
        if (!address.isNil() && address.length() > 0 && address != NSString("无")) named = p;
    }
    return named || place.empty() ? named : place.front();
}

NSString hourMinuteOf(const NSString& updateTime)
{
    const auto read = serviceTimeFromString(updateTime);
    return read ? serviceClockString(*read) : NSString();
}

#pragma once
// The positions of a day grouped by place, as the location map shows them:
// positions whose latitudes and longitudes agree to four decimals are one
// place, keyed by the decimal text of its first position's index.

#include <map>
#include <memory>
#include <vector>

#include "protocol/Map.h"

using MapPlaceList = std::vector<std::shared_ptr<MapMessage>>;
// Ordered by the key texts ("10" before "2"), which decides the pins' tags.
using MapPlaces = std::map<NSString, MapPlaceList>;

// The positions a map can place, in list order: latitude and longitude are
// each a decimal number as a whole, within [-90, 90] and [-180, 180]. One
// left out, no number or past the Earth's ranges is on no place.
MapPlaceList placeablePositions(const MapPlaceList& positions);

// Groups in one pass. With two or more positions each position's latitude
// and longitude are rewritten in it as their four-decimal texts, which the
// pins and the position list then show; a single position keeps its texts.
MapPlaces groupPositionsByPlace(const MapPlaceList& positions);

// The place's times, each "HH:mm" after a blank, in list order (" 08:15 09:40").
NSString placeTimes(const MapPlaceList& place);
// The last position of the place with a real address (present, not empty,
// not "无"); the first when none has one.
std::shared_ptr<MapMessage> namedPosition(const MapPlaceList& place);
// The service's "yyyy-MM-dd HH:mm:ss" written as "HH:mm", as the service wrote
// it (no zone conversion); nil when it does not read.
NSString hourMinuteOf(const NSString& updateTime);

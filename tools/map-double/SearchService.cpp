// Searches and routes answered from the Beijing demo data: reverse
// geocoding ("api?...&qt=rgc"), geocoding ("gc"), suggestions ("/su?wd="),
// POI searches ("con", "bd2", "bda", paged by "pn" and "rn"), the city of the
// view ("cen"), driving ("nav"), walking ("walk"), transit ("bse", "bt") and
// route end-point candidates ("nse", "wse").
#include <cmath>
#include <limits>

#include "tools/map-double/MapDouble.h"
#include "tools/mapdemo/DemoData.h"
#include "tools/mapdemo/DemoReplies.h"

namespace mapdouble {

namespace {

// A body padded to this size no longer fits that buffer, so the client's overflow path is the one
// that runs.
constexpr size_t kOversizedBody = 300000;  // past the engine's 256,000-byte search buffer

// The size test comes first because the subtraction would wrap round for a text shorter than the
// tail. Equal strings match, so a base of just "/su" counts.
bool endsWith(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// atoi reads leading digits and gives 0 for text that has none, so "12abc" is 12 and "abc" is 0,
// with no error reported.
int number(const Query &query, const std::string &name) { return std::atoi(query.get(name).c_str()); }

// The demo place nearest to a point in map units.
const mapdemo::Place &nearestPlace(int x, int y) {
    // The list of demo places must not be empty, since the pointer is dereferenced at the end
    // without a test.
    const mapdemo::Place *nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (const mapdemo::Place &place : mapdemo::Places()) {
        double d = std::hypot(static_cast<double>(place.at.x - x), static_cast<double>(place.at.y - y));
        // The comparison is strict, so of two places equally far away the one listed first wins
        // and the answer stays repeatable.
        if (d < best) {
            best = d;
            nearest = &place;
        }
    }
    return *nearest;
}

// "b=x1,y1;x2,y2": whether the view's rectangle holds the city's centre.
bool viewHoldsBeijing(const std::string &bounds) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // All four numbers must be read: "1,2;3" yields three and counts as a view without the city.
    if (std::sscanf(bounds.c_str(), "%d,%d;%d,%d", &x1, &y1, &x2, &y2) != 4) {
        return false;
    }
    mapdemo::Point centre = mapdemo::Beijing().centre;
    // The two corners may come in either order, hence min and max on each axis. A centre exactly
    // on an edge is inside.
    return std::min(x1, x2) <= centre.x && centre.x <= std::max(x1, x2) && std::min(y1, y2) <= centre.y &&
           centre.y <= std::max(y1, y2);
}

std::vector<std::string> splitKeywords(const std::string &text) {
    std::vector<std::string> words;
    size_t at = 0;
    // The bound is inclusive so that an empty last word is kept: "a$b$" gives "a", "b" and "", and
    // an empty text gives one empty word.
    while (at <= text.size()) {
        size_t end = text.find('$', at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return words;
}

// The reply of a search kind; nullopt for a query of no search kind.
std::optional<std::string> reply(const Query &query, std::string &kind) {
    // Suggestions are told by their path, before "qt" is looked at, and get the kind "su", which
    // the log, the faults and searchRequests() use as if it were a "qt" value.
    if (endsWith(query.base, "/su")) {
        kind = "su";
        return mapdemo::SuggestionReply(query.get("wd"));
    }
    // The kind is set even when no case below matches, so it means something to the caller only
    // when a reply comes back.
    kind = query.get("qt");
    if (kind == "rgc") {
        return mapdemo::ReverseGeocodeReply(nearestPlace(number(query, "x"), number(query, "y")).name);
    }
    if (kind == "gc") {
        return mapdemo::GeocodeReply(query.get("wd"));
    }
    if (kind == "con" || kind == "bd2") {
        return mapdemo::PoiSearchReply(kind == "con" ? 11 : 21, query.get("wd"), number(query, "pn"),
                                       number(query, "rn"));
    }
    if (kind == "bda") {
        return mapdemo::MultiPoiReply(splitKeywords(query.get("wd")));
    }
    if (kind == "cen") {
        // A view away from the city still gets well-formed JSON, with an empty result object, so
        // the request counts as answered and is not passed over.
        return viewHoldsBeijing(query.get("b")) ? mapdemo::CurrentCityReply() : std::string("{\"result\":{}}");
    }
    if (kind == "nav") {
        return mapdemo::DriveRouteReply();
    }
    if (kind == "walk") {
        return mapdemo::WalkRouteReply();
    }
    if (kind == "bse" || kind == "bt") {
        return mapdemo::TransitReply();
    }
    if (kind == "nse" || kind == "wse") {
        return mapdemo::RouteAddrReply();
    }
    return std::nullopt;
}

} // namespace

// Faults of the body and the stall are handled here; the rest go on to applyTransportFault(). The
// resource must already hold its normal reply, since truncation and padding work from it.
void applySearchFault(const Fault &fault, Resource &resource) {
    switch (fault.kind) {
    case Fault::Kind::EmptyBody:
        resource.body.clear();
        break;
    case Fault::Kind::NotJson:
        resource.body = "<html><body>Service unavailable</body></html>";
        break;
    case Fault::Kind::TruncatedBody:
        // Half the length, rounded down, is kept: a 101-byte body is cut to 50 bytes, which leaves
        // the JSON unclosed.
        resource.body.resize(resource.body.size() / 2);
        break;
    case Fault::Kind::OversizedBody:
        // The padding is trailing blanks, which JSON allows, so the size is the only thing wrong
        // with the reply. A 1,000-byte body gets 299,000 of them.
        resource.body.append(kOversizedBody - resource.body.size(), ' ');
        break;
    case Fault::Kind::ReplaceBody:
        resource.body = fault.text;
        break;
    case Fault::Kind::Stall:
        // The body stays whole; only the way it is delivered changes.
        resource.mode = testserver::RelayServer::Mode::Slow;
        resource.delay = testserver::Millis(fault.millis);
        break;
    default:
        applyTransportFault(fault, resource);
        break;
    }
}

// Shared with the street address service, so both log and fail alike. The kind is the key by which
// a fault is looked up and also the type written to the log.
Resource searchReply(MapDouble &self, const Query &query, const std::string &body, const std::string &kind) {
    Resource resource(body);
    resource.headers.add("Content-Type", "text/javascript; charset=utf-8");
    if (std::optional<Fault> fault = self.takeFault(kind)) {
        applySearchFault(*fault, resource);
    }
    // The entry is recorded after the fault is applied but whether or not there was one, so a
    // request answered with a broken reply is still logged.
    LoggedRequest entry;
    entry.service = "search";
    entry.url = query.url;
    entry.type = kind;
    self.record(std::move(entry));
    return resource;
}

void addSearchService(MapDouble &double_) {
    double_.addService([](const Query &query, MapDouble &self) -> std::optional<Resource> {
        std::string kind;
        std::optional<std::string> body = reply(query, kind);
        // Returning nullopt declines the request and does so before searchReply(), so a query of
        // no search kind takes no fault and leaves no search entry in the log.
        if (!body) {
            return std::nullopt;
        }
        return searchReply(self, query, *body, kind);
    });
}

int searchRequests(MapDouble &double_, const std::string &qt) {
    int count = 0;
    for (const std::string &key : double_.relay().keys()) {
        Query query = Query::parse(key);
        // "su" is matched by path, as reply() does it, and other kinds by their "qt" value. The
        // count comes from the relay's keys, not from the log that searchReply() fills.
        if ((qt == "su" && endsWith(query.base, "/su")) || (qt != "su" && query.get("qt") == qt)) {
            ++count;
        }
    }
    return count;
}

} // namespace mapdouble

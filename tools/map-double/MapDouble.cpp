/*
 * Answers the relay's URLs from an ordered list of services, and lets a test steer those answers.
 * answer() parses the URL and asks the services in turn; the first one that returns a resource
 * wins. Faults, held types, the withheld tile and the request log are state shared between the
 * test and the services, guarded by mutex_. Services can draw on it through the MapDouble they are
 * handed. applyTransportFault() translates a fault into the relay's delivery settings.
 */
#include "tools/map-double/MapDouble.h"

namespace mapdouble {

Query Query::parse(const std::string &url) {
    Query query;
    query.url = url;
    size_t mark = url.find('?');
    query.base = url.substr(0, mark);
    if (mark == std::string::npos) {
        return query;
    }
    std::string rest = url.substr(mark + 1);
    size_t at = 0;
    // An empty pair, as between the && of "a=1&&b", is skipped, and b gets an empty value. Values
    // are decoded but names are kept as written, and a repeated name keeps its last value.
    while (at <= rest.size()) {
        size_t end = rest.find('&', at);
        std::string pair = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t eq = pair.find('=');
        if (!pair.empty()) {
            query.values[pair.substr(0, eq)] =
                eq == std::string::npos ? "" : testserver::RelayServer::decode(pair.substr(eq + 1));
        }
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return query;
}

// A missing name and an empty value look the same to the caller; look in values to tell them
// apart.
std::string Query::get(const std::string &name) const {
    auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
}

MapDouble::MapDouble(size_t recordLimit, size_t answerLimit, testserver::Millis idleLimit)
    : recordLimit_(recordLimit),
      relay_(testserver::Server::Options{.ioTimeout = idleLimit, .recordLimit = recordLimit}, answerLimit) {
    // This order is the order of asking. The provider is set last, so the relay cannot ask before
    // the services are in place.
    addTileService(*this);
    addStreetAddressService(*this);
    addSearchService(*this);
    addOfflineService(*this);
    addPoiBkgService(*this);
    relay_.setProvider([this](const std::string &url) { return answer(url); });
}

void MapDouble::addService(Service service) {
    std::lock_guard<std::mutex> lock(mutex_);
    services_.push_back(std::move(service));
}

// Goes ahead of the built-in services, so it can take over URLs they would answer.
void MapDouble::addServiceFirst(Service service) {
    std::lock_guard<std::mutex> lock(mutex_);
    services_.insert(services_.begin(), std::move(service));
}

void MapDouble::publishOfflineRelease() {
    // Raised before the relay forgets: in the other order, an answer made between the two steps
    // could be kept with the old release.
    ++offlineRelease_;
    // The relay keeps what the services answered: the old versions go.
    relay_.forgetProvided();
}

void MapDouble::withholdTile(int level, const std::string &key) {
    // There is one slot, so withholding a second tile gives back the first.
    std::lock_guard<std::mutex> lock(mutex_);
    withheld_.emplace(level, key);
}

void MapDouble::giveWithheldTile() {
    std::lock_guard<std::mutex> lock(mutex_);
    withheld_.reset();
}

bool MapDouble::isWithheld(int level, const std::string &key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return withheld_ && withheld_->first == level && withheld_->second == key;
}

void MapDouble::holdAnswers(const std::string &type, size_t tail) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A type already held keeps its first gate and tail; replacing the gate would leave earlier
    // answers waiting on one that release() no longer reaches.
    held_.try_emplace(type, Hold{std::make_shared<std::atomic<bool>>(false), tail});
}

void MapDouble::release(const std::string &type) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = held_.find(type); it != held_.end()) {
        // Answers already handed out share this gate, so it must open before the entry goes.
        // Erasing the entry lets later answers of the type through unheld.
        it->second.gate->store(true);
        held_.erase(it);
    }
}

void MapDouble::pushFault(Fault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(fault);
}

// Takes the oldest fault whatever kind or level it is limited to.
std::optional<Fault> MapDouble::takeFault() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (faults_.empty()) {
        return std::nullopt;
    }
    Fault fault = faults_.front();
    faults_.pop_front();
    return fault;
}

std::optional<Fault> MapDouble::takeFault(const std::string &kind, int level) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        // An empty only and a negative level match anything. With a fault for kind "a" at level 3
        // queued before an unlimited one, asking for "b" at level 5 takes the second and leaves
        // the first queued.
        if ((it->only.empty() || it->only == kind) && (it->level < 0 || it->level == level)) {
            Fault fault = *it;
            faults_.erase(it);
            return fault;
        }
    }
    return std::nullopt;
}

void MapDouble::record(LoggedRequest entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(std::move(entry));
    // One entry comes in at a time, so dropping one is enough. A limit of 0 keeps nothing.
    if (log_.size() > recordLimit_) {
        log_.pop_front();
    }
}

std::vector<LoggedRequest> MapDouble::log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {log_.begin(), log_.end()};
}

std::optional<Resource> MapDouble::answer(const std::string &url) {
    Query query = Query::parse(url);
    std::vector<Service> services;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied so that the services run without the lock: they may call record() or takeFault(),
        // which lock mutex_ themselves, and it is not recursive.
        services = services_;
    }
    for (const Service &service : services) {
        if (std::optional<Resource> resource = service(query, *this)) {
            if (resource->mode == testserver::RelayServer::Mode::Redirect && !resource->location) {
                // Appended with &, so the URL is expected to have a query already; the changed URL
                // tells the moved request from the first.
                resource->location = url + "&moved=1";
            }
            // The relay asks one answer at a time: the latest entry is this one's.
            std::lock_guard<std::mutex> lock(mutex_);
            // If the service logged nothing, the last entry belongs to some other request;
            // comparing URLs keeps that entry's type from holding this answer.
            if (!log_.empty() && log_.back().url == url) {
                if (auto held = held_.find(log_.back().type); held != held_.end()) {
                    resource->heldUntil = held->second.gate;
                    resource->heldTail = held->second.tail;
                }
            }
            return resource;
        }
    }
    return std::nullopt;
}

void applyTransportFault(const Fault &fault, Resource &resource) {
    using Mode = testserver::RelayServer::Mode;
    // The fault's after is a cut-off point for DropMidBody but a chunk size for SlowLink and
    // Chunked. Kinds not listed leave the resource untouched, for the service itself to act on.
    switch (fault.kind) {
    case Fault::Kind::Delay:
        resource.mode = Mode::Slow;
        resource.delay = testserver::Millis(fault.millis);
        break;
    case Fault::Kind::DropMidBody:
        resource.mode = Mode::DropMidBody;
        resource.dropAfter = fault.after;
        resource.drops = fault.drops;
        break;
    case Fault::Kind::SlowLink:
        resource.mode = Mode::Trickle;
        resource.chunkSize = fault.after;
        resource.delay = testserver::Millis(fault.millis);
        break;
    case Fault::Kind::Gateway:
        resource.mode = Mode::Gateway;
        break;
    case Fault::Kind::Refused:
        resource.mode = Mode::Status;
        resource.status = 404;
        break;
    case Fault::Kind::Chunked:
        resource.mode = Mode::Chunked;
        resource.chunkSize = fault.after;
        resource.delay = testserver::Millis(fault.millis);
        break;
    case Fault::Kind::NoLength:
        resource.mode = Mode::NoLengthThenClose;
        break;
    case Fault::Kind::Redirect:
        // The double fills in where (answer()): the query moved.
        resource.mode = Mode::Redirect;
        resource.status = 302;
        // answer() fills in a location only where none is set, so an earlier one is cleared.
        resource.location.reset();
        break;
    case Fault::Kind::ServerError:
        resource.mode = Mode::FailFirst;
        resource.status = 503;
        resource.drops = fault.drops;
        break;
    default:
        break;
    }
}

} // namespace mapdouble

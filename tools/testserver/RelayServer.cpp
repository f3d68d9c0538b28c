/*
 * Serves stored resources by key and spoils the answers as each resource's mode asks. A request's
 * key is looked up with take, which hands out a private copy and advances the counters; if nothing
 * is stored, provide asks the provider, stores its answer, and take runs again. The answer is then
 * written from the copy, without holding a lock, so a slow or held one does not block other
 * connections. One mutex guards resources and records, a second one serialises provider calls and
 * is taken first.
 */
#include "tools/testserver/RelayServer.h"

#include <algorithm>
#include <cstdlib>

namespace testserver {

namespace {

// How often a held answer looks whether it may go.
constexpr Millis kHoldPoll{2};

// Waits until the resource is let go; false when the server stopped.
bool awaitRelease(Connection &connection, const RelayServer::Resource &resource) {
    // Without a flag this returns true at once. The wait goes through the connection's delay,
    // whose false result ends it, so a flag that is never set cannot keep a stopping server
    // waiting.
    while (resource.heldUntil && !resource.heldUntil->load()) {
        if (!connection.delay(kHoldPoll)) {
            return false;
        }
    }
    return true;
}

const char *kGatewayPage =
    "<?xml version=\"1.0\"?>"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" \"http://www.wapforum.org/DTD/wml_1.1.xml\">"
    "<wml><card id=\"gw\" onenterforward=\"/continue\"><p>Please wait</p></card></wml>";

// A single "bytes=a-b" (or "bytes=a-") range; false when absent or malformed.
bool parseRange(const std::string &field, size_t &first, size_t &last) {
    // "bytes=5-" gives first 5 and last SIZE_MAX, which the caller cuts to the body. "bytes=-5" is
    // refused, since strtoull takes the minus as a sign and no '-' follows the number; "bytes=5-2"
    // is refused as reversed. The caller then sends the whole body.
    if (field.rfind("bytes=", 0) != 0) {
        return false;
    }
    const char *text = field.c_str() + 6;
    char *end = nullptr;
    first = std::strtoull(text, &end, 10);
    if (end == text || *end != '-') {
        return false;
    }
    const char *rest = end + 1;
    last = *rest ? std::strtoull(rest, &end, 10) : SIZE_MAX;
    return last >= first;
}

} // namespace

// The server starts in the body, once the members are initialised, because its handler uses this
// object from other threads.
RelayServer::RelayServer(Server::Options options, size_t providedLimit)
    : providedLimit_(providedLimit), recordLimit_(options.recordLimit), options_(options) {
    restart();
}

void RelayServer::stop() { server_->stop(); }

void RelayServer::restart() {
    if (server_) {
        // The old server has to let go of the port before the new one is built: make_unique
        // constructs the new server while the old object still exists.
        server_->stop();
    }
    server_ = std::make_unique<Server>(
        [this](const Request &request, Connection &connection) { handle(request, connection); }, options_);
    // Storing the bound port in the options makes later restarts ask for the same one, even if the
    // first start left the choice to the system.
    options_.port = port_ = server_->port();
}

void RelayServer::forgetProvided() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string &key : provided_) {
        resources_.erase(key);
        // With the count gone, a gateway resource made anew shows its page again.
        gatewaysShown_.erase(key);
    }
    provided_.clear();
}

// Replaces what the key held. The gateway count is kept, so a Gateway resource added again after
// its page was shown goes straight to the body.
void RelayServer::add(const std::string &key, Resource resource) {
    std::lock_guard<std::mutex> lock(mutex_);
    resources_[key] = std::move(resource);
}

std::vector<std::string> RelayServer::keys() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {keys_.begin(), keys_.end()};
}

std::vector<std::string> RelayServer::ranges() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {ranges_.begin(), ranges_.end()};
}

std::string RelayServer::decode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape cut short at the end of the text, such as "%4", is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Names are compared undecoded and the first match wins: in "qt=rg&url=a%2Fb" the pair at 6
// matches "url" and gives "a/b". A parameter present but empty looks the same as an absent one.
std::string RelayServer::queryValue(std::string_view query, std::string_view name) {
    size_t at = 0;
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        std::string_view pair = query.substr(at, end == std::string_view::npos ? query.npos : end - at);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
            return decode(pair.substr(name.size() + 1));
        }
        if (end == std::string_view::npos) {
            break;
        }
        at = end + 1;
    }
    return {};
}

void RelayServer::setProvider(Provider provider) {
    // Waits for a provider call in progress, so the function is not replaced while it runs.
    // Calling this from inside the provider would lock the same mutex twice.
    std::lock_guard<std::mutex> providing(providerMutex_);
    provider_ = std::move(provider);
}

bool RelayServer::take(const std::string &key, Resource &resource) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = resources_.find(key);
    if (it == resources_.end()) {
        return false;
    }
    Resource &stored = it->second;
    // Copied before the counter goes down, so the copy says whether this answer is spoilt: with
    // drops 2, successive copies of a DropMidBody resource carry 2, 1 and 0, and the third is
    // served whole.
    resource = stored;
    if (stored.mode == Mode::DropMidBody && stored.drops > 0) {
        --stored.drops;
    }
    if (stored.mode == Mode::FailFirst) {
        // The stored mode stays FailFirst; just the copy becomes Status or Plain. A count of -1 is
        // not lowered, so it fails for good.
        if (stored.drops != 0) {
            resource.mode = Mode::Status;
            resource.body = "service unavailable";
            stored.drops -= stored.drops > 0 ? 1 : 0;
        } else {
            resource.mode = Mode::Plain;
        }
    }
    // The count rises for Gateway resources alone, as the mode is tested first. Later copies keep
    // the mode Gateway, which answer treats like Plain.
    if (stored.mode == Mode::Gateway && gatewaysShown_[key]++ == 0) {
        resource.mode = Mode::Status;
        resource.status = 200;
        resource.body = kGatewayPage;
        resource.headers = Headers{{"Content-Type", "text/vnd.wap.wml"}};
    }
    return true;
}

bool RelayServer::provide(const std::string &key) {
    // One provider call per key: parallel ranged requests for a new key wait
    // here and then find what the first one stored.
    std::lock_guard<std::mutex> providing(providerMutex_);
    {
        // This lock is released before the provider runs, so requests for stored keys go on
        // meanwhile; requests for other new keys wait for the provider mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        if (resources_.count(key)) {
            return true;
        }
    }
    if (!provider_) {
        return false;
    }
    std::optional<Resource> made = provider_(key);
    if (!made) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    resources_[key] = std::move(*made);
    provided_.push_back(key);
    // Keys are added one at a time, so dropping one is enough. With a limit of 0 the new resource
    // itself goes at once and the request ends in a 404.
    if (provided_.size() > providedLimit_) {
        resources_.erase(provided_.front());
        gatewaysShown_.erase(provided_.front());
        provided_.pop_front();
    }
    return true;
}

void RelayServer::handle(const Request &request, Connection &connection) {
    std::string key = request.path == "/" && !queryValue(request.query, "url").empty()
                          ? queryValue(request.query, "url")
                          : request.path;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Both records are written under one lock and trimmed together, so the same index in each
        // means the same request. Requests that end in a 404 are recorded too.
        keys_.push_back(key);
        ranges_.push_back(request.headers.get("Range").value_or(""));
        if (keys_.size() > recordLimit_) {
            keys_.pop_front();
            ranges_.pop_front();
        }
    }
    Resource resource;
    // The second take applies the scripted counters to a resource the provider has just made, as
    // to a registered one.
    if (!take(key, resource) && !(provide(key) && take(key, resource))) {
        connection.send(404, "no such resource");
        return;
    }
    answer(request, connection, resource);
}

void RelayServer::answer(const Request &request, Connection &connection, Resource &resource) {
    // A FailFirst resource past its failures arrives here as Plain, so its tail can be held as
    // well.
    const bool tailHeld = resource.heldTail > 0 && resource.mode == Mode::Plain;
    if (!tailHeld && !awaitRelease(connection, resource)) {
        return;
    }
    Response response;
    response.headers = resource.headers;
    switch (resource.mode) {
    case Mode::Chunked: {
        response.body = resource.body;
        response.chunked = true;
        response.chunkSize = resource.chunkSize;
        // A chunk size of 0 must leave here, because the loop below would never advance.
        if (resource.delay == Millis(0) || resource.chunkSize == 0) {
            connection.send(response);
            return;
        }
        // A relay that passes the body on as it comes: a pause after each chunk.
        connection.writeHead(response);
        const std::string_view body = resource.body;
        for (size_t at = 0; at < body.size(); at += resource.chunkSize) {
            connection.writeChunk(body.substr(at, resource.chunkSize));
            if (!connection.delay(resource.delay)) {
                return;
            }
        }
        // The empty chunk ends the body; an empty body consists of it alone.
        connection.writeChunk({});
        connection.flush();
        return;
    }
    case Mode::Redirect:
        response.status = resource.status >= 300 && resource.status < 400 ? resource.status : 302;
        if (resource.location) {
            response.headers.add("Location", *resource.location);
        }
        connection.send(response);
        return;
    case Mode::Status:
        response.status = resource.status;
        response.body = resource.body;
        connection.send(response);
        return;
    case Mode::NoLengthThenClose: {
        // Written by hand without a Content-Length, so closing the connection is what tells the
        // client where the body ends.
        connection.write("HTTP/1.1 200 OK\r\n");
        for (const Headers::Field &field : resource.headers.fields()) {
            connection.write(field.name + ": " + field.value + "\r\n");
        }
        connection.write("\r\n");
        connection.write(resource.body);
        connection.close();
        return;
    }
    case Mode::Slow:
        if (!connection.delay(resource.delay)) {
            return;
        }
        break;
    default:
        break;
    }
    const std::string &body = resource.body;
    size_t first = 0;
    size_t last = 0;
    std::optional<std::string> rangeField = request.headers.get("Range");
    if (rangeField && parseRange(*rangeField, first, last)) {
        // Also catches an empty body, for which size() - 1 below would wrap around.
        if (first >= body.size()) {
            response.status = 416;
            response.headers.add("Content-Range", "bytes */" + std::to_string(body.size()));
            connection.send(response);
            return;
        }
        // For "bytes=5-" and a body of 10 bytes, last becomes 9: the answer is "bytes 5-9/10" with
        // 5 bytes.
        last = std::min(last, body.size() - 1);
        // Only the header is shifted; the bytes sent still start at first.
        size_t claimed = resource.mode == Mode::WrongRangeStart ? first + 1 : first;
        response.status = 206;
        response.headers.add("Content-Range", "bytes " + std::to_string(claimed) + "-" + std::to_string(last) + "/" +
                                                  std::to_string(body.size()));
        response.body = body.substr(first, last - first + 1);
    } else {
        response.body = body;
    }
    if (resource.mode == Mode::Trickle && resource.chunkSize > 0) {
        const std::string_view piece(response.body);
        response.headers.add("Content-Length", std::to_string(piece.size()));
        connection.writeHead(response);
        for (size_t at = 0; at < piece.size(); at += resource.chunkSize) {
            connection.write(piece.substr(at, resource.chunkSize));
            // No pause follows the last piece: 10 bytes in pieces of 4 go out at 0, 4 and 8 with
            // two pauses.
            if (at + resource.chunkSize < piece.size() && !connection.delay(resource.delay)) {
                return;
            }
        }
        connection.flush();
        return;
    }
    if (tailHeld) {
        const std::string_view body(response.body);
        // The tail is counted from the end of what is sent, so of the range if one was asked. Of
        // 10 bytes with a tail of 3, 7 go at once; a tail longer than the body holds all of it
        // back, and just the head goes out.
        const size_t at = body.size() - std::min(resource.heldTail, body.size());
        response.headers.add("Content-Length", std::to_string(body.size()));
        connection.writeHead(response);
        connection.write(body.substr(0, at));
        if (!awaitRelease(connection, resource)) {
            return;
        }
        connection.write(body.substr(at));
        connection.flush();
        return;
    }
    if (resource.mode == Mode::DropMidBody && resource.drops != 0) {
        // The full length is announced though at most dropAfter bytes follow, so the client can
        // tell that the body was cut.
        response.headers.add("Content-Length", std::to_string(response.body.size()));
        connection.writeHead(response);
        connection.write(std::string_view(response.body).substr(0, resource.dropAfter));
        connection.close();
        return;
    }
    // Trickle without a piece size and DropMidBody with its drops used up end here as well.
    connection.send(response);
}

} // namespace testserver

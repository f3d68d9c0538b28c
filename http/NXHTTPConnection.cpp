/*
 * Shares kept-alive connections between requests through one process-wide pool of records. For a
 * new stream, take claims an idle record for the same server or adds one; learnKeepAlive then
 * judges from the answer whether and how long the connection may be kept; release makes the record
 * idle with that time-out, or drops it. Pool and request point to the same record object, so a
 * request may still refer to a record that has left the pool.
 */
#include "http/NXHTTPConnection.h"

#include <cctype>
#include <mutex>
#include <string>

#include "platform/foundation/NSClock.h"

namespace {

// Guards the pool, both counters below and each request's record_ pointer.
std::recursive_mutex gConnectionPoolLock;
std::vector<std::shared_ptr<NXConnectionRecord>> gConnectionPool;
// Both counters are raised before use, so the first number is 1 and 0 stays free to mean none.
long gNextConnectionNumber = 0;
unsigned long gNextRequestNumber = 0;

// Ports are compared as given: a URL naming port 80 and one naming none (0) get separate records.
bool sameServer(const NXConnectionRecord& r, const NSURL& url)
{
    return r.host == url.host() && r.scheme == url.scheme() && r.port == url.port();
}

void removeFromPool(const std::shared_ptr<NXConnectionRecord>& record)
{
    std::erase(gConnectionPool, record);
}

// An integer at the start of `s` (after blanks); false when there is none.
bool scanInt(std::string_view& s, long& out)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    size_t n = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    bool negative = n == 1 && s[0] == '-';
    size_t digits = n;
    while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) ++digits;
    if (digits == n) return false;
    out = std::stol(std::string(s.substr(n, digits - n)));
    if (negative) out = -out;
    s.remove_prefix(digits);
    return true;
}

}  // namespace

std::shared_ptr<NXConnectionRecord> NXHTTPConnection::connectionInfo() const
{
    std::lock_guard lock(gConnectionPoolLock);
    return record_;
}

long NXHTTPConnection::connectionID() const
{
    std::lock_guard lock(gConnectionPoolLock);
    return record_ ? record_->id : 0;
}

std::vector<NXConnectionRecord> NXHTTPConnection::connectionPool()
{
    std::lock_guard lock(gConnectionPoolLock);
    std::vector<NXConnectionRecord> out;
    for (const auto& r : gConnectionPool) out.push_back(*r);
    return out;
}

void NXHTTPConnection::expirePersistentConnections()
{
    std::lock_guard lock(gConnectionPoolLock);
    expireLocked(NSClock::monotonic());
}

// The caller holds the pool's lock.
void NXHTTPConnection::expireLocked(double now)
{
    // The index stays put after an erase, since the next record has moved into its place.
    for (size_t i = 0; i < gConnectionPool.size();) {
        auto& r = gConnectionPool[i];
        // A held record stays whatever its age; one made idle at 100 with a 60 second time-out
        // goes from 160 on.
        if (!r->request && (!r->expires || *r->expires <= now)) {
            if (r->stream) CFReadStreamClose(r->stream);
            gConnectionPool.erase(gConnectionPool.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

CFReadStreamRef NXHTTPConnection::take(const NSURL& url, const CFReadStreamRef& stream, double now)
{
    // The expiry and the choice in one hold of the lock.
    std::lock_guard lock(gConnectionPoolLock);
    expireLocked(now);
    canBeReused_ = false;
    if (url.host().isNil() || url.scheme().isNil()) {
        record_.reset();
        shouldAttempt_ = false;
    }
    if (!shouldAttempt_) return nullptr;
    if (record_) {
        if (record_->request && *record_->request != requestID_) {
            // Another request took the record while this one waited (for
            // credentials, say): the connection is that request's now.
            record_.reset();
        } else if (!sameServer(*record_, url)) {
            // A redirect elsewhere: the record goes idle and expires like any other.
            record_->request.reset();
            record_->expires = now + timeoutSeconds_;
            record_.reset();
        } else if (record_->expires && *record_->expires < now) {
            // The sweep above took this record out of the pool, yet record_ still points to it;
            // kept, the dead record would be claimed again.
            removeFromPool(record_);
            record_.reset();
        }
    }
    // The loop runs on after a match, so the newest idle record for the server wins.
    if (!record_)
        for (const auto& r : gConnectionPool)
            if (!r->request && sameServer(*r, url)) record_ = r;
    CFReadStreamRef previous = record_ ? record_->stream : nullptr;
    if (!record_) {
        record_ = std::make_shared<NXConnectionRecord>();
        record_->id = ++gNextConnectionNumber;
        record_->host = url.host();
        record_->port = url.port();
        record_->scheme = url.scheme();
        gConnectionPool.push_back(record_);
    }
    // The number is kept over later starts, which is how the check above tells the request's own
    // record from one another request took.
    if (requestID_ == 0) requestID_ = ++gNextRequestNumber;
    record_->request = requestID_;
    record_->stream = stream;
    record_->expires.reset();
    CFReadStreamSetAttemptPersistentConnection(stream, true);
    CFReadStreamSetStreamID(stream, record_->id);
    return previous;
}

void NXHTTPConnection::release(bool dropFromPool)
{
    std::lock_guard lock(gConnectionPoolLock);
    if (!record_) return;
    record_->request.reset();
    record_->expires = NSClock::monotonic() + timeoutSeconds_;
    // Without a drop record_ stays set, so the next take can return to this connection if no other
    // request has claimed it.
    if (dropFromPool) {
        removeFromPool(record_);
        record_.reset();
    }
}

void NXHTTPConnection::learnKeepAlive(const NSString& connectionField, const NSString& keepAlive,
                                      const CFHTTPMessageRef& response)
{
    if (!shouldAttempt_) return;
    const NSString connection = connectionField.lowercaseString();
    const bool http10 = response && response->version == kCFHTTPVersion1_0;
    if ((http10 && connection != "keep-alive") || connection == "close") return;
    if (keepAlive.isNil()) {
        canBeReused_ = true;
        return;
    }
    // "timeout=N" must come first; anything else reads as a time-out of 0.
    std::string_view s = keepAlive.view();
    long timeout = 0, max = 0;
    std::string_view t = s;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    if (t.starts_with("timeout=")) {
        t.remove_prefix(8);
        if (scanInt(t, timeout)) s = t;
    }
    size_t at = s.find("max=");
    if (at != std::string_view::npos) {
        s.remove_prefix(at + 4);
        scanInt(s, max);
    }
    // "timeout=15, max=100" keeps the connection for 15 idle seconds; a max of 5 or less, or none,
    // leaves it not reusable and the old time-out in force.
    if (max > 5) {
        canBeReused_ = true;
        timeoutSeconds_ = static_cast<double>(timeout);
    }
}

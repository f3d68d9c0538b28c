#pragma once
// The connection a request runs on, kept alive for later requests to the same
// server in the class-wide pool of connection records: whether the request
// asks for that, how long an idle connection lasts, which record it holds.
// A stream gets its record's id as its "NXStreamID", and streams with one id
// share one curl connection pool; dropping a record closes its connection.
// A request reaches it through connection().

#include <memory>
#include <optional>
#include <vector>

#include "platform/cfnetwork/CFHTTPMessage.h"
#include "platform/cfnetwork/CFReadStream.h"
#include "platform/cfnetwork/NSURL.h"

// A persistent connection as the pool keeps it: which server, which request
// holds it now (none when idle), the stream of its last request and, once idle,
// when it expires. Read and written under the pool's lock.
struct NXConnectionRecord {
    long id = 0;
    NSString host;
    long port = 0;  // 0 when the URL names none
    NSString scheme;
    std::optional<unsigned long> request;
    CFReadStreamRef stream;
    std::optional<double> expires;  // on NSClock::monotonic()
};

class NXHTTPConnection {
public:
    bool shouldAttemptPersistentConnection() const { return shouldAttempt_; }
    void setShouldAttemptPersistentConnection(bool v) { shouldAttempt_ = v; }
    // How long the connection lasts idle; the server's Keep-Alive may set it.
    double persistentConnectionTimeoutSeconds() const { return timeoutSeconds_; }
    void setPersistentConnectionTimeoutSeconds(double v) { timeoutSeconds_ = v; }
    // Whether the last answer let the connection be kept.
    bool connectionCanBeReused() const { return canBeReused_; }
    // The record of the connection in use (nil when none) and its "id" (0 when none).
    std::shared_ptr<NXConnectionRecord> connectionInfo() const;
    long connectionID() const;
    // Given at the first start that attempts a persistent connection; 0 before.
    unsigned long requestID() const { return requestID_; }

    // Drops idle records whose time is up, closing their connections.
    static void expirePersistentConnections();
    // Copies of the records in the pool, in creation order.
    static std::vector<NXConnectionRecord> connectionPool();

protected:
    // ---- As the transfer uses it --------------------------------------------------
    // Only the transfer takes these (NXHTTPTransfer::Connection); callers
    // reach the part itself.
    // Drops the idle records whose time is up (as expirePersistentConnections),
    // then picks or makes the record for a new stream to `url` and marks the
    // stream to reuse its connection; nothing of a former answer lets it be
    // kept meanwhile. `now` is the start's reading of NSClock::monotonic().
    // Returns the stream of the record's previous request, which the caller
    // releases once the new stream has opened.
    CFReadStreamRef take(const NSURL& url, const CFReadStreamRef& stream, double now);
    // Ends the request's hold on its record: idle with an expiry, or (after a
    // failure) out of the pool, which closes the connection with its last stream.
    void release(bool dropFromPool);
    // Whether the answer lets the connection be kept, and for how long, from
    // its Connection and Keep-Alive fields (nil when absent) and its version.
    void learnKeepAlive(const NSString& connection, const NSString& keepAlive, const CFHTTPMessageRef& response);

private:
    static void expireLocked(double now);

    bool shouldAttempt_ = true;
    double timeoutSeconds_ = 60.0;
    bool canBeReused_ = false;
    std::shared_ptr<NXConnectionRecord> record_;
    unsigned long requestID_ = 0;
};

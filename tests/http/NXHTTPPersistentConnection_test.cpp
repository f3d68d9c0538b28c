/*
 * Checks how requests share kept-alive connections, from the client's side through its pool
 * records and from the server's side through the number of connections accepted. A request that
 * ends well leaves its record idle in the pool with an expiry time, and a later request to the
 * same host and port may take it over. The tests follow that record through reuse, expiry, failure
 * and redirects, then check that nothing of one request leaks into the next on the same
 * connection. The pool is shared by the process, so records are told apart by ID or by the
 * server's port.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "http/NXHTTPConnection.h"
#include "http/NXHTTPRequest.h"
#include "platform/foundation/NSClock.h"
#include "tools/testserver/TestServer.h"

using testserver::Connection;
using testserver::Request;
using testserver::Server;

namespace {

// Returns once the request has ended, whether well or badly, so callers check error() before they
// trust the rest.
std::shared_ptr<NXHTTPRequest> run(const std::string& url)
{
    auto r = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(url)));
    r->startSynchronous();
    return r;
}

// Returns a copy taken from the pool at this moment, or nothing when the record is gone. Ask again
// after each request, as the copy does not follow later changes.
std::optional<NXConnectionRecord> recordWithID(long id)
{
    for (const auto& r : NXHTTPConnection::connectionPool())
        if (r.id == id) return r;
    return std::nullopt;
}

// Ties the virtual clock to a scope, so the real one comes back even when an ASSERT leaves the
// test early.
struct VirtualClock {
    VirtualClock() { NSClock::useVirtualClock(); }
    ~VirtualClock() { NSClock::useRealClock(); }
};

}  // namespace

TEST(NXHTTPPersistentConnection, SequentialRequestsReuseOneRecordAndOneConnection)
{
    Server server([](const Request&, Connection& c) { c.send(200, "ok"); });
    auto first = run(server.url("/a"));
    auto second = run(server.url("/b"));
    ASSERT_FALSE(first->error());
    ASSERT_FALSE(second->error());
    // Zero stands for having no pooled connection, so two zeros would make the next comparison
    // pass for the wrong reason.
    EXPECT_NE(first->connection().connectionID(), 0);
    EXPECT_EQ(first->connection().connectionID(), second->connection().connectionID());
    EXPECT_GT(second->connection().requestID(), first->connection().requestID());
    EXPECT_EQ(server.connectionsAccepted(), 1u);
    auto record = recordWithID(second->connection().connectionID());
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->request);  // idle once its request ended
    // An idle record has no request but does have an expiry time; both are needed for it to be
    // reused and later removed.
    EXPECT_TRUE(record->expires);
    EXPECT_EQ(record->host, "127.0.0.1");
    EXPECT_EQ(record->port, server.port());
}

TEST(NXHTTPPersistentConnection, KeepAliveHeadersDecideReuse)
{
    struct Case {
        const char* name;
        std::string head;  // status line and headers, without the blank line
        bool reusable;
        double timeout;
    };
    // The limit for max is strict: above 5 the connection is kept, at 5 it is not. A refused
    // connection leaves the time-out at its default of 60. The order of the two values matters as
    // well, since with max in front the time-out reads as 0 while the connection still counts as
    // reusable.
    const Case cases[] = {
        {"no Keep-Alive header", "HTTP/1.1 200 OK", true, 60.0},
        {"max above 5", "HTTP/1.1 200 OK\r\nKeep-Alive: timeout=5, max=100", true, 5.0},
        {"max of 5", "HTTP/1.1 200 OK\r\nKeep-Alive: timeout=5, max=5", false, 60.0},
        {"max first reads time-out 0", "HTTP/1.1 200 OK\r\nKeep-Alive: max=100, timeout=5", true, 0.0},
        {"close", "HTTP/1.1 200 OK\r\nConnection: close", false, 60.0},
        {"HTTP/1.0 plain", "HTTP/1.0 200 OK", false, 60.0},
        {"HTTP/1.0 keep-alive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive", true, 60.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server server([&](const Request&, Connection& conn) {
            // Written raw so that the head under test goes out exactly as the table gives it. The
            // body length is added here, as the client needs it to find the end of a reply on a
            // connection that stays open.
            conn.write(c.head + "\r\nContent-Length: 2\r\n\r\nok");
            conn.flush();
        });
        auto r = run(server.url("/"));
        ASSERT_FALSE(r->error());
        EXPECT_EQ(r->response().string(), "ok");
        EXPECT_EQ(r->connection().connectionCanBeReused(), c.reusable);
        EXPECT_EQ(r->connection().persistentConnectionTimeoutSeconds(), c.timeout);
    }
}

TEST(NXHTTPPersistentConnection, IdleRecordsExpireAndTheirConnectionsClose)
{
    VirtualClock clock;
    Server server([](const Request&, Connection& c) { c.send(200, "ok", {{"Keep-Alive", "timeout=5, max=100"}}); });
    auto first = run(server.url("/"));
    // 4 s is within the 5 s the server allows, so the second request still finds the record.
    NSClock::advance(4.0);
    auto second = run(server.url("/"));
    EXPECT_EQ(second->connection().connectionID(), first->connection().connectionID());
    EXPECT_EQ(server.connectionsAccepted(), 1u);

    // Now 6 s have passed since the second request, more than the 5 s allowed, so the record must
    // go and the third request needs a new connection.
    NSClock::advance(6.0);
    auto third = run(server.url("/"));
    ASSERT_FALSE(third->error());
    EXPECT_NE(third->connection().connectionID(), first->connection().connectionID());
    EXPECT_FALSE(recordWithID(first->connection().connectionID()));
    EXPECT_EQ(server.connectionsAccepted(), 2u);
}

TEST(NXHTTPPersistentConnection, WithoutPersistenceEveryRequestHasItsOwnConnection)
{
    Server server([](const Request&, Connection& c) { c.send(200, "ok"); });
    for (int i = 0; i < 3; ++i) {
        auto r = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/"))));
        // Such a request takes no part in the pool, so both its IDs stay at 0 and the server
        // counts one connection for each of the three.
        r->connection().setShouldAttemptPersistentConnection(false);
        r->startSynchronous();
        ASSERT_FALSE(r->error());
        EXPECT_EQ(r->connection().connectionID(), 0);
        EXPECT_EQ(r->connection().requestID(), 0u);
    }
    EXPECT_EQ(server.connectionsAccepted(), 3u);
}

TEST(NXHTTPPersistentConnection, AFailureDropsTheRecord)
{
    // Promises 100 bytes, sends the 7 of "partial" and closes, so the failure comes in the middle
    // of a body.
    Server server([](const Request&, Connection& c) {
        c.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
        c.close();
    });
    auto r = run(server.url("/"));
    ASSERT_TRUE(r->error());
    EXPECT_EQ(r->error()->code(), NXConnectionFailureErrorType);
    EXPECT_EQ(r->connection().connectionID(), 0);
    // The request's connection ID is 0 by now, so the record is looked for by the server's port
    // instead.
    for (const auto& rec : NXHTTPConnection::connectionPool()) EXPECT_NE(rec.port, server.port());
}

TEST(NXHTTPPersistentConnection, ARecordLeftBehindByARedirectStillExpires)
{
    // Declared before the server that redirects to it, whose handler refers to it and so must not
    // outlive it.
    Server target([](const Request&, Connection& c) { c.send(200, "there"); });
    Server origin([&](const Request&, Connection& c) { c.send(302, "", {{"Location", target.url("/t")}}); });
    auto r = run(origin.url("/o"));
    ASSERT_FALSE(r->error());
    EXPECT_EQ(r->response().string(), "there");
    auto pool = NXHTTPConnection::connectionPool();
    // Found by port, since the two servers differ in nothing else. The record must be idle and
    // have an expiry time even though its request went on elsewhere and did not end there.
    auto left = std::find_if(pool.begin(), pool.end(), [&](const NXConnectionRecord& rec) { return rec.port == origin.port(); });
    ASSERT_NE(left, pool.end());
    EXPECT_FALSE(left->request);
    EXPECT_TRUE(left->expires);
}

// Requests one after another on one kept-alive connection, each body and
// each reply of its own size: every request sends exactly its body and reads
// exactly its reply, nothing of the one before it.
TEST(NXHTTPPersistentConnection, EachRequestOnAKeptAliveConnectionCarriesOnlyItsOwnBytes)
{
    struct Exchange {
        size_t body;
        size_t reply;
    };
    // Sizes that grow, shrink and drop to nothing on either side, so bytes left over from a longer
    // exchange would show in a shorter one. The first and last are equal in size but not in
    // content, as the seed differs: their bodies begin with 0 and with 6 * 17 = 102.
    const Exchange exchanges[] = {{2048, 2048}, {3000, 5000}, {10, 7}, {0, 4000}, {70000, 1}, {500, 0}, {2048, 2048}};
    auto bytes = [](size_t size, int seed) {
        std::string out(size, '\0');
        for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed) * 17) % 253);
        return out;
    };
    // Counts requests as they arrive, which works because the client sends one at a time. A
    // request sent twice would use up the next entry and fail the comparison.
    size_t served = 0;
    Server server([&](const Request& r, Connection& conn) {
        const Exchange& e = exchanges[served];
        const int seed = static_cast<int>(served++);
        conn.send(200, r.body == bytes(e.body, seed) ? bytes(e.reply, seed) : "the body was not this request's");
    });
    long connection = 0;
    for (size_t i = 0; i < std::size(exchanges); ++i) {
        SCOPED_TRACE(i);
        auto r = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/exchange"))));
        r->setRequestMethod("POST");
        const std::string body = bytes(exchanges[i].body, static_cast<int>(i));
        // With an empty body none is set, so this exchange is a POST without any body given. That
        // is why the method is named outright above.
        if (!body.empty()) r->setPostBody(NSData(body.begin(), body.end()));
        r->startSynchronous();
        ASSERT_FALSE(r->error());
        const std::string expected = bytes(exchanges[i].reply, static_cast<int>(i));
        const NSData empty;
        // An empty reply may come without a data object, so an empty one stands in for the
        // comparison.
        const NSData& reply = r->response().rawData() ? *r->response().rawData() : empty;
        EXPECT_EQ(std::string(reply.begin(), reply.end()), expected);
        if (i == 0) connection = r->connection().connectionID();
        // The same ID throughout, together with the single connection counted below, shows that
        // all the exchanges really shared one connection.
        EXPECT_EQ(r->connection().connectionID(), connection);
    }
    EXPECT_EQ(server.connectionsAccepted(), 1u);
}

TEST(NXHTTPPersistentConnection, EachRequestOnAKeptAliveConnectionSendsOnlyItsOwnHeaderLines)
{
    // More lines, then fewer and shorter, then longer than any before: a
    // connection's next stream builds its lines where the last one built its.
    const size_t lineCounts[] = {3, 1, 5, 0, 2};
    auto value = [](size_t request, size_t line) { return std::string(request * 40 + line + 1, static_cast<char>('a' + line)); };
    std::vector<std::string> heads;
    Server server([&](const Request& r, Connection& conn) {
        // The two extra characters keep the line break of the last header, so the search below
        // finds an end for every line.
        heads.push_back(r.raw.substr(0, r.raw.find("\r\n\r\n") + 2));
        conn.send(200, "ok");
    });
    for (size_t i = 0; i < std::size(lineCounts); ++i) {
        auto r = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/lines"))));
        for (size_t k = 0; k < lineCounts[i]; ++k)
            r->addRequestHeader(NSString("X-Line-" + std::to_string(i) + "-" + std::to_string(k)), NSString(value(i, k)));
        r->startSynchronous();
        ASSERT_FALSE(r->error());
    }
    // Must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ(heads.size(), std::size(lineCounts));
    EXPECT_EQ(server.connectionsAccepted(), 1u);
    for (size_t i = 0; i < heads.size(); ++i) {
        SCOPED_TRACE(i);
        std::string own;
        for (size_t k = 0; k < lineCounts[i]; ++k)
            own += "X-Line-" + std::to_string(i) + "-" + std::to_string(k) + ": " + value(i, k) + "\r\n";
        std::string sent;
        // Gathers every such line in the order sent, whichever request it belongs to, so a
        // leftover from an earlier one makes the text differ. Request 3 adds none and must
        // therefore send none.
        for (size_t at = heads[i].find("X-Line-"); at != std::string::npos; at = heads[i].find("X-Line-", at + 1))
            sent += heads[i].substr(at, heads[i].find("\r\n", at) + 2 - at);
        EXPECT_EQ(sent, own);
    }
}

// A server may drop a kept-alive connection just as the next request arrives
// on it: the request goes again, once, on a fresh connection, its body sent
// whole from the start, whether it was small, large, in memory or in a file.
TEST(NXHTTPPersistentConnection, APostOnADroppedKeptAliveConnectionIsSentAgainWhole)
{
    struct Case {
        const char* name;
        size_t size;
        bool fromFile;
    };
    for (const Case& c : {Case{"small, in memory", 1000, false}, Case{"large, in memory", 300000, false},
                          Case{"large, from a file", 300000, true}}) {
        SCOPED_TRACE(c.name);
        // The bytes repeat only after 253 places, so a second copy that began part way through
        // would not match.
        std::string body(c.size, '\0');
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 % 253);
        // The GET warms up the first connection. The POST arriving on that connection is dropped,
        // and the same POST on a later one is answered with the result of comparing its body.
        Server server([&](const Request& r, Connection& conn) {
            if (r.method == "GET") return (void)conn.send(200, "warm");  // leaves the connection kept alive
            if (conn.index() == 0) return conn.close();                  // dropped without an answer
            conn.send(200, std::to_string(r.body.size()) + (r.body == body ? " intact" : " changed"));
        });
        // Without this request the POST would open the first connection itself, and no kept-alive
        // connection would be dropped.
        ASSERT_FALSE(run(server.url("/warm"))->error());
        auto post = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/upload"))));
        post->setShouldStreamPostDataFromDisk(c.fromFile);
        post->appendPostData(NSData(body.begin(), body.end()));
        post->startSynchronous();
        ASSERT_FALSE(post->error()) << post->error()->localizedDescription().str();
        EXPECT_EQ(post->response().string(), NSString(std::to_string(c.size) + " intact"));
        // One is the warmed-up connection and the other the fresh one; a third would mean the
        // request was repeated more than once.
        EXPECT_EQ(server.connectionsAccepted(), 2u);
        EXPECT_EQ(server.requestsServed(), 3u);  // the drop came after the whole first copy had arrived
    }
}

#include "platform/cfnetwork/CFReadStream.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "tools/testserver/TestServer.h"

namespace {

// Reading before any byte arrived (an empty body reads the same way) copies
// nothing and reports nothing read.
TEST(CFReadStream, ReadingWithNothingBufferedReadsNothing)
{
    auto request = CFHTTPMessageCreateRequest("GET", NSURL::URLWithString("http://127.0.0.1:9/"), kCFHTTPVersion1_1);
    CFReadStreamRef stream = CFReadStreamCreateForHTTPRequest(request);
    uint8_t buffer[16] = {};
    EXPECT_EQ(CFReadStreamRead(stream, buffer, sizeof buffer), 0);
    EXPECT_FALSE(CFReadStreamHasBytesAvailable(stream));
}

// Makes the client one that reads every byte and sets `ended` at the end or
// an error; the caller's reference and flag must outlive the stream's run.
void readToTheEnd(const CFReadStreamRef& stream, bool& ended)
{
    CFReadStreamSetClient(stream,
                          kCFStreamEventHasBytesAvailable | kCFStreamEventEndEncountered | kCFStreamEventErrorOccurred,
                          [&ended, &stream](CFStreamEventType event) {
                              uint8_t buffer[256];
                              if (event != kCFStreamEventHasBytesAvailable) ended = true;
                              else
                                  while (CFReadStreamRead(stream, buffer, sizeof buffer) > 0) {
                                  }
                          });
}

// Opens the stream on this thread's loop in its default mode and reads it to
// its end or an error; the client is gone when it returns.
void openAndReadToTheEnd(const CFReadStreamRef& stream)
{
    bool ended = false;
    readToTheEnd(stream, ended);
    const auto& loop = NSRunLoop::currentRunLoop();
    CFReadStreamScheduleWithRunLoop(stream, loop, NSDefaultRunLoopMode);
    EXPECT_TRUE(CFReadStreamOpen(stream));
    EXPECT_TRUE(loop->runUntil([&] { return ended; }, 5));
    CFReadStreamSetClient(stream, 0, nullptr);
}

// A persistent GET with the stream ID, read to its end on this thread's loop
// and closed; whether it went over a kept-alive connection.
bool fetchReused(const testserver::Server& server, long streamID, std::vector<CFReadStreamRef>& kept)
{
    auto request = CFHTTPMessageCreateRequest("GET", NSURL::URLWithString(NSString(server.url("/"))), kCFHTTPVersion1_1);
    CFReadStreamRef stream = CFReadStreamCreateForHTTPRequest(request);
    CFReadStreamSetAttemptPersistentConnection(stream, true);
    CFReadStreamSetStreamID(stream, streamID);
    openAndReadToTheEnd(stream);
    EXPECT_FALSE(CFReadStreamCopyError(stream));
    const bool reused = CFReadStreamConnectionWasReused(stream);
    CFReadStreamClose(stream);
    kept.push_back(stream);  // a closed stream still holds its ID's connection
    return reused;
}

// Streams of one ID share a connection, one after another and after another
// ID's stream came between; another ID never takes it; once no stream of an
// ID is left, its connection is gone and the next stream of the ID opens one.
TEST(CFReadStream, StreamsShareTheConnectionOfTheirIDOnly)
{
    testserver::Server server([](const testserver::Request&, testserver::Connection& c) { c.send(200, "ok"); });
    std::vector<CFReadStreamRef> first, second;
    struct Step {
        long streamID;
        std::vector<CFReadStreamRef>* kept;
        bool reused;
        size_t connections;
    };
    const Step steps[] = {
        {1, &first, false, 1},
        {1, &first, true, 1},
        {2, &second, false, 2},
        {1, &first, true, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.streamID);
        EXPECT_EQ(fetchReused(server, step.streamID, *step.kept), step.reused);
        EXPECT_EQ(server.connectionsAccepted(), step.connections);
    }
    first.clear();
    EXPECT_FALSE(fetchReused(server, 1, first));
    EXPECT_EQ(server.connectionsAccepted(), 3u);
    EXPECT_TRUE(fetchReused(server, 2, second));
}

// A stream taken off the first of its schedules goes on in the others, and
// only there.
TEST(CFReadStream, AStreamTakenOffOneModeGoesOnInTheOthers)
{
    testserver::Server server([](const testserver::Request&, testserver::Connection& c) { c.send(200, "ok"); });
    const NSString first = "CFReadStreamTestFirstMode", second = "CFReadStreamTestSecondMode";
    auto request = CFHTTPMessageCreateRequest("GET", NSURL::URLWithString(NSString(server.url("/"))), kCFHTTPVersion1_1);
    CFReadStreamRef stream = CFReadStreamCreateForHTTPRequest(request);
    bool ended = false;
    readToTheEnd(stream, ended);
    const auto& loop = NSRunLoop::currentRunLoop();
    CFReadStreamScheduleWithRunLoop(stream, loop, first);
    CFReadStreamScheduleWithRunLoop(stream, loop, second);
    CFReadStreamUnscheduleFromRunLoop(stream, loop, first);
    ASSERT_TRUE(CFReadStreamOpen(stream));
    EXPECT_FALSE(loop->runMode(first, NSClock::distantFuture));  // nothing of the stream's is served there
    EXPECT_TRUE(loop->runUntil([&] { return ended; }, 5, second));
    EXPECT_FALSE(CFReadStreamCopyError(stream));
    CFReadStreamSetClient(stream, 0, nullptr);
}

// Threads fetching under one ID at the same time take turns at its pool:
// every fetch ends, and a connection is only ever opened for a fetch that
// found the others busy.
TEST(CFReadStream, ThreadsOfOneIDShareItsPoolAtOnce)
{
    testserver::Server server([](const testserver::Request&, testserver::Connection& c) { c.send(200, "ok"); });
    constexpr int kThreads = 4, kFetches = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&server] {
            std::vector<CFReadStreamRef> kept;
            for (int i = 0; i < kFetches; ++i) fetchReused(server, 3, kept);
        });
    for (auto& thread : threads) thread.join();
    EXPECT_LE(server.connectionsAccepted(), static_cast<size_t>(kThreads));
}

// A reply's status code is the number after its status line's first space,
// read as the C library reads one (blanks before it skipped): however its
// reason reads, or with none.
TEST(CFReadStream, AReplysStatusCodeIsTheNumberAfterItsVersion)
{
    struct Case {
        const char* statusLine;
        long code;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK", 200},
        {"HTTP/1.1 404", 404},
        {"HTTP/1.0 503 Busy 2 days", 503},
        {"HTTP/1.1  201 Two spaces", 201},
        {"HTTP/1.1 \t202 A tab", 202},
        {"HTTP/2 206 Partial", 206},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statusLine);
        testserver::Server server([&](const testserver::Request&, testserver::Connection& conn) {
            conn.write(std::string(c.statusLine) + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            conn.close();
        });
        auto request = CFHTTPMessageCreateRequest("GET", NSURL::URLWithString(NSString(server.url("/"))), kCFHTTPVersion1_1);
        CFReadStreamRef stream = CFReadStreamCreateForHTTPRequest(request);
        openAndReadToTheEnd(stream);
        EXPECT_FALSE(CFReadStreamCopyError(stream));
        EXPECT_EQ(CFHTTPMessageGetResponseStatusCode(CFReadStreamCopyResponseHeader(stream)), c.code);
        CFReadStreamClose(stream);
    }
}

}  // namespace

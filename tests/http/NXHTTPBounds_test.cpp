// What bounds a request: the whole transfer's time beside the idle time-out,
// the most bytes of an answer whatever its framing, and a request's own
// temporaries (the body a form assembles on disk): where they live, who may
// read them, and that nothing planted at their names is written through.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "http/NXDownloadCache.h"
#include "http/NXFormDataRequest.h"
#include "http/NXHTTPRequest.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/testing/TempFolder.h"
#include "tools/testserver/BadAnswers.h"
#include "tools/testserver/TestServer.h"

namespace fs = std::filesystem;
using testserver::BadAnswer;
using testserver::Connection;
using testserver::Request;
using testserver::Server;

namespace {

std::shared_ptr<NSURL> U(const std::string& s) { return NSURL::URLWithString(NSString(s)); }

bool pumpUntil(const std::function<bool()>& done, double seconds = 15.0)
{
    return NSRunLoop::mainRunLoop()->runUntil(done, seconds);
}

class Ends : public NSObject, public NXHTTPRequestDelegate, public NXHTTPRequestAuthenticationDelegate {
public:
    void requestFinished(NXHTTPRequest*) override { ++finished; }
    void requestFailed(NXHTTPRequest*) override { ++failed; }
    void authenticationNeededForRequest(NXHTTPRequest* r) override { asked = r; }
    int finished = 0, failed = 0;
    NXHTTPRequest* asked = nullptr;
};

class VirtualClock : public ::testing::Test {
protected:
    void SetUp() override { NSClock::useVirtualClock(); }
    void TearDown() override { NSClock::useRealClock(); }
};

using TransferTimeOut = VirtualClock;

// A server that sends a byte every 20 ms keeps the idle time-out from ever
// passing: only the transfer's bound ends the request, as a time-out that
// is never retried.
TEST_F(TransferTimeOut, EndsATrickleTheIdleTimeOutNeverWould)
{
    testserver::BadAnswerOptions trickle;
    trickle.trickleGap = testserver::Millis(20);
    Server server([&](const Request& r, Connection& c) { testserver::answerBadly(BadAnswer::Trickle, r, c, trickle); });
    struct Case {
        double bound;  // 0: none
        bool ends;
    };
    for (const Case c : {Case{5, true}, Case{0, false}}) {
        SCOPED_TRACE(c.bound);
        const size_t served = server.requestsServed();
        auto request = NXHTTPRequest::requestWithURL(U(server.url("/slow")));
        auto ends = std::make_shared<Ends>();
        request->setDelegate(ends);
        request->setTimeOutSeconds(2);
        request->setTransferTimeOutSeconds(c.bound);
        request->setNumberOfTimesToRetryOnTimeout(3);
        request->startAsynchronous();
        // Half a second of the clock at a time, each only once a byte came in it.
        const double started = NSClock::monotonic();
        while (!request->isFinished() && NSClock::monotonic() - started < 10) {
            const unsigned long long read = request->response().totalBytesRead();
            ASSERT_TRUE(pumpUntil([&] { return request->response().totalBytesRead() > read || request->isFinished(); }));
            NSClock::advance(0.5);
            pumpUntil([&] { return request->isFinished(); }, 0.05);
        }
        if (c.ends) {
            ASSERT_TRUE(pumpUntil([&] { return ends->failed == 1; }));
            ASSERT_TRUE(request->error());
            EXPECT_EQ(request->error()->code(), NXRequestTimedOutErrorType);
            EXPECT_GT(NSClock::monotonic() - started, c.bound);
            EXPECT_EQ(request->transfer().retryCount(), 0);
            EXPECT_EQ(server.requestsServed(), served + 1);
            EXPECT_FALSE(request->response().data());
        } else {
            EXPECT_FALSE(request->isFinished()) << "the idle time-out ended a request whose bytes kept coming";
            request->cancel();
            ASSERT_TRUE(pumpUntil([&] { return request->isFinished(); }));
        }
    }
}

// The time someone takes to supply credentials is not the transfer's.
TEST_F(TransferTimeOut, TheWaitForCredentialsDoesNotCount)
{
    Server server([](const Request& r, Connection& c) {
        if (!r.headers.has("Authorization")) return (void)c.send(401, "who?", {{"WWW-Authenticate", "Basic realm=\"r\""}});
        c.send(200, "in");
    });
    auto request = NXHTTPRequest::requestWithURL(U(server.url("/guarded")));
    auto ends = std::make_shared<Ends>();
    request->setDelegate(ends);
    request->setTransferTimeOutSeconds(5);
    request->authentication().setUseSessionPersistence(false);
    request->startAsynchronous();
    ASSERT_TRUE(pumpUntil([&] { return ends->asked != nullptr; }));
    NSClock::advance(30);  // a person reading the question
    request->authentication().setUsername("parent");
    request->authentication().setPassword("secret");
    request->retryUsingSuppliedCredentials();
    ASSERT_TRUE(pumpUntil([&] { return ends->finished + ends->failed > 0; }));
    ASSERT_FALSE(request->error()) << request->error()->localizedDescription().str();
    EXPECT_EQ(request->response().string(), "in");
}

// An answer past the most a request takes fails as it arrives, in every
// framing: announced too long (before a byte of it is read), sent without
// end (closed by the server or chunked), or inflating past it; nothing of it
// is kept or cached. An answer of exactly the most is taken.
TEST(MaxResponseSize, EveryFramingEndsAtTheLimitAndKeepsNothing)
{
    constexpr size_t kLimit = 1 << 20;
    testserver::BadAnswerOptions flood;
    flood.floodBytes = 64 << 20;
    flood.bombBytes = 64 << 20;
    const std::string exact(kLimit, 'e');
    enum class Answer { Announced, ClosedWithoutEnd, ChunkedWithoutEnd, Inflating, Exact, ExactInflated };
    Server server([&](const Request& r, Connection& c) {
        switch (static_cast<Answer>(std::stoi(r.path.substr(1)))) {
        case Answer::Announced:
            c.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(flood.floodBytes) + "\r\n\r\n");
            return (void)c.stall();
        case Answer::ClosedWithoutEnd:
            c.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            for (size_t sent = 0; sent < flood.floodBytes && c.flush(); sent += 65536) c.write(std::string(65536, 'x'));
            return c.close();
        case Answer::ChunkedWithoutEnd: return testserver::answerBadly(BadAnswer::EndlessChunks, r, c, flood);
        case Answer::Inflating: return testserver::answerBadly(BadAnswer::GzipBomb, r, c, flood);
        case Answer::Exact: return (void)c.send(200, exact);
        case Answer::ExactInflated:
            return (void)c.send(200, testserver::gzipOfZeros(kLimit), {{"Content-Encoding", "gzip"}});
        }
    });
    TempFolder folder;
    auto cache = NXDownloadCache::init();
    cache->setStoragePath(folder / "cache");
    for (Answer a : {Answer::Announced, Answer::ClosedWithoutEnd, Answer::ChunkedWithoutEnd, Answer::Inflating,
                     Answer::Exact, Answer::ExactInflated}) {
        const bool taken = a == Answer::Exact || a == Answer::ExactInflated;
        SCOPED_TRACE(static_cast<int>(a));
        auto request = NXHTTPRequest::requestWithURL(U(server.url("/" + std::to_string(static_cast<int>(a)))), cache,
                                                     NXCachePolicyCacheFirst);
        request->setMaxResponseSize(kLimit);
        request->setTimeOutSeconds(30);  // ends by its size, never by waiting
        request->startSynchronous();
        if (taken) {
            ASSERT_FALSE(request->error()) << request->error()->localizedDescription().str();
            ASSERT_TRUE(request->response().data());
            EXPECT_EQ(request->response().data()->size(), kLimit);
            continue;
        }
        ASSERT_TRUE(request->error());
        EXPECT_EQ(request->error()->code(), NXResponseTooLargeErrorType);
        EXPECT_FALSE(request->response().data());
        EXPECT_LE(request->response().totalBytesRead(), kLimit + 262144);
        EXPECT_FALSE(cache->cachedHeadersForRequest(*request)) << "a refused answer was cached";
    }
}

// ---- Temporaries ----------------------------------------------------------------

// The regular files of a request's temporaries in a folder.
std::vector<fs::path> temporaries(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind("nxhttp", 0) == 0 && fs::is_regular_file(fs::symlink_status(e.path())))
            found.push_back(e.path());
    return found;
}

// A form that streams its body from disk, sent to a server that answers
// only once `release` is set; the server notes that the request came.
struct HeldForm {
    explicit HeldForm(const fs::path& upload, bool compressed)
        : server([this](const Request& r, Connection& c) {
              body = r.body;
              arrived = true;
              while (!release && c.delay(testserver::Millis(5))) {
              }
              c.send(200, "kept " + std::to_string(r.body.size()));
          })
    {
        request = NXFormDataRequest::requestWithURL(U(server.url("/upload")));
        request->addPostValue(NSString("s3cret-typed"), "password");
        request->addFile(NSString(upload.string()), "file");
        request->setShouldCompressRequestBody(compressed);
    }
    std::atomic<bool> arrived{false}, release{false};
    std::string body;
    Server server;
    std::shared_ptr<NXFormDataRequest> request;
};

TEST(RequestTemporaries, LiveInTheApplicationsFolderForTheUserAloneUntilTheRequestEnds)
{
    TempFolder folder;
    const fs::path upload = (folder / "upload.bin").str();
    std::ofstream(upload, std::ios::binary) << std::string(5000, 'u');
    const fs::path tmp = NSTemporaryDirectory().str();
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        HeldForm form(upload, compressed);
        form.request->startAsynchronous();
        ASSERT_TRUE(pumpUntil([&] { return form.arrived.load(); }));
        const auto held = temporaries(tmp);
        EXPECT_EQ(held.size(), compressed ? 2u : 1u);
        for (const auto& path : held) {
            struct stat st{};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
        }
        form.release = true;
        ASSERT_TRUE(pumpUntil([&] { return form.request->isFinished(); }));
        ASSERT_FALSE(form.request->error()) << form.request->error()->localizedDescription().str();
        EXPECT_TRUE(temporaries(tmp).empty()) << "a temporary outlived its request";
    }
}

// Links planted at the names the next temporaries would take are passed
// over: their targets stay as they were, and the form goes out whole.
TEST(RequestTemporaries, NeverWriteThroughALinkPlantedAtTheirName)
{
    TempFolder folder;
    const fs::path upload = (folder / "upload.bin").str();
    std::ofstream(upload, std::ios::binary) << std::string(5000, 'u');
    const fs::path target = (folder / "precious.txt").str();
    std::ofstream(target) << "precious";
    const NSString tmp = NSTemporaryDirectory();
    {
        // The folder's first temporary sweeps it (links of this process's
        // pid would go as leftovers): the links are planted after it.
        HeldForm first(upload, false);
        first.release = true;
        first.request->startSynchronous();
        ASSERT_FALSE(first.request->error());
    }
    // The next names: this process's count as it stands, and those after it.
    NSTemporaryFile probe = NSCreateTemporaryFile(tmp, "nxhttp");
    ASSERT_GE(probe.fd, 0);
    ::close(probe.fd);
    NSRemoveTemporaryFile(probe.path);
    const std::string stem = probe.path.str().substr(0, probe.path.str().rfind('-') + 1);
    const long next = std::stol(probe.path.str().substr(stem.size())) + 1;
    for (long n = next; n < next + 20; ++n) fs::create_symlink(target, stem + std::to_string(n));

    HeldForm form(upload, true);
    form.release = true;
    form.request->startSynchronous();
    ASSERT_FALSE(form.request->error()) << form.request->error()->localizedDescription().str();
    const auto sent = nxhttp::uncompressZippedData(NSData(form.body.begin(), form.body.end()));
    ASSERT_TRUE(sent);
    const std::string body(sent->begin(), sent->end());
    EXPECT_NE(body.find(std::string(5000, 'u')), std::string::npos);
    EXPECT_NE(body.find("s3cret-typed"), std::string::npos);
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    for (long n = next; n < next + 20; ++n) EXPECT_TRUE(fs::is_symlink(stem + std::to_string(n))) << n;
    EXPECT_TRUE(temporaries(tmp.str()).empty());
}

// A process that ended with a request under way left its temporary: the
// first temporary a process makes in the folder sweeps those of processes
// gone, and keeps a running one's.
TEST(RequestTemporaries, LeftoversOfProcessesGoneAreSweptAtTheFirst)
{
    TempFolder home;
    ::setenv("NX_APP_HOME", home.path().UTF8String(), 1);
    const fs::path tmp = NSTemporaryDirectory().str();
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const fs::path dead = tmp / ("nxhttp.tmp-" + std::to_string(gone) + "-3");
    const fs::path running = tmp / "nxhttp.tmp-1-3";  // pid 1 always runs
    std::ofstream(dead) << "typed once";
    std::ofstream(running) << "being sent";

    TempFolder folder;
    const fs::path upload = (folder / "upload.bin").str();
    std::ofstream(upload, std::ios::binary) << "u";
    HeldForm form(upload, false);
    form.release = true;
    form.request->startSynchronous();
    ASSERT_FALSE(form.request->error());
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(running));
}

}  // namespace

// Every kind of request the client makes, against every fault a server or
// the network puts in its way (FAULT-MATRIX.md beside this file lists the
// cells and why a few cannot happen). Each cell checks that the request
// reports once, that what arrived is byte for byte what the server holds,
// that cookies end up as a browser would hold them, and that nothing is left
// running.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "http/NXDownloadCache.h"
#include "http/NXFormDataRequest.h"
#include "http/NXHTTPRequest.h"
#include "http/NXNetworkActivity.h"
#include "http/NXNetworkQueue.h"
#include "platform/cfnetwork/NSHTTPCookie.h"
#include "platform/foundation/NSClock.h"
#include "platform/testing/TempFolder.h"
#include "tests/http/ForgetCredentials.h"
#include "tools/testserver/AuthenticatingProxy.h"
#include "tools/testserver/TestServer.h"

namespace fs = std::filesystem;
using testserver::Connection;
using testserver::Request;
using testserver::Server;

namespace {

// A kind decides how runCell builds and starts the request. Queued differs from Get in being
// started by a queue, Proxied in its URL and proxy settings, and Cached in being followed by a
// second, identical request.
enum class Kind { Get, PostBody, PostForm, Download, Head, Queued, Proxied, Cached };
// A fault decides what Site answers. Its numeric value also seeds the resource, so each fault
// serves different bytes.
enum class Fault { TimeOutThenRetry, ChunkedInPieces, CutPartWay, Redirect301, Redirect302, Redirect303, Redirect307,
                   Redirect308, SeveralCookies, CredentialsAfter401, NoStore };

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a kind is added.
const char* name(Kind k)
{
    switch (k) {
    case Kind::Get: return "GET";
    case Kind::PostBody: return "POST body";
    case Kind::PostForm: return "POST form with a file";
    case Kind::Download: return "download to a file";
    case Kind::Head: return "HEAD";
    case Kind::Queued: return "queued";
    case Kind::Proxied: return "through a proxy";
    case Kind::Cached: return "with a cache policy";
    }
    return "?";
}

// These texts also become the test names at the end of the file, so they must stay different from
// each other once spaces and punctuation are removed.
const char* name(Fault f)
{
    switch (f) {
    case Fault::TimeOutThenRetry: return "time-out then retry";
    case Fault::ChunkedInPieces: return "chunked in small pieces";
    case Fault::CutPartWay: return "connection cut part way";
    case Fault::Redirect301: return "301 setting a cookie";
    case Fault::Redirect302: return "302 setting a cookie";
    case Fault::Redirect303: return "303 setting a cookie";
    case Fault::Redirect307: return "307 setting a cookie";
    case Fault::Redirect308: return "308 setting a cookie";
    case Fault::SeveralCookies: return "several Set-Cookie";
    case Fault::CredentialsAfter401: return "401 then credentials";
    case Fault::NoStore: return "no-store";
    }
    return "?";
}

// Zero doubles as the answer for a fault that is no redirect, so callers use the result as a
// condition too.
int redirectStatus(Fault f)
{
    switch (f) {
    case Fault::Redirect301: return 301;
    case Fault::Redirect302: return 302;
    case Fault::Redirect303: return 303;
    case Fault::Redirect307: return 307;
    case Fault::Redirect308: return 308;
    default: return 0;
    }
}

// A cell that cannot happen, and why; nullptr for every other.
const char* cannotHappen(Kind k, Fault f)
{
    if (k == Kind::Head && f == Fault::ChunkedInPieces) return "a HEAD answer has no body to cut into chunks";
    return nullptr;
}

// Far less than the 20000 bytes of the resource, so the body is plainly unfinished. runCell waits
// for exactly this count before it moves the clock.
constexpr size_t kPartBeforeStall = 1000;
const char* const kUser = "alice";
const char* const kPassword = "secret";

// Bytes that repeat only after 251 places, so a lost, doubled or shifted piece shows unless it is
// a whole multiple of 251 long. With seed 7 they begin 7, 138, 18, the last being 2 * 131 + 7 =
// 269, less 251. The same size and seed give the same bytes, so a test can rebuild what it sent.
std::string pattern(size_t size, int seed)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 131 + seed) % 251);
    return s;
}

// The server of a cell: one resource, served under the cell's fault. The
// cell's proxy is this server too, as it takes absolute-form targets.
class Site {
public:
    Site(Fault fault, std::string resource)
        : fault_(fault), resource_(std::move(resource)), server_([this](const Request& r, Connection& c) { handle(r, c); }, options())
    {
    }

    Server& server() { return server_; }
    const std::string& resource() const { return resource_; }

private:
    static Server::Options options()
    {
        Server::Options o;
        o.ioTimeout = testserver::Millis(3000);
        return o;
    }

    // Gives the whole resource. A HEAD answer has no body to take the length from, so the length
    // is put in by hand, and runCell compares it with the size of the resource.
    void answer(const Request& req, Connection& c, testserver::Headers headers = {})
    {
        testserver::Response r;
        r.headers = std::move(headers);
        if (req.method == "HEAD") r.headers.add("Content-Length", std::to_string(resource_.size()));
        else r.body = resource_;
        c.send(r);
    }

    void handle(const Request& req, Connection& c)
    {
        const bool head = req.method == "HEAD";
        // Handled before the fault, so the echo of the Cookie header works whatever this site does
        // to other paths.
        if (req.path == "/cookies") return (void)c.send(200, req.headers.get("Cookie").value_or(""));
        switch (fault_) {
        case Fault::TimeOutThenRetry:
            // The first attempt is the first connection (a retry always opens a new
            // one), not the first handler to run: each connection's handler runs on
            // its own thread, and the retry's can run before the first one's.
            if (req.connectionIndex == 0) {
                // A HEAD request gets nothing at all, since a complete head would already finish
                // it. The others get a full head and 1000 of the 20000 bytes promised, so they
                // time out in the middle of the body.
                if (!head) c.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(resource_.size()) + "\r\n\r\n" +
                                   resource_.substr(0, kPartBeforeStall));
                c.stall();
                return;
            }
            return answer(req, c);
        case Fault::ChunkedInPieces: {
            testserver::Response r;
            r.chunked = true;
            c.writeHead(r);
            // 20000 bytes make 2857 chunks of 7 and a last one of a single byte, as substr stops
            // at the end. Flushing after each keeps the pieces small on their way out.
            for (size_t at = 0; at < resource_.size(); at += 7) {
                c.writeChunk(std::string_view(resource_).substr(at, 7));
                if (!c.flush()) return;
            }
            // An empty chunk marks the end of a chunked body; without it the client would go on
            // waiting.
            c.writeChunk({});
            c.flush();
            return;
        }
        case Fault::CutPartWay:
            // With no body to cut, a HEAD answer breaks off in the middle of a header name. The
            // others promise 20000 bytes and stop after 10000.
            if (head) c.write("HTTP/1.1 200 OK\r\nContent-Le");
            else c.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(resource_.size()) + "\r\n\r\n" +
                         resource_.substr(0, resource_.size() / 2));
            return c.close();
        case Fault::Redirect301:
        case Fault::Redirect302:
        case Fault::Redirect303:
        case Fault::Redirect307:
        case Fault::Redirect308:
            // Any path other than /landing redirects, and the cookie's root path makes it valid
            // for the landing as well.
            if (req.path != "/landing")
                return (void)c.send(redirectStatus(fault_), "", {{"Location", "/landing"}, {"Set-Cookie", "hop=1; Path=/"}});
            // The whole header must equal hop=1, so a missing cookie and one sent twice are both
            // refused. The 400 then shows up in runCell as a wrong status.
            if (req.headers.get("Cookie") != "hop=1") return (void)c.send(400, "the cookie of the redirect is missing");
            return answer(req, c);
        case Fault::SeveralCookies:
            // The name a comes twice with the same path, so 4 must replace 1. The third cookie
            // belongs to another path and must be stored without being sent to this one.
            return answer(req, c,
                          {{"Set-Cookie", "a=1; Path=/"},
                           {"Set-Cookie", "b=2; Path=/; Max-Age=3600"},
                           {"Set-Cookie", "c=3; Path=/elsewhere"},
                           {"Set-Cookie", "a=4; Path=/"}});
        case Fault::CredentialsAfter401:
            // A request without the header compares as unequal too, so the first, bare attempt
            // gets the challenge.
            if (req.headers.get("Authorization") != "Basic " + testserver::base64(std::string(kUser) + ":" + kPassword))
                return (void)c.send(401, "who?", {{"WWW-Authenticate", "Basic realm=\"site\""}});
            return answer(req, c);
        case Fault::NoStore:
            return answer(req, c, {{"Cache-Control", "no-store"}});
        }
    }

    // The order matters: members are initialised as declared, and the server's handler uses the
    // fault and the resource, so the server comes last. It is also destroyed first, while the
    // other two still exist.
    Fault fault_;
    std::string resource_;
    Server server_;
};

// Counts instead of flags, so that a request reporting twice is noticed. ended() lets a wait stop
// at either outcome, leaving it to the checks afterwards to say which was right.
class Reports : public NSObject, public NXHTTPRequestDelegate {
public:
    int finished = 0, failed = 0;
    void requestFinished(NXHTTPRequest*) override { ++finished; }
    void requestFailed(NXHTTPRequest*) override { ++failed; }
    int ended() const { return finished + failed; }
};

// The queue's own view of the same request, reached through selectors. It is kept apart from
// Reports because a queued request reports to its delegate and to its queue, and each must hear
// exactly once.
class QueueReports : public NSObject {
public:
    int finished = 0, failed = 0, done = 0;
    void requestFinished(const id&) { ++finished; }
    void requestFailed(const id&) { ++failed; }
    void queueDone(const id&) { ++done; }
};

// Runs the main run loop until the condition holds. It returns false when the limit passes first,
// so a hung request fails its cell instead of blocking the run.
bool pumpUntil(const std::function<bool()>& done) { return NSRunLoop::mainRunLoop()->runUntil(done, 15.0); }

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keyed by name, so comparing with an expected map catches extra cookies as well as missing ones.
// Two cookies of one name on different paths would share an entry.
std::map<std::string, std::string> storedCookies(const std::shared_ptr<NSURL>& url)
{
    std::map<std::string, std::string> held;
    for (const auto& c : NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookiesForURL(url)) held[c->name().str()] = c->value().str();
    return held;
}

// The cookie store is shared by the process, so a cell must empty it before it can say what its
// own request stored. Credentials go too, or an earlier cell's login could spare the client the
// 401.
void forgetCookies()
{
    auto store = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    for (const auto& cookie : store->cookies()) store->deleteCookie(cookie);
    forgetCredentials();
}

class FaultMatrix : public ::testing::Test {
protected:
    // The 10 s time-out passes by moving the virtual clock, without real waiting. TearDown puts
    // the real clock back even when an assertion ended the test early.
    void SetUp() override { NSClock::useVirtualClock(); }
    void TearDown() override { NSClock::useRealClock(); }

    void runCell(Kind kind, Fault fault);
};

// Runs one cell: builds the request, starts it alone or in a queue, moves the clock if the fault
// is a time-out, and waits for the request, the queue and the network to come to rest. Only then
// does it check reports, bytes, files, sent bodies and cookies, since a second report or an open
// stream could still appear before that. A failed ASSERT leaves this function, not the test's loop
// over kinds.
void FaultMatrix::runCell(Kind kind, Fault fault)
{
    forgetCookies();
    TempFolder folder;
    const fs::path dir = folder.path().str();
    Site site(fault, pattern(20000, static_cast<int>(fault)));
    const std::string resource = site.resource();
    const bool proxied = kind == Kind::Proxied;
    // Through the proxy the URL names a host only the proxy knows.
    const std::string base = proxied ? "http://site.test" : "http://127.0.0.1:" + std::to_string(site.server().port());
    // Any path would be redirected except /landing itself, so /start merely has to differ from it.
    const std::string path = redirectStatus(fault) ? "/start" : "/resource";
    auto url = NSURL::URLWithString(NSString(base + path));

    // The cache lives in the cell's own folder, so no cell can be answered from what another
    // stored.
    auto cache = NXDownloadCache::init();
    cache->setStoragePath(NSString((dir / "cache").string()));
    const fs::path destination = dir / "saved.bin";
    const std::string postBody = pattern(5000, 7);
    std::ofstream(dir / "upload.bin", std::ios::binary) << pattern(3000, 3);

    // A fresh request with the same settings at each call. The cached kind needs this, as its
    // second request must look just like the first.
    auto make = [&]() -> std::shared_ptr<NXHTTPRequest> {
        std::shared_ptr<NXHTTPRequest> r;
        switch (kind) {
        case Kind::PostForm: {
            auto form = NXFormDataRequest::requestWithURL(url);
            form->addPostValue(NSString("v"), "a");
            form->addFile(NSString((dir / "upload.bin").string()), "f");
            r = form;
            break;
        }
        case Kind::Cached: r = NXHTTPRequest::requestWithURL(url, cache, NXCachePolicyCacheFirst); break;
        default: r = NXHTTPRequest::requestWithURL(url);
        }
        if (kind == Kind::PostBody) r->appendPostData(NSData(postBody.begin(), postBody.end()));
        if (kind == Kind::Download) r->setDownloadDestinationPath(NSString(destination.string()));
        if (kind == Kind::Head) r->setRequestMethod("HEAD");
        if (proxied) {
            r->setProxyHost("127.0.0.1");
            r->setProxyPort(site.server().port());
        }
        if (fault == Fault::TimeOutThenRetry) {
            r->setTimeOutSeconds(10);
            r->setNumberOfTimesToRetryOnTimeout(1);
        }
        // Credentials must not go out with the first attempt, or the server would never send its
        // 401 and the cell would test nothing.
        if (fault == Fault::CredentialsAfter401) {
            r->authentication().setShouldPresentCredentialsBeforeChallenge(false);
            r->authentication().setUsername(kUser);
            r->authentication().setPassword(kPassword);
        }
        return r;
    };

    auto request = make();
    auto reports = std::make_shared<Reports>();
    request->setDelegate(reports);
    std::shared_ptr<NXNetworkQueue> queue;
    auto queueReports = std::make_shared<QueueReports>();
    if (kind == Kind::Queued) {
        // Delegate and selectors are in place before go(), so no report can come before there is
        // someone to receive it.
        queue = NXNetworkQueue::queue();
        queue->setDelegate(queueReports);
        queue->setRequestDidFinishSelector(NX_SEL(QueueReports, requestFinished));
        queue->setRequestDidFailSelector(NX_SEL(QueueReports, requestFailed));
        queue->setQueueDidFinishSelector(NX_SEL(QueueReports, queueDone));
        queue->addOperation(request);
        queue->go();
    } else {
        request->startAsynchronous();
    }
    if (fault == Fault::TimeOutThenRetry) {
        // Time moves only once the first answer has come as far as it will;
        // 15.5 s is past the grace a request with a body has (1.5 times the time-out).
        if (kind == Kind::Head) ASSERT_TRUE(site.server().waitForRequests(1));
        else ASSERT_TRUE(pumpUntil([&] { return request->response().totalBytesRead() == kPartBeforeStall; }));
        // This passes both limits, 10 s and 1.5 * 10 = 15 s, in one step. The clock is not moved
        // again, so the retry has no time-out of its own to meet.
        NSClock::advance(15.5);
    }
    // Waits for both, since the report and the finished state need not arrive together, and the
    // checks below rely on each.
    ASSERT_TRUE(pumpUntil([&] { return reports->ended() > 0 && request->isFinished(); }))
        << "retries " << request->transfer().retryCount() << ", requests served " << site.server().requestsServed();
    if (fault == Fault::TimeOutThenRetry) {
        // One step past the time-out: one retry, one request for each attempt.
        EXPECT_EQ(request->transfer().retryCount(), 1);
        // One is the stalled attempt and the other the retry. A third would mean that the limit of
        // one retry was ignored.
        EXPECT_EQ(site.server().requestsServed(), 2u);
    }
    if (queue) {
        // The queue's final report and the removal of its operation are separate events, so both
        // are awaited.
        ASSERT_TRUE(pumpUntil([&] { return queueReports->done > 0 && queue->operationCount() == 0; }));
    }
    ASSERT_TRUE(pumpUntil([] { return !NXNetworkActivity::isNetworkInUse(); })) << "a stream was left open";
    // The condition is never true, so this spends its full 0.02 s. A second, unwanted report gets
    // its chance to arrive before the counts are read.
    NSRunLoop::mainRunLoop()->runUntil([] { return false; }, 0.02);  // whatever was still on its way

    // One report, of the right kind.
    const bool fails = fault == Fault::CutPartWay;
    EXPECT_EQ(reports->finished, fails ? 0 : 1);
    EXPECT_EQ(reports->failed, fails ? 1 : 0);
    if (queue) {
        // The sum catches a request reported to the queue as both finished and failed; which of
        // the two is right was checked through the delegate above.
        EXPECT_EQ(queueReports->finished + queueReports->failed, 1);
        EXPECT_EQ(queueReports->done, 1);
        EXPECT_EQ(queue->requestsCount(), 0);
    }
    EXPECT_FALSE(request->isExecuting());
    if (fails) {
        ASSERT_TRUE(request->error());
        // Half a body counts as a connection failure, and the bytes that did arrive are not handed
        // out as a result.
        EXPECT_EQ(request->error()->code(), NXConnectionFailureErrorType);
        EXPECT_FALSE(request->response().data());
    } else {
        ASSERT_FALSE(request->error()) << request->error()->localizedDescription().str();
        EXPECT_EQ(request->response().statusCode(), 200);
    }

    // What arrived is what the server holds.
    if (!fails) {
        if (kind == Kind::Head) {
            EXPECT_EQ(request->response().headers()->objectForKey("Content-Length"), NSString(std::to_string(resource.size())));
            // Either no data object or an empty one will do for a HEAD answer.
            EXPECT_FALSE(request->response().data() && !request->response().data()->empty());
        } else if (kind == Kind::Download) {
            // Compared inside EXPECT_TRUE so that a failure prints the size and not 20000 binary
            // bytes.
            EXPECT_TRUE(readFile(destination) == resource) << readFile(destination).size() << " bytes saved";
        } else {
            auto data = request->response().data();
            ASSERT_TRUE(data);
            EXPECT_TRUE(std::string(data->begin(), data->end()) == resource) << data->size() << " bytes read";
        }
    }
    if (kind == Kind::Download) {
        // Nothing but the file (when it came): no partial file left beside it.
        for (const auto& entry : fs::directory_iterator(dir)) {
            const auto file = entry.path().filename();
            EXPECT_TRUE(entry.path() == destination || file == "upload.bin" || file == "cache") << entry.path();
        }
        // After a cut the destination must not exist at all, so a caller never finds half a file
        // under the final name.
        EXPECT_EQ(fs::exists(destination), !fails);
    }

    // Each body went out whole, every time it went.
    std::string sentBody;
    for (const auto& r : site.server().requests()) {
        if (r.method == "GET" || r.method == "HEAD" || r.path == "/cookies") continue;
        // The first body is the measure for later ones. After a 401, a time-out, or a 307 or 308
        // redirect the body goes out twice, and the second copy must not be empty or shortened.
        if (sentBody.empty()) sentBody = r.body;
        EXPECT_EQ(r.body.size(), request->postLength() ? request->postLength() : r.body.size());
        EXPECT_TRUE(r.body == sentBody) << r.method << " " << r.path;
    }
    if (kind == Kind::PostBody) {
        EXPECT_TRUE(sentBody == postBody);
    }
    if (kind == Kind::PostForm) {
        // A form body wraps the file in boundaries and part headers, so the file's bytes are
        // looked for inside it.
        EXPECT_NE(sentBody.find(pattern(3000, 3)), std::string::npos);
    }

    // Redirects: the method rules and the cookie the redirect set.
    if (int status = redirectStatus(fault)) {
        // Kept in a variable because both iterators below must come from the same list.
        auto seen = site.server().requests();
        auto landing = std::find_if(seen.begin(), seen.end(), [](const Request& r) { return r.path == "/landing"; });
        ASSERT_NE(landing, seen.end());
        const std::string first = seen.front().method;
        // A POST becomes a GET after 301, 302 or 303 and stays a POST after 307 or 308. HEAD stays
        // HEAD after any of them.
        const bool keepsMethod = status == 307 || status == 308 || first == "HEAD";
        EXPECT_EQ(landing->method, keepsMethod ? first : "GET");
        // The landing has a body exactly when a method that carries one was kept. A POST under 307
        // must bring its body along; under 302 it must arrive as a GET without one.
        EXPECT_EQ(landing->body.empty(), !keepsMethod || first == "GET" || first == "HEAD");
        // Asked for the starting URL, which shows that the cookie was stored from the redirect
        // answer itself.
        EXPECT_EQ(storedCookies(url), (std::map<std::string, std::string>{{"hop", "1"}}));
    }

    // Cookies as a browser holds them: the last value of a name wins, a cookie
    // goes only to its path.
    if (fault == Fault::SeveralCookies) {
        // c is missing here because its path is /elsewhere; the next check finds it below that
        // path, so it was stored and merely held back.
        EXPECT_EQ(storedCookies(url), (std::map<std::string, std::string>{{"a", "4"}, {"b", "2"}}));
        EXPECT_EQ(storedCookies(NSURL::URLWithString(NSString(base + "/elsewhere/x"))),
                  (std::map<std::string, std::string>{{"a", "4"}, {"b", "2"}, {"c", "3"}}));
        auto next = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(base + "/cookies")));
        // The host name is known to the proxy alone, so this extra request needs the same proxy
        // settings as the first.
        if (proxied) {
            next->setProxyHost("127.0.0.1");
            next->setProxyPort(site.server().port());
        }
        next->startSynchronous();
        EXPECT_EQ(next->response().string(), "a=4; b=2");
    }

    // A second request with the cache policy is answered from the cache
    // exactly when the first answer could be stored.
    if (kind == Kind::Cached) {
        // Read before the second request, so that a later difference can come from that request
        // alone.
        const size_t asked = site.server().requestsServed();
        // The store has to be empty for the last check in this block, which shows that an answer
        // from the cache sets no cookies.
        forgetCookies();
        auto again = make();
        again->startSynchronous();
        // A redirected request is stored under the URL it landed on: the
        // server is asked for the redirect again, the cache answers the landing.
        const bool stored = !fails && fault != Fault::NoStore;
        // A cut answer and a no-store answer both leave nothing usable, so the second request goes
        // to the network in either case.
        EXPECT_EQ(again->response().fromCache(), stored);
        // After a redirect both hold at once: the answer comes from the cache, yet the count rises
        // because the redirect was asked for again.
        EXPECT_EQ(site.server().requestsServed() > asked, !stored || redirectStatus(fault));
        if (!fails) {
            auto data = again->response().data();
            ASSERT_TRUE(data);
            EXPECT_TRUE(std::string(data->begin(), data->end()) == resource);
        }
        if (fault == Fault::SeveralCookies) {
            // The answer from the cache carries every cookie of the stored
            // answer; as in a browser, only an answer from the network sets them.
            EXPECT_EQ(again->response().cookies().size(), request->response().cookies().size());
            EXPECT_TRUE(storedCookies(url).empty());
        }
    }
    site.server().stop();
}

}  // namespace

// One test per fault, each over every kind of request.
class FaultMatrixByFault : public FaultMatrix, public ::testing::WithParamInterface<Fault> {};

TEST_P(FaultMatrixByFault, EveryKindOfRequest)
{
    // Listed by hand, so a new kind runs only once it is added here.
    for (Kind kind : {Kind::Get, Kind::PostBody, Kind::PostForm, Kind::Download, Kind::Head, Kind::Queued, Kind::Proxied,
                      Kind::Cached}) {
        if (cannotHappen(kind, GetParam())) continue;
        SCOPED_TRACE(std::string(name(kind)) + " / " + name(GetParam()));
        // A cell that fails an assertion returns to this loop, so the remaining kinds still run.
        runCell(kind, GetParam());
    }
}

// The faults are listed by hand as well; one left out compiles but has no test.
INSTANTIATE_TEST_SUITE_P(NXHTTPFaultMatrix, FaultMatrixByFault,
                         ::testing::Values(Fault::TimeOutThenRetry, Fault::ChunkedInPieces, Fault::CutPartWay,
                                           Fault::Redirect301, Fault::Redirect302, Fault::Redirect303,
                                           Fault::Redirect307, Fault::Redirect308, Fault::SeveralCookies,
                                           Fault::CredentialsAfter401, Fault::NoStore),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             // Test names may hold only letters, digits and underscores, so each
                             // word gets a capital and everything between words is dropped: "401
                             // then credentials" becomes 401ThenCredentials, and "no-store"
                             // becomes NoStore.
                             std::string n = name(info.param);
                             std::string id;
                             bool upper = true;
                             for (char ch : n) {
                                 // The casts matter because these functions are undefined for
                                 // negative values, which a plain char can have.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     upper = true;
                                     continue;
                                 }
                                 id += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
                                 upper = false;
                             }
                             return id;
                         });

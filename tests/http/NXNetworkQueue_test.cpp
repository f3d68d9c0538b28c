/*
 * Runs queues of requests against test servers and checks which callbacks arrive, in what order,
 * and how the queue's counters move. Most tests follow one path: build a queue with
 * `configuredQueue`, add requests, call `go`, then pump the main run loop until the delegate has
 * logged "queue done". Callbacks reach `QueueDelegate` only while that loop is pumped, so its
 * event log is read after the wait. The server handlers decide the outcome by path, answering,
 * stalling or closing the connection.
 */
#include "http/NXNetworkQueue.h"

#include <gtest/gtest.h>

#include "tests/http/ForgetCredentials.h"
#include "tools/testserver/AuthenticatingProxy.h"
#include "tools/testserver/TestServer.h"

using testserver::Connection;
using testserver::Request;
using testserver::Server;

namespace {

// Logs each callback as text in arrival order. A request adds its path, as in "finished /10"; the
// queue's own callback is not about a request and logs the bare "queue done".
class QueueDelegate : public NSObject {
public:
    std::vector<std::string> events;
    void record(const char* what, const id& object)
    {
        auto r = std::dynamic_pointer_cast<NXHTTPRequest>(object);
        events.push_back(std::string(what) + (r ? " " + r->url()->path().str() : ""));
    }
    void started(const id& o) { record("started", o); }
    void headers(const id& o) { record("headers", o); }
    void finished(const id& o) { record("finished", o); }
    void failed(const id& o) { record("failed", o); }
    void queueDone(const id& o) { record("queue done", o); }
    size_t count(const std::string& prefix) const
    {
        // Matches only at the start of an event, so "failed" counts the failures of all paths
        // while "failed /fail" narrows it to paths that begin with "/fail".
        return std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }
};

class Progress : public NSObject, public NXProgressDelegate {
public:
    // Starts outside the range of real progress, so that a later 0 proves the queue has reported
    // something.
    float last = -1;
    void setProgress(float f) override { last = f; }
};

// The queue comes back still suspended: the caller sets further options, adds its requests and
// then calls `go`.
std::shared_ptr<NXNetworkQueue> configuredQueue(const std::shared_ptr<QueueDelegate>& d)
{
    auto q = NXNetworkQueue::queue();
    q->setDelegate(d);
    q->setRequestDidStartSelector(NX_SEL(QueueDelegate, started));
    q->setRequestDidReceiveResponseHeadersSelector(NX_SEL(QueueDelegate, headers));
    q->setRequestDidFinishSelector(NX_SEL(QueueDelegate, finished));
    q->setRequestDidFailSelector(NX_SEL(QueueDelegate, failed));
    q->setQueueDidFinishSelector(NX_SEL(QueueDelegate, queueDone));
    return q;
}

// Sets no delegate on the request; the credentials test relies on this to make the queue's
// delegate answer instead.
std::shared_ptr<NXHTTPRequest> requestFor(const std::string& url)
{
    return NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(url)));
}

// Bodies of a size named by the path ("/1000"); HEAD gets the length alone.
void sizedBodies(const Request& req, Connection& c)
{
    // The text after the slash must be a number, since `std::stoul` throws otherwise. "/1000"
    // gives 1000 bytes.
    std::string body(std::stoul(req.path.substr(1)), 'b');
    if (req.method == "HEAD") {
        testserver::Response head;
        head.headers.add("Content-Length", std::to_string(body.size()));
        c.send(head);
    } else {
        c.send(200, body);
    }
}

// The limit of 10.0 keeps a lost callback from hanging the test; callers assert on the result.
bool pumpUntil(const std::function<bool()>& done) { return NSRunLoop::mainRunLoop()->runUntil(done, 10.0); }

}  // namespace

TEST(NXNetworkQueue, AcceptsOnlyRequests)
{
    auto q = NXNetworkQueue::queue();
    EXPECT_TRUE(q->isSuspended());
    EXPECT_EQ(q->maxConcurrentOperationCount(), 4);
    EXPECT_TRUE(q->shouldCancelAllRequestsOnFailure());
    try {
        // A plain operation is a valid `NSOperation` but not a request, so the queue itself has to
        // reject it.
        q->addOperation(std::make_shared<NSOperation>());
        FAIL() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), "AttemptToAddInvalidRequest");
        EXPECT_EQ(e.reason(), "Attempted to add an object that was not an NXHTTPRequest to an NXNetworkQueue");
    }
    // The rejected object must leave both counters untouched.
    EXPECT_EQ(q->requestsCount(), 0);
    EXPECT_EQ(q->operationCount(), 0u);
}

TEST(NXNetworkQueue, RunsAfterGoAndReportsEveryRequestAndTheEnd)
{
    Server server(sizedBodies);
    auto d = std::make_shared<QueueDelegate>();
    auto q = configuredQueue(d);
    for (const char* path : {"/10", "/20", "/30"}) q->addOperation(requestFor(server.url(path)));
    EXPECT_EQ(q->totalBytesToDownload(), 3u);  // one unit per request
    EXPECT_EQ(q->totalBytesToUpload(), 3u);
    EXPECT_EQ(q->requestsCount(), 3);
    EXPECT_EQ(server.requestsServed(), 0u);  // suspended until go

    q->go();
    ASSERT_TRUE(pumpUntil([&] { return d->count("queue done") == 1; }));
    EXPECT_EQ(d->count("started"), 3u);
    EXPECT_EQ(d->count("headers"), 3u);
    EXPECT_EQ(d->count("finished"), 3u);
    EXPECT_EQ(d->events.back(), "queue done");
    EXPECT_EQ(q->requestsCount(), 0);
    // Without accurate progress each finished request counts one unit, so this is 3 and not the 10
    // + 20 + 30 = 60 bytes of the bodies.
    EXPECT_EQ(q->bytesDownloadedSoFar(), 3u);
}

TEST(NXNetworkQueue, OneFailureCancelsTheRest)
{
    // The stalled requests never get an answer, so only a cancel can end them within the test.
    Server server([](const Request& req, Connection& c) {
        if (req.path == "/fail") c.close();  // no answer at all
        else c.stall();
    });
    auto d = std::make_shared<QueueDelegate>();
    auto q = configuredQueue(d);
    auto slow1 = requestFor(server.url("/slow1"));
    auto slow2 = requestFor(server.url("/slow2"));
    q->addOperation(slow1);
    q->addOperation(slow2);
    q->go();
    // Both slow requests must have reached the server before the failing one is added; otherwise
    // the cancel could hit them before they had started.
    ASSERT_TRUE(server.waitForRequests(2, std::chrono::seconds(5)));
    q->addOperation(requestFor(server.url("/fail")));

    ASSERT_TRUE(pumpUntil([&] { return d->count("queue done") == 1; }));
    // One real failure plus two cancelled requests, which report through the same failure
    // callback.
    EXPECT_EQ(d->count("failed"), 3u);
    EXPECT_EQ(d->count("finished"), 0u);
    EXPECT_EQ(d->events.back(), "queue done");
    EXPECT_EQ(slow1->error()->code(), NXRequestCancelledErrorType);
    EXPECT_EQ(slow2->error()->code(), NXRequestCancelledErrorType);
    EXPECT_EQ(q->totalBytesToDownload(), 0u);  // the cancel zeroes the counters
    // Operations may still be leaving the queue after its last callback, so this count is waited
    // for and not read at once.
    EXPECT_TRUE(pumpUntil([&] { return q->operationCount() == 0; }));
}

TEST(NXNetworkQueue, WithoutCancelOnFailureTheOthersFinish)
{
    Server server([](const Request& req, Connection& c) {
        if (req.path == "/fail") c.close();
        else c.send(200, "fine");
    });
    auto d = std::make_shared<QueueDelegate>();
    auto q = configuredQueue(d);
    // The default is to cancel, as the first test shows, so it has to be switched off for "/a" and
    // "/b" to survive the failure.
    q->setShouldCancelAllRequestsOnFailure(false);
    for (const char* path : {"/fail", "/a", "/b"}) q->addOperation(requestFor(server.url(path)));
    q->go();
    ASSERT_TRUE(pumpUntil([&] { return d->count("queue done") == 1; }));
    EXPECT_EQ(d->count("failed /fail"), 1u);
    EXPECT_EQ(d->count("finished"), 2u);
}

TEST(NXNetworkQueue, AccurateProgressAsksForSizesFirst)
{
    Server server(sizedBodies);
    auto d = std::make_shared<QueueDelegate>();
    auto progress = std::make_shared<Progress>();
    auto q = configuredQueue(d);
    // Has to come before the requests are added: the HEAD requests join the queue in
    // `addOperation`, as the count of 4 before `go` shows.
    q->setShowAccurateProgress(true);
    q->setDownloadProgressDelegate(progress);
    // Setting the delegate already resets it to 0, before any request is added.
    EXPECT_EQ(progress->last, 0.0f);
    q->addOperation(requestFor(server.url("/1000")));
    q->addOperation(requestFor(server.url("/3000")));
    EXPECT_EQ(q->operationCount(), 4u);  // two HEAD requests with them
    EXPECT_EQ(q->requestsCount(), 2);

    q->go();
    ASSERT_TRUE(pumpUntil([&] { return d->count("queue done") == 1; }));
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 4u);
    // Each GET waits for the HEAD request of its own URL; the two pairs may interleave.
    for (const char* path : {"/1000", "/3000"}) {
        // Gathers the methods seen for one path in order of arrival, which leaves out how the two
        // pairs mix.
        std::vector<std::string> methods;
        for (const auto& r : seen)
            if (r.path == path) methods.push_back(r.method);
        EXPECT_EQ(methods, (std::vector<std::string>{"HEAD", "GET"})) << path;
    }
    EXPECT_EQ(d->count("finished"), 2u);  // HEAD requests report nothing themselves
    // The sizes are now real bytes, 1000 + 3000, and with all of them received the progress is
    // 4000 / 4000 = 1.
    EXPECT_EQ(q->totalBytesToDownload(), 4000u);
    EXPECT_EQ(q->bytesDownloadedSoFar(), 4000u);
    EXPECT_FLOAT_EQ(progress->last, 1.0f);

    // Once running, a GET goes without a HEAD request; its size counts when its headers come.
    q->addOperation(requestFor(server.url("/500")));
    ASSERT_TRUE(pumpUntil([&] { return d->count("queue done") == 2; }));
    // Four requests from the first run plus a single GET; a HEAD for "/500" would make it six.
    EXPECT_EQ(server.requests().size(), 5u);
    EXPECT_EQ(q->totalBytesToDownload(), 4500u);
    EXPECT_EQ(q->bytesDownloadedSoFar(), 4500u);

    // Cancelling clears the totals even though the queue has already finished its requests.
    q->cancelAllOperations();
    EXPECT_EQ(q->totalBytesToDownload(), 0u);
    EXPECT_EQ(q->bytesDownloadedSoFar(), 0u);
}

// A compressed download whose size request reports exactly 20 bytes is
// taken as one of unknown size: its progress counts one unit.
TEST(NXNetworkQueue, ASizeRequestOfTwentyForACompressedDownloadIsNotTrusted)
{
    struct Case {
        const char* path;
        bool allowCompressed;
        bool accurate;
        unsigned long long total;
    };
    // Both conditions are needed for the fallback to one unit: "/20" with compression allowed
    // gives 1, "/20" without it keeps 20, and "/21" with it keeps 21.
    for (const Case& c : {Case{"/20", true, false, 1}, Case{"/20", false, true, 20}, Case{"/21", true, true, 21}}) {
        Server server(sizedBodies);
        auto d = std::make_shared<QueueDelegate>();
        auto q = configuredQueue(d);
        q->setShowAccurateProgress(true);
        auto request = requestFor(server.url(c.path));
        request->setAllowCompressedResponse(c.allowCompressed);
        q->addOperation(request);
        q->go();
        ASSERT_TRUE(pumpUntil([&] { return d->count("queue done") == 1; })) << c.path;
        // The queue asked for accurate progress in all three cases; the request's own flag shows
        // whether it was dropped for this one.
        EXPECT_EQ(request->showAccurateProgress(), c.accurate) << c.path << " " << c.allowCompressed;
        EXPECT_EQ(q->totalBytesToDownload(), c.total) << c.path << " " << c.allowCompressed;
    }
}

TEST(NXNetworkQueue, CopyCarriesTheSettingsButNotTheHeadersSelector)
{
    auto d = std::make_shared<QueueDelegate>();
    auto q = configuredQueue(d);
    q->setShouldCancelAllRequestsOnFailure(false);
    q->setShowAccurateProgress(true);
    q->setUserInfo({{"k", "v"}});
    auto c = q->copy();
    EXPECT_EQ(c->delegate(), d);
    // The selector's name carries a trailing colon after the method name given to `NX_SEL`.
    EXPECT_EQ(c->requestDidFinishSelector().name, "finished:");
    EXPECT_EQ(c->queueDidFinishSelector().name, "queueDone:");
    // The one selector set by `configuredQueue` that is checked to be missing from the copy.
    EXPECT_FALSE(c->requestDidReceiveResponseHeadersSelector());
    EXPECT_FALSE(c->shouldCancelAllRequestsOnFailure());
    EXPECT_TRUE(c->showAccurateProgress());
    EXPECT_EQ(c->userInfo().at("k"), "v");
    EXPECT_TRUE(c->isSuspended());

    // Reset drops the delegate and the finish selector from the original, which had both.
    q->reset();
    EXPECT_FALSE(q->delegate());
    EXPECT_FALSE(q->requestDidFinishSelector());
}

namespace {

// A queue delegate that also supplies credentials, as a batch's owner would.
class CredentialsQueueDelegate : public QueueDelegate,
                                 public NXHTTPRequestAuthenticationDelegate,
                                 public NXHTTPRequestProxyAuthenticationDelegate {
public:
    // Counts the questions, so the test can tell one answered challenge from a repeated one.
    int asked = 0, proxyAsked = 0;
    // The credentials have to be in place before the retry call, which sends the request on with
    // them.
    void authenticationNeededForRequest(NXHTTPRequest* r) override
    {
        ++asked;
        r->authentication().setUsername("alice");
        r->authentication().setPassword("secret");
        r->retryUsingSuppliedCredentials();
    }
    // Fills the separate proxy fields, then resumes through the same retry call as the server
    // case.
    void proxyAuthenticationNeededForRequest(NXHTTPRequest* r) override
    {
        ++proxyAsked;
        r->authentication().setProxyUsername("proxyuser");
        r->authentication().setProxyPassword("pw");
        r->retryUsingSuppliedCredentials();
    }
};

}  // namespace

TEST(NXNetworkQueue, ItsDelegateSuppliesTheCredentialsOfRequestsWithoutADelegate)
{
    forgetCredentials();
    Server site([](const Request& r, Connection& c) {
        // Expects exactly the name and password that `CredentialsQueueDelegate` supplies. Anything
        // else gets a 401 with a Basic challenge, which is what leads to the delegate being asked.
        if (r.headers.get("Authorization") == "Basic " + testserver::base64("alice:secret")) c.send(200, "welcome");
        else c.send(401, "who?", {{"WWW-Authenticate", "Basic realm=\"staff\""}});
    });
    testserver::AuthenticatingProxy proxy;
    struct Case {
        const char* name;
        bool proxied;
        bool delegateAnswers;
        const char* body;  // nullptr: fails with the authentication error
    };
    for (const Case& c : {Case{"server", false, true, "welcome"}, Case{"proxy", true, true, "proxied site.test/p"},
                          Case{"server, delegate cannot answer", false, false, nullptr},
                          Case{"proxy, delegate cannot answer", true, false, nullptr}}) {
        SCOPED_TRACE(c.name);
        // Both delegates are built for each case but only one is attached. `answering` keeps its
        // own type because the counters are not reachable through the base pointer `d`.
        auto answering = std::make_shared<CredentialsQueueDelegate>();
        auto plain = std::make_shared<QueueDelegate>();
        std::shared_ptr<QueueDelegate> d = c.delegateAnswers ? answering : plain;
        auto q = configuredQueue(d);
        auto r = c.proxied ? requestFor("http://site.test/p") : requestFor(site.url("/s"));
        if (c.proxied) {
            r->setProxyHost("127.0.0.1");
            r->setProxyPort(proxy.port());
            r->authentication().setShouldPresentProxyAuthenticationDialog(false);  // the queue's delegate, or nobody
        }
        q->addOperation(r);
        q->go();
        ASSERT_TRUE(pumpUntil([&] { return d->count("queue done") == 1; }));
        if (c.body) {
            EXPECT_EQ(d->count("finished"), 1u);
            EXPECT_EQ(r->response().string(), c.body);
            // Exactly one question: the first credentials offered must be accepted.
            EXPECT_EQ(c.proxied ? answering->proxyAsked : answering->asked, 1);
        } else {
            // Ends the test here if there is no error object, since the next line dereferences it.
            ASSERT_NE(r->error(), nullptr);
            EXPECT_EQ(r->error()->code(), NXAuthenticationErrorType);
            EXPECT_EQ(d->count("failed"), 1u);
        }
        // The third case expects a failure on the URL where the first succeeded, so no credentials
        // may carry over from one case to the next.
        forgetCredentials();
    }
}

// One failure cancels the rest: every request reports exactly once, the count
// of unfinished requests never drops below zero, and the queue says it
// finished once, after the last report. The failing request may be the first
// to run or come after the others started, with or without size requests.
TEST(NXNetworkQueue, AFailureThatCancelsTheRestReportsEveryRequestOnce)
{
    Server server([](const Request& req, Connection& c) {
        // Tested before the method, so "/fail" also drops its HEAD request when sizes are asked
        // for. The other paths answer HEAD but stall on GET, leaving a cancel as their only end.
        if (req.path == "/fail") return c.close();
        if (req.method == "HEAD") return (void)c.send(200);
        c.stall();
    });
    struct Case {
        const char* name;
        bool failFirst;
        bool accurate;
    };
    for (const Case& c : {Case{"failing first", true, false}, Case{"failing last", false, false},
                          Case{"failing first, with sizes", true, true}}) {
        // The order in which the failure, the cancels and the callbacks meet can differ from run
        // to run, so each case is repeated to meet more of those orders.
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            auto d = std::make_shared<QueueDelegate>();
            auto q = configuredQueue(d);
            q->setShowAccurateProgress(c.accurate);
            // Starts at 0 and only ever goes down, so it ends below zero only if a sample in the
            // wait loop was negative.
            int lowest = 0;
            auto watch = std::make_shared<NSObject>();
            std::vector<std::shared_ptr<NXHTTPRequest>> requests;
            for (const char* path : c.failFirst ? std::vector<const char*>{"/fail", "/a", "/b"}
                                                : std::vector<const char*>{"/a", "/b", "/fail"})
                requests.push_back(requestFor(server.url(path)));
            for (auto& r : requests) q->addOperation(r);
            q->go();
            // Waits for "at least one" so that a second "queue done" does not turn into a timeout;
            // the exact count is checked afterwards.
            ASSERT_TRUE(pumpUntil([&] {
                lowest = std::min(lowest, q->requestsCount());
                return d->count("queue done") >= 1 && q->operationCount() == 0;
            }));
            // Whatever was still on its way to the main thread arrives now.
            NSRunLoop::mainRunLoop()->runUntil([] { return false; }, 0.02);
            // "/fail" and the two cancelled requests each report once; a fourth event would mean
            // that one reported twice.
            EXPECT_EQ(d->count("failed"), 3u);
            EXPECT_EQ(d->count("failed /fail"), 1u);
            EXPECT_EQ(d->count("finished"), 0u);
            EXPECT_EQ(d->count("queue done"), 1u);
            EXPECT_EQ(d->events.back(), "queue done");
            EXPECT_EQ(q->requestsCount(), 0);
            EXPECT_GE(lowest, 0);
            for (auto& r : requests) EXPECT_TRUE(r->isFinished()) << r->url()->path().str();
            // `EXPECT` failures do not stop a test, so this ends it after the first bad round
            // instead of repeating the same messages for up to 60 rounds.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

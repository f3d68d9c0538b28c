// Sequential synchronous 2 KB POSTs with 2 KB replies over a loopback
// keep-alive connection, through NXHTTPRequest and through a plain libcurl
// easy loop sending the same request (the same header lines), against a
// server answering from a prepared buffer (so the client is what is
// measured), apart and in alternating rounds (goal 1.3x); and the peak memory
// of a 50 MB download to a file.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Interleaved.h"
#include "bench/PreparedReplyServer.h"
#include "http/NXHTTPRequest.h"
#include "platform/cfnetwork/CFReadStream.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "tools/testserver/TestServer.h"

namespace {

constexpr int kPosts = 2000;
const std::string kBody(2048, 'q');
const std::string kReply(2048, 'r');

// Where the POSTs go: the prepared-reply server, or NX_BENCH_HTTP_URL when it
// names another server answering every POST with 2,048 bytes (nginx, say).
std::string postURL()
{
    if (const char* url = std::getenv("NX_BENCH_HTTP_URL")) return url;
    static PreparedReplyServer server(kReply);
    return server.url("/post");
}

// `count` POSTs one after another: false at the first that failed or whose
// reply came back short.
template <class Post>
bool postRepeatedly(int count, Post postOnce)
{
    for (int i = 0; i < count; ++i)
        if (!postOnce()) return false;
    return true;
}

// One pass of our POSTs.
bool postThroughRequests(const std::shared_ptr<NSURL>& url, const NSData& body, int count)
{
    return postRepeatedly(count, [&] {
        auto r = NXHTTPRequest::requestWithURL(url);
        r->setRequestMethod("POST");
        r->setPostBody(body);
        r->startSynchronous();
        return !r->error() && r->response().rawData()->size() == kReply.size();
    });
}

void BM_NXHTTPRequestPosts(benchmark::State& state)
{
    auto url = NSURL::URLWithString(NSString(postURL()));
    NSData body(kBody.begin(), kBody.end());
    for (auto _ : state)
        if (!postThroughRequests(url, body, kPosts)) state.SkipWithError("request failed");
    state.SetItemsProcessed(state.iterations() * kPosts);
}
BENCHMARK(BM_NXHTTPRequestPosts)->Unit(benchmark::kMillisecond);

// The header fields one of our POSTs sends, in its order.
CFHTTPHeaderFields fieldsOfOurPost(const std::shared_ptr<NSURL>& url, const NSData& body)
{
    auto r = NXHTTPRequest::requestWithURL(url);
    r->setRequestMethod("POST");
    r->setPostBody(body);
    r->startSynchronous();
    return r->requestHeaders();
}

// Those fields as curl takes custom lines: the reference puts the same
// request on the wire, so that the comparison is of the engines and not of
// what the requests carry (libcurl writes each custom line at some 100
// instructions a byte).
std::vector<std::string> headerLinesOfOurPost(const std::shared_ptr<NSURL>& url, const NSData& body)
{
    const CFHTTPHeaderFields fields = fieldsOfOurPost(url, body);
    std::vector<std::string> lines;
    for (const auto& [name, value] : fields.fields()) lines.push_back(name.str() + ": " + value.str());
    // Ours sends no Accept, Content-Type or Expect line; curl would add its own.
    for (const char* none : {"Accept:", "Content-Type:", "Expect:"}) lines.emplace_back(none);
    return lines;
}

size_t sink(char*, size_t size, size_t n, void* p)
{
    static_cast<std::string*>(p)->append(size * n, 'x');
    return size * n;
}

// Curl's own list of the header lines given.
curl_slist* headerList(const std::vector<std::string>& lines)
{
    curl_slist* list = nullptr;
    for (const auto& line : lines) list = curl_slist_append(list, line.c_str());
    return list;
}

// The plain clients' POST: the same body to the same URL with the same lines,
// the reply appended to `reply`, no proxy.
void setPostOptions(CURL* easy, const std::string& url, curl_slist* headers, std::string& reply)
{
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kBody.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(kBody.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &sink);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
}

// The reference: one easy handle, set up once and performed again and again,
// sending the header lines given.
class PlainCurlLoop {
public:
    explicit PlainCurlLoop(const std::vector<std::string>& headerLines)
        : url_(postURL()), easy_(curl_easy_init()), headers_(headerList(headerLines))
    {
        setPostOptions(easy_, url_, headers_, reply_);
    }
    ~PlainCurlLoop()
    {
        curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
    }
    PlainCurlLoop(const PlainCurlLoop&) = delete;
    PlainCurlLoop& operator=(const PlainCurlLoop&) = delete;

    bool post(int count)
    {
        return postRepeatedly(count, [this] {
            reply_.clear();
            return curl_easy_perform(easy_) == CURLE_OK && reply_.size() == kReply.size();
        });
    }

private:
    std::string url_;
    CURL* easy_;
    curl_slist* headers_ = nullptr;
    std::string reply_;
};

void BM_PlainCurlPosts(benchmark::State& state)
{
    NSData body(kBody.begin(), kBody.end());
    PlainCurlLoop loop(headerLinesOfOurPost(NSURL::URLWithString(NSString(postURL())), body));
    for (auto _ : state)
        if (!loop.post(kPosts)) state.SkipWithError("curl failed");
    state.SetItemsProcessed(state.iterations() * kPosts);
}
BENCHMARK(BM_PlainCurlPosts)->Unit(benchmark::kMillisecond);

// A plain libcurl client that, as ours must, makes a fresh easy handle for
// every request (this libcurl keeps state of a transfer's header lines over a
// reset) and keeps the connection alive in a multi handle it drives itself:
// what avoiding the reuse costs libcurl alone, with no engine around it.
class FreshHandleCurlLoop {
public:
    explicit FreshHandleCurlLoop(const std::vector<std::string>& headerLines)
        : url_(postURL()), multi_(curl_multi_init()), headers_(headerList(headerLines))
    {
    }
    ~FreshHandleCurlLoop()
    {
        curl_multi_cleanup(multi_);
        curl_slist_free_all(headers_);
    }
    FreshHandleCurlLoop(const FreshHandleCurlLoop&) = delete;
    FreshHandleCurlLoop& operator=(const FreshHandleCurlLoop&) = delete;

    bool post(int count)
    {
        return postRepeatedly(count, [this] { return postOnce(); });
    }

private:
    bool postOnce()
    {
        reply_.clear();
        CURL* easy = curl_easy_init();
        setPostOptions(easy, url_, headers_, reply_);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_multi_add_handle(multi_, easy);
        int running = 1;
        while (running && curl_multi_perform(multi_, &running) == CURLM_OK)
            if (running) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        int left = 0;
        const CURLMsg* done = curl_multi_info_read(multi_, &left);
        const bool ok = done && done->msg == CURLMSG_DONE && done->data.result == CURLE_OK;
        curl_multi_remove_handle(multi_, easy);
        curl_easy_cleanup(easy);
        return ok && reply_.size() == kReply.size();
    }

    std::string url_;
    CURLM* multi_;
    curl_slist* headers_ = nullptr;
    std::string reply_;
};

// A client's passes of POSTs (`ours(count)`) and the plain loop's in
// alternating rounds of 200 each, so that a busy machine falls on both alike:
// "ratio" is the median of the rounds' ours / reference, in wall time (what a
// caller waits) or in the client thread's CPU time (its own work without the
// server's).
template <class Ours>
void againstPlainLoop(benchmark::State& state, const std::vector<std::string>& headerLines, Ours ours,
                      double (*clock)() = bench::WallSeconds)
{
    constexpr int kRoundPosts = 200;
    PlainCurlLoop loop(headerLines);
    bool failed = false;
    bench::RunInterleaved(
        state, [&] { failed |= !ours(kRoundPosts); }, [&] { failed |= !loop.post(kRoundPosts); }, clock);
    if (failed) state.SkipWithError("a POST failed");
}

// That client against the plain loop in wall time: the share of our ratio a
// fresh handle per request accounts for.
void BM_FreshHandlesVsPlainCurl(benchmark::State& state)
{
    NSData body(kBody.begin(), kBody.end());
    const auto lines = headerLinesOfOurPost(NSURL::URLWithString(NSString(postURL())), body);
    FreshHandleCurlLoop fresh(lines);
    againstPlainLoop(state, lines, [&](int count) { return fresh.post(count); });
}
BENCHMARK(BM_FreshHandlesVsPlainCurl)->Iterations(30)->Unit(benchmark::kMillisecond);

// Our requests against the plain loop, in wall time (state.range(0) == 1) or
// in the client thread's CPU time (0).
void BM_PostsVsPlainCurl(benchmark::State& state)
{
    auto url = NSURL::URLWithString(NSString(postURL()));
    NSData body(kBody.begin(), kBody.end());
    againstPlainLoop(
        state, headerLinesOfOurPost(url, body), [&](int count) { return postThroughRequests(url, body, count); },
        state.range(0) ? bench::WallSeconds : bench::ThreadCpuSeconds);
}
BENCHMARK(BM_PostsVsPlainCurl)->ArgName("wall")->Arg(1)->Arg(0)->Iterations(30)->Unit(benchmark::kMillisecond);

// A POST's body handed over from memory, as our request's body stream does.
class BodyFromMemory : public CFBodyStream {
public:
    long read(uint8_t* buffer, size_t maxLength) override
    {
        const size_t count = std::min(maxLength, kBody.size() - sent_);
        std::memcpy(buffer, kBody.data() + sent_, count);
        sent_ += count;
        return static_cast<long>(count);
    }
    bool rewind() override
    {
        sent_ = 0;
        return true;
    }

private:
    size_t sent_ = 0;
};

// The read stream alone under the same POSTs, with no request around it: the
// message carries our request's own fields, the connection is kept alive
// under one stream ID (the last stream holds it, as a connection record
// does), and the thread's run loop runs until the reply has ended. Against
// the plain loop, it tells the stream's share of our ratio from the request's.
class StreamPosts {
public:
    StreamPosts(std::shared_ptr<NSURL> url, const NSData& body) : url_(std::move(url)), fields_(fieldsOfOurPost(url_, body)) {}

    bool post(int count)
    {
        return postRepeatedly(count, [this] { return postOnce(); });
    }

private:
    bool postOnce()
    {
        auto message = CFHTTPMessageCreateRequest("POST", url_, kCFHTTPVersion1_1);
        for (const auto& [name, value] : fields_.fields()) CFHTTPMessageSetHeaderFieldValue(message, name, value);
        auto stream = CFReadStreamCreateForStreamedHTTPRequest(message, std::make_shared<BodyFromMemory>());
        CFReadStreamSetAttemptPersistentConnection(stream, true);
        CFReadStreamSetStreamID(stream, kStreamID);
        size_t received = 0;
        bool ended = false, failed = false;
        CFReadStreamSetClient(stream, kCFStreamEventHasBytesAvailable | kCFStreamEventEndEncountered | kCFStreamEventErrorOccurred,
                              [&](CFStreamEventType event) {
                                  if (event == kCFStreamEventHasBytesAvailable) {
                                      uint8_t buffer[4096];
                                      for (long n; (n = CFReadStreamRead(stream, buffer, sizeof buffer)) > 0;)
                                          received += static_cast<size_t>(n);
                                  } else {
                                      ended = true;
                                      failed = event == kCFStreamEventErrorOccurred;
                                  }
                              });
        const auto& loop = NSRunLoop::currentRunLoop();
        CFReadStreamScheduleWithRunLoop(stream, loop, NSDefaultRunLoopMode);
        if (!CFReadStreamOpen(stream)) return false;
        // A run's limit is a date: one on the monotonic clock lies long past,
        // and every run would return without waiting, spinning the loop.
        const NSTimeInterval giveUp = NSClock::timeIntervalSinceReferenceDate() + 10;
        while (!ended && NSClock::timeIntervalSinceReferenceDate() < giveUp) loop->runMode(NSDefaultRunLoopMode, giveUp);
        CFReadStreamSetClient(stream, 0, nullptr);
        CFReadStreamClose(stream);
        last_ = stream;
        return ended && !failed && received == kReply.size();
    }

    static constexpr long kStreamID = 1 << 20;  // none of the engine's connection records
    std::shared_ptr<NSURL> url_;
    CFHTTPHeaderFields fields_;
    CFReadStreamRef last_;
};

// The stream alone against the plain loop in wall time.
void BM_StreamPostsVsPlainCurl(benchmark::State& state)
{
    auto url = NSURL::URLWithString(NSString(postURL()));
    NSData body(kBody.begin(), kBody.end());
    StreamPosts streams(url, body);
    againstPlainLoop(state, headerLinesOfOurPost(url, body), [&](int count) { return streams.post(count); });
}
BENCHMARK(BM_StreamPostsVsPlainCurl)->Iterations(30)->Unit(benchmark::kMillisecond);

long peakRSSKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Reports the growth of the peak resident set over the download; the goal is
// under 30 MB for 50 MB written to a file.
void BM_DownloadToFilePeakMemory(benchmark::State& state)
{
    static const std::string block(1 << 20, 'd');
    testserver::Server server([](const testserver::Request&, testserver::Connection& c) {
        c.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(50 * block.size()) + "\r\n\r\n");
        for (int i = 0; i < 50; ++i) {
            c.write(block);
            if (!c.flush()) return;
        }
    });
    auto path = std::filesystem::temp_directory_path() / "bench_http_download.bin";
    for (auto _ : state) {
        long before = peakRSSKiB();
        auto r = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/big"))));
        r->setDownloadDestinationPath(NSString(path.string()));
        r->startSynchronous();
        if (r->error()) state.SkipWithError("download failed");
        state.counters["peak_growth_MiB"] = static_cast<double>(peakRSSKiB() - before) / 1024.0;
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_DownloadToFilePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

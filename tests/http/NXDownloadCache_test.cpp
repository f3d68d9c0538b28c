/*
 * Runs HTTP requests against small servers inside the test program and checks what the download
 * cache stores, when it answers and what it leaves on disk. Most tests use a fixture that sets up
 * a new cache on a folder of its own and installs it as the default. The response tells whether
 * the cache answered, and the server's counters back that up. Entries are written off the
 * request's thread, so tests that look for entry files first make a look-up, which waits for the
 * write, or destroy the cache, which finishes everything queued.
 */
#include "http/NXDownloadCache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "http/NXHTTPCachePolicy.h"
#include "http/NXHTTPRequest.h"
#include "http/NXHTTPSession.h"
#include "platform/cfnetwork/NSHTTPCookie.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/testing/TempFolder.h"
#include "tools/testserver/TestServer.h"

namespace fs = std::filesystem;
using testserver::Connection;
using testserver::Request;
using testserver::Server;

namespace {

// The order of the members matters: path is read from folder, so folder has to be constructed
// first. Without an argument, str gives the folder itself with a trailing separator.
struct TempDir {
    TempFolder folder;
    fs::path path = folder.path().str();
    NSString str(const std::string& sub = "") const { return NSString((path / sub).string()); }
};

std::string bodyOf(const NXHTTPRequest& r)
{
    // A response without data gives the marker instead of a null dereference, so a failed
    // comparison shows that the body was missing and not merely wrong.
    auto d = r.response().data();
    return d ? std::string(d->begin(), d->end()) : std::string("<nil>");
}

const char* const kLastModified = "Wed, 09 Dec 2026 09:00:00 GMT";

// A server with one versioned resource that answers conditional requests
// with 304 and counts what it sends.
struct VersionedServer {
    // The counters are atomic because the handler runs while the test's thread is blocked in its
    // request. The strings and headers below are plain, so a test may change them only between
    // requests.
    std::atomic<int> fullResponses{0}, notModified{0};
    std::string etag = "\"v1\"";
    std::string body = "first version";
    testserver::Headers extra;
    // Declared last, so it is constructed after the members its handler reads and destroyed before
    // them.
    Server server{[this](const Request& req, Connection& c) {
        auto match = req.headers.get("If-None-Match");
        auto since = req.headers.get("If-Modified-Since");
        // The date counts only when no If-None-Match was sent. Once a test sets the tag to "v2", a
        // request with "v1" and the unchanged date therefore gets the full new body, not a 304.
        if ((match && *match == etag) || (!match && since && *since == kLastModified)) {
            ++notModified;
            // This lifetime is sent with the 304 alone, never with the full response, so a test
            // can see whether the headers of a 304 reached the stored entry.
            c.send(304, "", {{"Etag", etag}, {"Cache-Control", "max-age=300"}});
            return;
        }
        ++fullResponses;
        testserver::Headers h = extra;
        h.add("Etag", etag);
        h.add("Last-Modified", kLastModified);
        c.send(200, body, h);
    }};
};

// Destruction runs in reverse order of declaration: the server goes first, then the cache, which
// may still have entries to write, and the folder last.
class CacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cache->setStoragePath(dir.str("cache"));
        NXHTTPCachePolicy::setDefaultCache(cache);
    }
    void TearDown() override
    {
        // Runs after a failed assertion too, so neither the default cache nor a virtual clock
        // leaks into the next test.
        NXHTTPCachePolicy::setDefaultCache(nullptr);
        NSClock::useRealClock();
    }
    // Loads the URL through the fixture's cache and returns the finished request. A policy of 0
    // leaves the choice to the cache. The setup callback runs before the start, which is the last
    // moment to set a storage policy, a lifetime or a destination path.
    std::shared_ptr<NXHTTPRequest> run(const std::string& url, int policy = 0,
                                       const std::function<void(NXHTTPRequest&)>& setup = nullptr)
    {
        auto r = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(url)), cache, policy);
        if (setup) setup(*r);
        r->startSynchronous();
        return r;
    }
    TempDir dir;
    std::shared_ptr<NXDownloadCache> cache = NXDownloadCache::init();
    VersionedServer versioned;
};

}  // namespace

TEST_F(CacheTest, StoresTheResponseAndCacheFirstAnswersWithoutTheServer)
{
    auto first = run(versioned.server.url("/doc?page=1"));
    EXPECT_EQ(bodyOf(*first), "first version");
    EXPECT_FALSE(first->response().fromCache());

    auto second = run(versioned.server.url("/doc?page=1"), NXCachePolicyCacheFirst);
    EXPECT_FALSE(second->error());
    EXPECT_TRUE(second->response().fromCache());
    EXPECT_TRUE(second->isFinished());
    EXPECT_EQ(second->response().statusCode(), 200);
    EXPECT_EQ(bodyOf(*second), "first version");
    // The length of "first version": 5 letters, a space and 7 letters make 13.
    EXPECT_EQ(second->response().contentLength(), 13u);
    EXPECT_EQ(versioned.server.requestsServed(), 1u);

    // The full URL is the key: another query is another entry.
    auto other = run(versioned.server.url("/doc?page=2"), NXCachePolicyCacheFirst);
    EXPECT_FALSE(other->response().fromCache());
    EXPECT_EQ(versioned.server.requestsServed(), 2u);
    // The key is also the file name of the entry, before ".cacheddata" and ".cachedheaders", so
    // two URLs with one key would overwrite each other's files.
    EXPECT_NE(NXDownloadCache::keyForRequest(*first), NXDownloadCache::keyForRequest(*other));
    EXPECT_EQ(NXDownloadCache::keyForRequest(*first).length(), 32u);
}

TEST_F(CacheTest, RevalidatesWithTheStoredValidatorsAndServesThe304FromTheCache)
{
    NSString url(versioned.server.url("/doc"));
    run(url.str());
    auto revalidated = run(url.str());  // the cache's default policy: revalidate
    auto sent = versioned.server.requests().back();
    EXPECT_EQ(sent.headers.get("If-None-Match"), "\"v1\"");
    EXPECT_EQ(sent.headers.get("If-Modified-Since"), kLastModified);
    EXPECT_EQ(versioned.notModified, 1);
    EXPECT_FALSE(revalidated->error());
    // The 304 stays between the cache and the server: the caller gets the stored status 200 and
    // the stored body, and only fromCache tells the difference.
    EXPECT_TRUE(revalidated->response().fromCache());
    EXPECT_EQ(revalidated->response().statusCode(), 200);
    EXPECT_EQ(bodyOf(*revalidated), "first version");

    // A new version replaces the entry.
    versioned.etag = "\"v2\"";
    versioned.body = "second version";
    auto changed = run(url.str());
    EXPECT_FALSE(changed->response().fromCache());
    EXPECT_EQ(bodyOf(*changed), "second version");
    // Headers and body are separate files, so both are checked. An old body left under the new tag
    // would be confirmed by the next 304 and go on being served.
    EXPECT_EQ(cache->cachedHeadersForRequest(*changed)->objectForKey("Etag"), "\"v2\"");
    auto data = cache->cachedResponseDataForRequest(*changed);
    EXPECT_EQ(std::string(data->begin(), data->end()), "second version");
}

TEST_F(CacheTest, RevalidatesWithLastModifiedAlone)
{
    Server dated([&](const Request& req, Connection& c) {
        // This 304 carries no headers at all, so the stored entry has to be usable without
        // anything new from the server.
        if (req.headers.get("If-Modified-Since") == kLastModified) c.send(304, "", {});
        else c.send(200, "dated", {{"Last-Modified", kLastModified}});
    });
    run(dated.url("/d"));
    auto second = run(dated.url("/d"));
    EXPECT_FALSE(dated.requests().back().headers.has("If-None-Match"));
    EXPECT_TRUE(second->response().fromCache());
    EXPECT_EQ(bodyOf(*second), "dated");
}

TEST_F(CacheTest, A304ForAnExpiredCopyServesItAndRefreshesItsDate)
{
    NSClock::useVirtualClock(1765270800.0);  // 2025-12-09 09:00 UTC
    NSString url(versioned.server.url("/doc"));
    // The request's own lifetime is stored as a max-age, in the same form as one sent by a server,
    // so the later check for currency needs nothing but the stored headers.
    auto first = run(url.str(), 0, [](NXHTTPRequest& r) { r.cache().setSecondsToCache(60); });
    auto stored = *cache->cachedHeadersForRequest(*first);
    EXPECT_EQ(stored.objectForKey("Cache-Control"), "max-age=60");
    EXPECT_FALSE(stored.contains("Expires"));
    EXPECT_TRUE(cache->isCachedDataCurrentForRequest(*NXHTTPRequest::requestWithURL(NSURL::URLWithString(url))));

    NSClock::advance(120);  // past its age: no longer current on its own
    // The probe is never started; it only names the URL for the look-up. The same object gets both
    // answers, false here and true after the 304, so the result comes from the store and not from
    // the request.
    auto probe = NXHTTPRequest::requestWithURL(NSURL::URLWithString(url));
    EXPECT_FALSE(cache->isCachedDataCurrentForRequest(*probe));
    auto revalidated = run(url.str());
    EXPECT_EQ(versioned.notModified, 1);
    EXPECT_TRUE(revalidated->response().fromCache());
    EXPECT_EQ(bodyOf(*revalidated), "first version");
    auto refreshed = *cache->cachedHeadersForRequest(*revalidated);
    EXPECT_EQ(refreshed.objectForKey(NXCacheFetchDateHeader), "Tue, 09 Dec 2025 09:02:00 GMT");
    EXPECT_EQ(refreshed.objectForKey("Cache-Control"), "max-age=300");  // the 304's freshness
    // Counted from the new fetch date, 09:02, the 300 seconds last until 09:07, and the virtual
    // clock still stands at 09:02. With the old date and the old 60 seconds the copy would have
    // ended at 09:01.
    EXPECT_TRUE(cache->isCachedDataCurrentForRequest(*probe));
}

TEST_F(CacheTest, PoliciesDecideWhatIsStoredAndWhatAnswers)
{
    // Bypass neither stores nor answers.
    auto bypass = run(versioned.server.url("/b"), NXCachePolicyBypass);
    EXPECT_FALSE(cache->cachedHeadersForRequest(*bypass));

    // Fallback answers from the copy when the load fails.
    auto stored = run(versioned.server.url("/f"));
    ASSERT_TRUE(cache->cachedHeadersForRequest(*stored));
    NSString keyURL(versioned.server.url("/f"));
    versioned.server.stop();
    auto fallback = run(keyURL.str(), NXCachePolicyFallback);
    EXPECT_FALSE(fallback->error());
    EXPECT_TRUE(fallback->response().fromCache());
    EXPECT_EQ(bodyOf(*fallback), "first version");

    // Without a copy the failure stands.
    auto nothing = run("http://127.0.0.1:" + std::to_string(Server::refusedPort()) + "/x", NXCachePolicyFallback);
    ASSERT_TRUE(nothing->error());
    EXPECT_EQ(nothing->error()->code(), NXConnectionFailureErrorType);

    // As the cache's own default this value would refer to itself, so it has to come back as a
    // concrete policy.
    cache->setDefaultCachePolicy(NXCachePolicyDefault);
    EXPECT_EQ(cache->defaultCachePolicy(), NXCachePolicyRevalidate);
}

TEST_F(CacheTest, ServerCacheControlDecidesWhetherToStore)
{
    struct Case {
        const char* name;
        const char* value;
        bool respect;
        bool stored;
    };
    // Directives are split at commas outside quotes and compared as whole names without regard to
    // case. NO-CACHE="Set-Cookie" counts despite its argument. In private="x, no-store",
    // no-store-x the first match lies inside quotes and the second is a longer name, so that
    // response is stored. The last row shows that no-store has no effect once the headers are not
    // respected.
    const Case cases[] = {
        {"Cache-Control", "no-store", true, false},     {"Cache-Control", "No-Cache", true, false},
        {"Pragma", "no-cache", true, false},            {"Cache-Control", "max-age=5, no-store", true, false},
        {"Cache-Control", "private, no-store", true, false},
        {"Cache-Control", "no-store, max-age=0", true, false},
        {"Cache-Control", "public,NO-CACHE=\"Set-Cookie\"", true, false},
        {"Pragma", "x-mode=\"a, b\", no-cache", true, false},
        {"Cache-Control", "public, max-age=60", true, true},
        {"Cache-Control", "private=\"x, no-store\", no-store-x", true, true},
        {"Cache-Control", "no-store", false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.value);
        versioned.extra = {{c.name, c.value}};
        cache->setShouldRespectCacheControlHeaders(c.respect);
        // A new path for each case, so that an entry stored by one case cannot be found by a later
        // one.
        auto r = run(versioned.server.url("/cc" + std::to_string(n++)));
        EXPECT_EQ(cache->cachedHeadersForRequest(*r).has_value(), c.stored);
    }
}

TEST_F(CacheTest, ExpiresInThePastIsNotCurrentUnlessHeadersAreIgnored)
{
    versioned.extra = {{"Expires", "Sun, 06 Nov 1994 08:49:37 GMT"}};
    auto r = run(versioned.server.url("/old"));
    EXPECT_FALSE(cache->isCachedDataCurrentForRequest(*NXHTTPRequest::requestWithURL(r->url())));
    // The setting is applied when the question is asked, not when the entry is stored: the same
    // entry becomes current without another load.
    cache->setShouldRespectCacheControlHeaders(false);
    EXPECT_TRUE(cache->isCachedDataCurrentForRequest(*NXHTTPRequest::requestWithURL(r->url())));
}

TEST_F(CacheTest, StoresTheDecodedBodyWithItsOwnLength)
{
    std::string text(5000, 'z');
    auto gz = *nxhttp::compressData(NSData(text.begin(), text.end()));
    Server server([&](const Request&, Connection& c) {
        c.send(200, std::string(gz.begin(), gz.end()), {{"Content-Encoding", "gzip"}, {"Etag", "\"g\""}});
    });
    auto first = run(server.url("/gz"));
    EXPECT_EQ(bodyOf(*first), text);
    auto stored = *cache->cachedHeadersForRequest(*first);
    // The stored body is already decoded, so its headers must not call it gzip, or a later hit
    // would be decoded a second time. The length has to be that of the 5000 decoded bytes, not of
    // the compressed ones that were sent.
    EXPECT_FALSE(stored.contains("Content-Encoding"));
    EXPECT_EQ(stored.objectForKey("Content-Length"), "5000");
    auto hit = run(server.url("/gz"), NXCachePolicyCacheFirst);
    EXPECT_EQ(bodyOf(*hit), text);
    EXPECT_EQ(hit->response().contentLength(), 5000u);

    // A download to a file gets its own copy of the cached body.
    auto dest = dir.str("out.txt");
    auto toFile = run(server.url("/gz"), NXCachePolicyCacheFirst, [&](NXHTTPRequest& r) { r.setDownloadDestinationPath(dest); });
    EXPECT_TRUE(toFile->response().fromCache());
    std::ifstream in(dest.str(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    // The caller owns the file at its destination and may move or change it; if that were the
    // cache's own file, the entry would change with it.
    EXPECT_NE(cache->pathToCachedResponseDataForRequest(*toFile), dest);
}

TEST_F(CacheTest, HeaderValuesOfAnyBytesReadBackAndTheEntryIsServed)
{
    // Latin-1 and stray bytes, as servers send them, beside UTF-8.
    const std::pair<std::string, std::string> fields[] = {
        {"X-Title", "caf\xe9 \x80\xff"},
        {"Content-Disposition", "attachment; filename=\"\xc3\xa9t\xe9.jpg\""},
        {"X-Utf8", "caf\xc3\xa9"},
    };
    for (const auto& [name, value] : fields) versioned.extra.add(name, value);
    auto first = run(versioned.server.url("/latin1"));
    ASSERT_EQ(bodyOf(*first), "first version");

    auto hit = run(versioned.server.url("/latin1"), NXCachePolicyCacheFirst);
    EXPECT_TRUE(hit->response().fromCache());
    EXPECT_EQ(versioned.server.requestsServed(), 1u);
    EXPECT_EQ(bodyOf(*hit), "first version");
    auto stored = cache->cachedHeadersForRequest(*hit);
    ASSERT_TRUE(stored);
    // Checks the headers read from the store and those of the cached response, byte for byte. A
    // lone \xe9 is not valid UTF-8, so a plain conversion to UTF-8 text on the way to disk would
    // lose or alter it.
    for (const auto& [name, value] : fields) {
        EXPECT_EQ(stored->objectForKey(NSString(name)).str(), value) << name;
        EXPECT_EQ(hit->response().headers()->objectForKey(NSString(name)).str(), value) << name;
    }
    // A UTF-8 value is kept as the string it always was, as headers files
    // already on disk hold them.
    std::string headersFile = cache->pathToCachedResponseDataForRequest(*hit).str();
    // The two files of an entry differ only in their extension. Searching from the end leaves a
    // match earlier in the path alone, and a path without the extension would make replace throw.
    headersFile.replace(headersFile.rfind(".cacheddata"), std::string::npos, ".cachedheaders");
    std::ifstream in(headersFile);
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(in), {}).find("<string>caf\xc3\xa9</string>"), std::string::npos);
}

TEST_F(CacheTest, RepeatedFieldsReadBackAsTheyCameAndACachedAnswerSetsEveryCookie)
{
    // The date's comma is where a ", " join would be split back wrongly.
    const std::string cookies[] = {"session=abc; Path=/", "remember=1; Expires=Wed, 09 Jun 2100 10:18:14 GMT",
                                   "theme=dark"};
    // Each add makes a separate Set-Cookie field, and the three must stay three: the order and
    // text of each are compared below.
    for (const auto& c : cookies) versioned.extra.add("Set-Cookie", c);
    auto first = run(versioned.server.url("/login"));
    ASSERT_EQ(first->response().cookies().size(), 3u);

    auto hit = run(versioned.server.url("/login"), NXCachePolicyCacheFirst);
    ASSERT_TRUE(hit->response().fromCache());
    auto values = hit->response().headers()->valuesForKey("Set-Cookie");
    ASSERT_EQ(values.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(values[i].str(), cookies[i]);
    std::map<std::string, std::string> got;
    for (const auto& c : hit->response().cookies()) got[c->name().str()] = c->value().str();
    EXPECT_EQ(got, (std::map<std::string, std::string>{{"session", "abc"}, {"remember", "1"}, {"theme", "dark"}}));
    // Only "remember" was sent with a date. A value cut at the comma after "Wed" would lose it,
    // and the other two must not gain one.
    for (const auto& c : hit->response().cookies()) EXPECT_EQ(c->expiresDate().has_value(), c->name() == "remember");
}

TEST_F(CacheTest, EntriesLiveInPrivateFoldersAndClearByStore)
{
    struct stat st{};
    for (const char* sub : {"cache", "cache/SessionStore", "cache/PermanentStore"}) {
        ASSERT_EQ(stat(dir.str(sub).str().c_str(), &st), 0) << sub;
        // The mask removes the file type bits; 0700 leaves access to the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << sub;
    }
    auto session = run(versioned.server.url("/s"));
    auto permanent = run(versioned.server.url("/p"), 0, [](NXHTTPRequest& r) { r.cache().setCacheStoragePolicy(NXCacheStoragePermanent); });
    ASSERT_TRUE(cache->cachedHeadersForRequest(*permanent));  // a look-up waits for the write
    EXPECT_TRUE(fs::exists(dir.path / "cache/PermanentStore" / (NXDownloadCache::keyForRequest(*permanent).str() + ".cacheddata")));
    // A file that is not the cache's own; clearing the store must remove entries and not simply
    // empty the folder.
    std::ofstream(dir.path / "cache/SessionStore/keep.txt") << "mine";

    NXHTTPSession::clearSession();  // wipes the default cache's session store
    EXPECT_FALSE(cache->cachedHeadersForRequest(*session));
    EXPECT_TRUE(cache->cachedHeadersForRequest(*permanent));
    EXPECT_TRUE(fs::exists(dir.path / "cache/SessionStore/keep.txt"));

    cache->removeCachedDataForRequest(*permanent);
    EXPECT_FALSE(cache->cachedHeadersForRequest(*permanent));
    EXPECT_TRUE(cache->pathToCachedResponseDataForRequest(*permanent).isNil());

    // An entry without its headers (a store cut short) is no entry.
    auto again = run(versioned.server.url("/s"));
    ASSERT_TRUE(cache->cachedHeadersForRequest(*again));
    // Only the headers go and the body file stays. Cache-first would answer from any entry it
    // accepts, so a response from the server shows that a body alone is not enough.
    fs::remove(dir.path / "cache/SessionStore" / (NXDownloadCache::keyForRequest(*again).str() + ".cachedheaders"));
    auto reload = run(versioned.server.url("/s"), NXCachePolicyCacheFirst);
    EXPECT_FALSE(reload->response().fromCache());
    EXPECT_EQ(bodyOf(*reload), "first version");
}

// Stores are written off the request's thread; these hold whatever the writer
// is still doing when the next call comes.

std::set<std::string> filesIn(const fs::path& dir)
{
    // Bare names without subfolders; as a set they can be compared whole, whatever order the
    // folder is read in.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST_F(CacheTest, ARemoveOrAClearRightAfterAStoreIsNotUndoneByTheWrite)
{
    // A body of 256 KiB makes it likelier that the write is still under way when the next call
    // comes, and the eight rounds add further chances to meet it.
    const std::string big(256 * 1024, 'x');
    Server server([&](const Request&, Connection& c) { c.send(200, big, {{"Etag", "\"x\""}}); });
    for (int i = 0; i < 8; ++i) {
        auto r = run(server.url("/removed" + std::to_string(i)));
        cache->removeCachedDataForRequest(*r);
        EXPECT_FALSE(cache->cachedHeadersForRequest(*r));
        EXPECT_TRUE(cache->pathToCachedResponseDataForRequest(*r).isNil());
    }
    // No look-up between these loads, since it would wait for the write; the clear is meant to
    // find writes still queued.
    for (int i = 0; i < 8; ++i) run(server.url("/cleared" + std::to_string(i)));
    NXHTTPSession::clearSession();
    // Stored after the clear and in the other store, so this entry has to survive.
    auto kept = run(server.url("/kept"), 0, [](NXHTTPRequest& r) { r.cache().setCacheStoragePolicy(NXCacheStoragePermanent); });

    // Gone, the cache has finished writing: only the permanent entry is there,
    // and no temporary file is left.
    NXHTTPCachePolicy::setDefaultCache(nullptr);
    cache.reset();
    EXPECT_TRUE(filesIn(dir.path / "cache/SessionStore").empty());
    const std::string key = NXDownloadCache::keyForRequest(*kept).str();
    EXPECT_EQ(filesIn(dir.path / "cache/PermanentStore"), (std::set<std::string>{key + ".cacheddata", key + ".cachedheaders"}));
}

TEST_F(CacheTest, DestroyingTheCacheWritesWhatIsQueued)
{
    // The finished requests are kept because the look-ups below need them to find their entries.
    std::vector<std::shared_ptr<NXHTTPRequest>> stored;
    for (int i = 0; i < 12; ++i)
        stored.push_back(run(versioned.server.url("/q" + std::to_string(i)), 0,
                             [](NXHTTPRequest& r) { r.cache().setCacheStoragePolicy(NXCacheStoragePermanent); }));
    // The default setting is cleared before the fixture's pointer, so that it cannot keep the
    // cache alive past the reset.
    NXHTTPCachePolicy::setDefaultCache(nullptr);
    cache.reset();

    // A new cache on the same folder knows only what is on disk, so each hit below proves that the
    // queued write was finished.
    auto reopened = NXDownloadCache::init();
    reopened->setStoragePath(dir.str("cache"));
    for (const auto& r : stored) {
        auto body = reopened->cachedResponseDataForRequest(*r);
        ASSERT_TRUE(body) << r->url()->absoluteString();
        EXPECT_EQ(std::string(body->begin(), body->end()), "first version");
        EXPECT_EQ(reopened->cachedHeadersForRequest(*r)->objectForKey("Content-Length"), "13");
    }
    // Twelve entries of two files each make 24; a leftover temporary file would raise the count.
    EXPECT_EQ(filesIn(dir.path / "cache/PermanentStore").size(), 2 * stored.size());
}

// A second cache set up on the folder again and again while the first
// writes: the first cache's temporary files are its writer's, so every entry
// lands whole and nothing temporary is left.
TEST_F(CacheTest, ASecondCacheOnTheFolderLeavesTheFirstsWritesAlone)
{
    const std::string big(256 * 1024, 'w');
    Server server([&](const Request&, Connection& c) { c.send(200, big, {{"Etag", "\"w\""}}); });
    std::atomic<bool> writing{true};
    // Each call to setStoragePath sweeps the folder for abandoned temporary files, so this thread
    // keeps trying to catch those the first cache is still writing.
    std::thread second([&] {
        auto other = NXDownloadCache::init();
        while (writing) other->setStoragePath(dir.str("cache"));
    });
    std::vector<std::shared_ptr<NXHTTPRequest>> stored;
    for (int i = 0; i < 16; ++i)
        stored.push_back(run(server.url("/w" + std::to_string(i)), 0,
                             [](NXHTTPRequest& r) { r.cache().setCacheStoragePolicy(NXCacheStoragePermanent); }));
    NXHTTPCachePolicy::setDefaultCache(nullptr);
    cache.reset();  // everything queued is written
    // Stopped only after the reset, so the sweeps go on until the last queued write is done. Put
    // no ASSERT before the join: returning with the thread still joinable would end the whole
    // program.
    writing = false;
    second.join();
    auto reopened = NXDownloadCache::init();
    reopened->setStoragePath(dir.str("cache"));
    for (const auto& r : stored) {
        auto body = reopened->cachedResponseDataForRequest(*r);
        ASSERT_TRUE(body) << r->url()->absoluteString();
        EXPECT_EQ(body->size(), big.size());
    }
    EXPECT_EQ(filesIn(dir.path / "cache/PermanentStore").size(), 2 * stored.size());
}

TEST_F(CacheTest, AReaderSeesAWholeEntryOrNoneWhileItIsReplaced)
{
    // The sizes and letters differ, so a mixture of the two shows up: a body must equal one of
    // them, and a stored length must be 524288 or 65536.
    const std::string versions[] = {std::string(512 * 1024, 'a'), std::string(64 * 1024, 'b')};
    std::atomic<int> served{0};
    Server server([&](const Request&, Connection& c) {
        // The versions alternate, starting with the first. This server ignores validators and
        // sends the full body each time, so all ten loads replace the entry, and the tenth, with n
        // = 1, leaves the "b" version.
        int n = served++ % 2;
        c.send(200, versions[n], {{"Etag", n ? "\"b\"" : "\"a\""}});
    });
    auto probe = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/v"))));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, whole{0};
    std::thread reader([&] {
        // Headers and body come from two calls, and the entry may be replaced between them, so
        // each is judged alone and never against the other. Finding no entry counts neither way.
        while (!done) {
            if (auto headers = cache->cachedHeadersForRequest(*probe)) {
                NSString length = headers->objectForKey("Content-Length");
                if (length != "524288" && length != "65536") ++torn;
            }
            if (auto body = cache->cachedResponseDataForRequest(*probe)) {
                std::string text(body->begin(), body->end());
                if (text == versions[0] || text == versions[1]) ++whole;
                else ++torn;
            }
        }
    });
    for (int i = 0; i < 10; ++i) run(server.url("/v"));
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    // Without this the test would also pass if the reader had never seen a body.
    EXPECT_GT(whole, 0);
    // At rest the headers and the body are the last response's.
    auto body = cache->cachedResponseDataForRequest(*probe);
    ASSERT_TRUE(body);
    EXPECT_EQ(std::string(body->begin(), body->end()), versions[1]);
    EXPECT_EQ(cache->cachedHeadersForRequest(*probe)->objectForKey("Etag"), "\"b\"");
}

TEST(NXDownloadCache, RefusesUnusableFoldersWithNamedExceptions)
{
    TempDir dir;
    std::ofstream(dir.path / "file") << "x";
    auto cache = NXDownloadCache::init();
    try {
        cache->setStoragePath(dir.str("file"));
        FAIL() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), "FileExistsAtCachePath");
        EXPECT_EQ(e.reason(), NSString::stringWithFormat(
                                  "Cannot create a directory for the cache at '%@', because a file already exists", dir.str("file")));
    }
    try {
        // The parent folder is missing as well: the cache does not create a whole chain of folders
        // but reports the failure by name.
        cache->setStoragePath(dir.str("missing/deeper"));
        FAIL() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), "FailedToCreateCacheDirectory");
    }
    // A folder open to others is closed on use.
    fs::create_directories(dir.path / "open");
    fs::permissions(dir.path / "open", fs::perms::all);
    // The same object is used after two refused paths, so a failed call must leave the cache able
    // to take a good one.
    cache->setStoragePath(dir.str("open"));
    EXPECT_EQ(fs::status(dir.path / "open").permissions() & fs::perms::all, fs::perms::owner_all);
}

// A crash between a write and its rename leaves the writer's "*.partial"
// files beside the entries. Setting a cache up on the folder removes those
// whose writer is gone: names of this process that no writer holds (left by
// an earlier process with the same pid) and names of processes that no
// longer run. What a live writer may still be writing, in this process (a
// second cache on the folder) or in another, stays, and so does anything
// not named like the writer's files or outside the cache's stores.
TEST(NXDownloadCache, SettingUpSweepsWhatGoneWritersLeft)
{
    TempDir dir;
    auto first = NXDownloadCache::init();
    first->setStoragePath(dir.str("cache"));
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    // The child leaves through _exit, so it runs none of the exit handlers it inherited from the
    // test program.
    if (gone == 0) _exit(0);
    // Waiting also reaps the child. Until then its pid would still belong to a process entry and
    // could pass for a running writer.
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string key = "0123456789ABCDEF0123456789ABCDEF";
    // Builds a name in the writer's form: key, extension, pid and a number, as in
    // <key>.cacheddata.4321-7.partial for pid 4321.
    auto partial = [&](const char* extension, long pid, int n) {
        return key + "." + extension + "." + std::to_string(pid) + "-" + std::to_string(n) + ".partial";
    };
    const fs::path root = dir.path / "cache";
    const fs::path session = root / "SessionStore";
    const fs::path permanent = root / "PermanentStore";
    // Held by a writer of the first cache, half written.
    const NSString held = NXDownloadCacheWriter::temporaryPathFor(NSString((permanent / (key + ".cacheddata")).string()));
    const std::vector<fs::path> left = {
        session / partial("cacheddata", gone, 0),
        permanent / partial("cachedheaders", gone, 7),
        permanent / partial("cacheddata", getpid(), 999999),
    };
    // The first two have the full form but a live owner. Of the others, two lack the pid and
    // number, one has no key in front, one does not end in ".partial", and the last is named
    // correctly but lies in the root instead of a store.
    const std::vector<fs::path> kept = {
        fs::path(held.str()),
        permanent / partial("cacheddata", getppid(), 1),  // a running process
        permanent / "notes.partial",
        permanent / (key + ".cacheddata.partial"),
        permanent / ("readme." + std::to_string(gone) + "-1.partial"),
        session / (partial("cacheddata", gone, 2) + ".keep"),
        root / partial("cacheddata", gone, 3),
    };
    for (const auto& files : {left, kept})
        for (const fs::path& file : files) std::ofstream(file) << "x";

    auto second = NXDownloadCache::init();
    second->setStoragePath(dir.str("cache"));
    for (const fs::path& file : left) EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;

    // Once its writer is done with it, the name is any sweep's.
    NXDownloadCacheWriter::removeTemporary(held);
    // The file is written again so that its absence below is the work of the sweep and not of
    // removeTemporary. Setting the same path once more has to sweep once more.
    std::ofstream(held.str()) << "x";
    second->setStoragePath(dir.str("cache"));
    EXPECT_FALSE(fs::exists(held.str()));
}

TEST(NXDownloadCache, SharedCacheLivesInTheUsersTemporaryFolder)
{
    TempDir home;
    // Has to be set before the first call of sharedCache in the program, because later calls
    // return the same object with the folder it already has.
    setenv("NX_APP_HOME", home.str().UTF8String(), 1);
    auto shared = NXDownloadCache::sharedCache();
    EXPECT_EQ(shared, NXDownloadCache::sharedCache());
    EXPECT_EQ(shared->storagePath(), NSTemporaryDirectory().stringByAppendingPathComponent("NXHTTPRequestCache"));
    EXPECT_TRUE(fs::is_directory(shared->storagePath().str() + "/PermanentStore"));
    EXPECT_EQ(fs::status(shared->storagePath().str()).permissions() & fs::perms::all, fs::perms::owner_all);
    unsetenv("NX_APP_HOME");
}

// Every store the client writes below its home, under the conditions a
// desktop brings: two clients writing at once (the folder's lock set aside,
// as only a test may) and a disk that fills up under a write. Each writer is
// a child process; a child whose files may not grow past 1 KiB
// (RLIMIT_FSIZE) stands for the full disk, so the tests need no mount and run
// as any user. The log has the same guards beside its own tests
// (tests/platform/foundation/NSLog_test.cpp).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/VCMMap.h"
#include "engine/base/VFile.h"
#include "engine/base/VGlobalMan.h"
#include "engine/data/AppLocation.h"
#include "engine/data/OfflineFiles.h"
#include "engine/render/GridCacheEntry.h"
#include "engine/render/GridDataFileCache.h"
#include "http/NXDownloadCache.h"
#include "http/NXHTTPRequest.h"
#include "platform/cfnetwork/NSHTTPCookie.h"
#include "platform/cfnetwork/NSURLCredentialStorage.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/TempFolder.h"
#include "tools/testserver/TestServer.h"
#include "ui/PixCache.h"

namespace fs = std::filesystem;
using namespace mapengine;

namespace {

constexpr rlim_t kFullDiskBytes = 1024;

// A version's text: version 1 fits on the nearly full disk, version 2 does not.
std::string textOf(int version) { return std::string(version == 1 ? 16 : 64 * 1024, static_cast<char>('0' + version)); }

// The version a text is, 0 for anything else (a mix, a part, nothing).
int versionOf(const std::string& text)
{
    for (int v : {1, 2})
        if (text == textOf(v)) return v;
    return 0;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

CVString EnginePath(const std::string& path)
{
    std::u16string units;
    for (unsigned char c : path) units += static_cast<char16_t>(c);  // the test's paths are ASCII
    return CVString(reinterpret_cast<const unsigned short*>(units.c_str()));
}

// Until the picture cache's queued writes are on the disk (bounded).
void drain(PixCache& cache)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (cache.diskOperationQueue()->operationCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

tagCellInfo cellOf(int n)
{
    tagCellInfo cell;
    cell.mcc = 460;
    cell.mnc = 1;
    cell.lac = 7;
    cell.cid = 100 + n;
    return cell;
}

// One store: write(v) makes it hold version v the way the client does (and
// answers what the store reports: true when it has no report), held() the
// version a fresh reader finds (0: none, or not a whole version).
struct Store {
    const char* name;
    std::function<bool(int)> write;
    std::function<int()> held;
    bool reportsFailure;  // the store tells its caller that a write failed
    std::function<void(int)> prepare = nullptr;  // what the writer has before it writes
};

// A child has only the thread that forked it, and a lock another thread held
// at that moment (the memory allocator's) stays held in the child for good:
// fork only while the test's other threads (the test server's) sleep
// (bounded).
void untilOtherThreadsSleep()
{
    const std::string self = std::to_string(::gettid());
    auto running = [&] {
        for (const auto& task : fs::directory_iterator("/proc/self/task")) {
            if (task.path().filename() == self) continue;
            const std::string stat = fileText(task.path().string() + "/stat");
            const size_t end = stat.rfind(')');
            if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'R') return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class StoresTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(CreateGlobalMan(), nullptr);
        ASSERT_EQ(static_cast<CVCMMap*>(GetGlobalMan()->GetSlot(kSlotCMMap))->LoadTables(), 1);
        fs::create_directories(at("Documents"));  // made by the engine's start-up in the client
    }
    void TearDown() override { DestroyGlobalMan(); }

    std::string at(const std::string& relative) const { return home.path().str() + "/" + relative; }
    std::string packageSource() const { return at("tmp/package-" + std::to_string(::getpid()) + ".zip"); }

    std::shared_ptr<NXHTTPRequest> downloadRequest(const std::shared_ptr<NXDownloadCache>& cache, int version) const
    {
        auto request = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(server.url("/picture"))), cache, 0);
        request->cache().setCacheStoragePolicy(NXCacheStoragePermanent);
        // The stored copy answers when the service cannot: a full disk
        // under a new copy must leave the old one.
        request->cache().setCachePolicy(NXCachePolicyFallback);
        request->addRequestHeader("X-Version", NSString(std::to_string(version)));
        return request;
    }

    std::vector<Store> stores()
    {
        return {
            {"settings",
             [this](int v) {
                 auto defaults = NSUserDefaults::initWithPath(NSLibraryFilePath("Preferences", "ParentalControlClient.plist"));
                 defaults->setObject(PlistValue(NSString(textOf(v))), "value");
                 return defaults->synchronize();
             },
             [this] {
                 return versionOf(
                     NSUserDefaults::initWithPath(NSLibraryFilePath("Preferences", "ParentalControlClient.plist"))->stringForKey("value").str());
             },
             true},
            {"cookies",
             [this](int v) {
                 auto store = NSHTTPCookieStorage::initWithPath(NSLibraryFilePath("Cookies", "Cookies.plist"));
                 CFHTTPHeaderFields headers;
                 headers.addValue("Set-Cookie", NSString("value=" + std::to_string(v) + "; Max-Age=86400"));
                 // The second version is large: a hundred more cookies of 200 bytes.
                 for (int i = 0; v == 2 && i < 100; ++i)
                     headers.addValue("Set-Cookie", NSString("pad" + std::to_string(i) + "=" + std::string(200, 'p') + "; Max-Age=86400"));
                 auto url = NSURL::URLWithString("https://service.example.org/");
                 store->setCookies(NSHTTPCookie::cookiesWithResponseHeaderFields(headers, url), url);
                 return true;
             },
             [this] {
                 for (const auto& cookie : NSHTTPCookieStorage::initWithPath(NSLibraryFilePath("Cookies", "Cookies.plist"))->cookies())
                     if (cookie->name() == "value") return std::atoi(cookie->value().UTF8String());
                 return 0;
             },
             false},
            {"credentials",
             [this](int v) {
                 auto space = NSURLProtectionSpace::initWithHost("service.example.org", 443, "https", "staff", NSURLAuthenticationMethodDefault);
                 NSURLCredentialStorage::initWithPath(NSLibraryFilePath("Keychains", "Credentials.plist"))
                     ->setDefaultCredential(NSURLCredential::credentialWithUser("parent", NSString(textOf(v)), NSURLCredentialPersistencePermanent),
                                            *space);
                 return true;
             },
             [this] {
                 auto space = NSURLProtectionSpace::initWithHost("service.example.org", 443, "https", "staff", NSURLAuthenticationMethodDefault);
                 auto kept = NSURLCredentialStorage::initWithPath(NSLibraryFilePath("Keychains", "Credentials.plist"))
                                 ->defaultCredentialForProtectionSpace(*space);
                 return kept ? versionOf(kept->password().str()) : 0;
             },
             false},
            {"picture cache and its index",
             [this](int v) {
                 auto cache = PixCache::initWithDirectory(NSString(at("Library/Caches/client/PixCache")));
                 const std::string text = textOf(v);
                 cache->setData(NSData(text.begin(), text.end()), "picture", 86400);
                 drain(*cache);
                 cache->saveCacheDictionary();
                 return true;
             },
             [this] {
                 const auto data = PixCache::initWithDirectory(NSString(at("Library/Caches/client/PixCache")))->dataForKey("picture");
                 return data ? versionOf(std::string(data->begin(), data->end())) : 0;
             },
             false},
            {"download cache",
             [this](int v) {
                 auto cache = NXDownloadCache::init();
                 cache->setStoragePath(NSString(at("Library/Caches/Downloads")));
                 downloadRequest(cache, v)->startSynchronous();
                 return true;  // the cache's own writer thread writes it before the cache goes
             },
             [this] {
                 auto cache = NXDownloadCache::init();
                 cache->setStoragePath(NSString(at("Library/Caches/Downloads")));
                 const auto body = cache->cachedResponseDataForRequest(*downloadRequest(cache, 0));
                 return body ? versionOf(std::string(body->begin(), body->end())) : 0;
             },
             false},
            {"cell cache",
             // Forty cells (past 1 KiB), then one more.
             [this](int v) {
                 CLocCellCache cells(2, EnginePath(at("Documents/")));
                 for (int n = 0; n < 39 + v; ++n) cells.Add(cellOf(n), 116.0 + n, 39.0, 50);
                 return true;
             },
             [this] {
                 CLocCellCache cells(2, EnginePath(at("Documents/")));
                 const int count = cells.GetCount();
                 return cells.Find(cellOf(0)) && cells.Find(cellOf(count - 1)) && (count == 40 || count == 41) ? count - 39 : 0;
             },
             false},
            {"offline city list",
             [this](int v) {
                 COLHotcityFile hot;
                 hot.m_folder = EnginePath(at("Documents/"));
                 std::string list = "[";
                 for (int i = 0; i < (v == 1 ? 1 : 3000); ++i) list += (i ? ",{\"i\":\"" : "{\"i\":\"") + std::to_string(i) + "\",\"n\":\"x\",\"sl\":\"1\"}";
                 list += "]";
                 return hot.Replace(list.data(), static_cast<int>(list.size())) == 1;
             },
             [this] {
                 const std::string text = fileText(at("Documents/OfflineHotcity.dat"));
                 if (text == "[{\"i\":\"0\",\"n\":\"x\",\"sl\":\"1\"}]") return 1;
                 return text.size() > 60000 && text.front() == '[' && text.back() == ']' && text.find("\"i\":\"2999\"") != std::string::npos ? 2 : 0;
             },
             true},
            {"offline package",
             // A downloaded package moved into the Documents folder.
             [this](int) { return MoveFile(EnginePath(packageSource()), EnginePath(at("Documents/city.zip"))) == 1; },
             [this] { return versionOf(fileText(at("Documents/city.zip"))); },
             true,
             [this](int v) {
                 fs::create_directories(at("tmp"));
                 std::ofstream(packageSource(), std::ios::binary) << textOf(v);
             }},
        };
    }

    // Runs write(version) `times` times in a child (all children start
    // together); the child's exit status is 0 when every write reported
    // success.
    pid_t writer(const Store& store, int version, int times, const int* gate = nullptr, rlim_t fileLimit = RLIM_INFINITY)
    {
        untilOtherThreadsSleep();
        const pid_t child = ::fork();
        if (child != 0) return child;
        ::setenv("NX_LOG_STDERR", "1", 1);  // the log is not one of the stores here
        if (gate) {
            ::close(gate[1]);
            char go;
            (void)!::read(gate[0], &go, 1);  // returns when the test closes its end
        }
        bool reported = true;
        for (int i = 0; i < times; ++i) {
            if (store.prepare) store.prepare(version);
            if (fileLimit != RLIM_INFINITY) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{fileLimit, fileLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            reported = store.write(version) && reported;
        }
        ::_exit(reported ? 0 : 1);
    }

    static int exitOf(pid_t child)
    {
        int status = -1;
        if (::waitpid(child, &status, 0) != child) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The temporaries of writes left below the home.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(home.path().str())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp") != std::string::npos || name.find(".partial") != std::string::npos) found.push_back(entry.path().string());
        }
        return found;
    }

    // The tile cache's files and a tile's key, as the map engine keeps them.
    std::string tileIndex() const { return at("Library/Caches/tiles.idx"); }
    std::string tileData() const { return at("Library/Caches/tiles.dat"); }
    struct TileKey {
        unsigned short units[tagGridCacheEntry::kKeyUnits];
    };
    static TileKey tileKey(int n)
    {
        TileKey key{};
        FormatTileKey(key.units, 12, n, n + 1);
        return key;
    }
    bool putTile(int n, const std::string& bytes) const
    {
        CGridDataFileCache cache;
        if (!cache.Open(EnginePath(tileIndex()), EnginePath(tileData()), 50, 1 << 20)) return false;
        const bool stored = cache.Put(tileKey(n).units, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) == 1;
        cache.SaveIndex();
        return stored;
    }
    // The tile's bytes as a fresh reader finds them; nullopt when absent.
    std::optional<std::string> tile(CGridDataFileCache& cache, int n) const
    {
        unsigned char* bytes = nullptr;
        int size = 0;
        if (cache.Get(tileKey(n).units, &bytes, &size) != 1) return std::nullopt;
        std::string text(reinterpret_cast<char*>(bytes), static_cast<size_t>(size));
        CVMem::Deallocate(bytes);
        return text;
    }

    TempFolder home;
    ScopedEnv appHome{"NX_APP_HOME", home.path().UTF8String()};
    testserver::Server server{[](const testserver::Request& request, testserver::Connection& c) {
        c.send(200, textOf(std::atoi(request.headers.get("X-Version").value_or("0").c_str())), {{"Cache-Control", "max-age=86400"}});
    }};
};

}  // namespace

// Two clients write every store at once, again and again: each store ends
// as one writer's whole version, and no temporary is left.
TEST_F(StoresTest, TwoWritersAtOnceLeaveOneWholeVersion)
{
    for (const Store& store : stores()) {
        SCOPED_TRACE(store.name);
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        const pid_t first = writer(store, 1, 30, gate);
        const pid_t second = writer(store, 2, 30, gate);
        ::close(gate[0]);
        ::close(gate[1]);  // both start
        EXPECT_EQ(exitOf(first), 0);
        EXPECT_EQ(exitOf(second), 0);
        const int held = store.held();
        EXPECT_TRUE(held == 1 || held == 2) << held;
        EXPECT_EQ(leftovers(), std::vector<std::string>());
    }
}

// The disk fills up under a write of every store: the previous version is
// still there whole, no half file and no temporary is left, and a store that
// reports its writes reports the failure.
TEST_F(StoresTest, AFullDiskKeepsThePreviousVersionWhole)
{
    for (const Store& store : stores()) {
        SCOPED_TRACE(store.name);
        ASSERT_EQ(exitOf(writer(store, 1, 1)), 0);
        ASSERT_EQ(store.held(), 1);
        const int reported = exitOf(writer(store, 2, 1, nullptr, kFullDiskBytes));
        EXPECT_EQ(reported, store.reportsFailure ? 1 : 0);
        // Looked for before a reader starts: a store's start sweeps away the
        // temporaries of writers no longer running.
        EXPECT_EQ(leftovers(), std::vector<std::string>());
        EXPECT_EQ(store.held(), 1);
    }
}

// The tile cache is written in place, block by block, and kept whole across
// a crash by its own rules; a full disk under a tile leaves the tiles it had.
TEST_F(StoresTest, AFullDiskKeepsTheTilesTheCacheHad)
{
    fs::create_directories(at("Library/Caches"));
    const std::string small = textOf(1), large = textOf(2);
    Store tiles{"tiles", [&](int v) { return v == 1 ? putTile(1, small) : putTile(2, large); }, nullptr, true};
    ASSERT_EQ(exitOf(writer(tiles, 1, 1)), 0);
    EXPECT_EQ(exitOf(writer(tiles, 2, 1, nullptr, kFullDiskBytes)), 1);
    CGridDataFileCache cache;
    ASSERT_EQ(cache.Open(EnginePath(tileIndex()), EnginePath(tileData()), 50, 1 << 20), 1);
    EXPECT_EQ(tile(cache, 1), small);
    EXPECT_EQ(tile(cache, 2), std::nullopt);
}

// Two clients store tiles in one cache at once, again and again, each new
// tiles of several blocks that evict older ones: a client that finds the
// cache open in the other is refused and says so, and every tile a fresh
// reader finds is one writer's whole tile.
TEST_F(StoresTest, TwoWritersAtOnceLeaveEveryTileWhole)
{
    fs::create_directories(at("Library/Caches"));
    constexpr int kRounds = 30, kTilesARound = 8;
    auto bytesOf = [](int v, int n) { return std::string(5000 + 100 * (n % 7), static_cast<char>('A' + v * 26 + n % 26)); };
    int round = 0;  // each child counts its own
    Store tiles{"tiles",
                [&](int v) {
                    bool stored = true;
                    for (int n = round * kTilesARound; n < (round + 1) * kTilesARound; ++n) stored = putTile(n, bytesOf(v, n)) && stored;
                    ++round;
                    return stored;
                },
                nullptr, true};
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t first = writer(tiles, 1, kRounds, gate);
    const pid_t second = writer(tiles, 2, kRounds, gate);
    ::close(gate[0]);
    ::close(gate[1]);
    for (const pid_t child : {first, second}) {
        const int exit = exitOf(child);
        EXPECT_TRUE(exit == 0 || exit == 1) << "a writer ended with " << exit;
    }
    CGridDataFileCache cache;
    ASSERT_EQ(cache.Open(EnginePath(tileIndex()), EnginePath(tileData()), 50, 1 << 20), 1);
    int found = 0;
    for (int n = 0; n < kRounds * kTilesARound; ++n)
        if (const auto bytes = tile(cache, n)) {
            ++found;
            EXPECT_TRUE(*bytes == bytesOf(1, n) || *bytes == bytesOf(2, n)) << "tile " << n << " mixes writers";
        }
    EXPECT_GT(found, 0);
}

/*
 * Drives a disk-backed cache through its public calls and then looks at the folder behind it,
 * under a virtual clock that the tests advance by hand. Values are written and deleted on the
 * cache's disk queue, so a test drains that queue before it checks files. The index has its own
 * path to disk: it is saved after a quiet delay or on saveCacheDictionary, and a cache opened
 * later knows its keys from it. Opening a second cache on the same folder therefore stands for a
 * restart of the program.
 */
#include "ui/PixCache.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/testing/TempFolder.h"

namespace fs = std::filesystem;

class PixCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Clock and log sink are shared by the whole process, so both are set here and put back in
        // TearDown. The clock is switched before open() so that expiry is counted in virtual
        // seconds.
        NSClock::useVirtualClock();
        previousSink_ = nxlog::setSink([this](const std::string& line) { log_ += line + "\n"; });
    }
    void TearDown() override
    {
        // The installed sink writes to log_ through this, so it has to go before the fixture is
        // destroyed.
        nxlog::setSink(previousSink_);
        // Waits for leftover threads before the real clock returns, so that none of them runs
        // across the switch.
        EXPECT_TRUE(NSThread::joinDetachedThreads(10));
        NSClock::useRealClock();
    }

    std::shared_ptr<PixCache> open() const
    {
        // Each call builds another cache from what is on disk; caches opened side by side do not
        // learn each other's keys.
        auto cache = PixCache::initWithDirectory(NSString(dir_.string()));
        cache->setDefaultTimeoutInterval(100);
        return cache;
    }
    // Until the queued writes and deletes are on disk.
    static void drain(const std::shared_ptr<PixCache>& cache)
    {
        // ASSERT_TRUE leaves only drain() itself: on a timeout the calling test is marked as
        // failed but carries on.
        ASSERT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return cache->diskOperationQueue()->operationCount() == 0; }, 10));
    }
    fs::path file(const std::string& key) const { return dir_ / key; }
    fs::path index() const { return dir_ / "PixCache.plist"; }

    TempFolder folder_;
    // Initialised in the order of declaration: root_ reads folder_ and dir_ reads root_, so these
    // members must not be reordered.
    fs::path root_ = folder_.path().str(), dir_ = root_ / "PixCache";
    std::string log_;
    nxlog::Sink previousSink_;
};

TEST_F(PixCacheTest, ValuesComeBackAsTheyWereStoredAndTheIndexIsSavedOncePerBurst)
{
    auto cache = open();
    cache->setData(NSData{1, 2, 3}, "data");
    cache->setString("grüße", "text");
    cache->setPlist(PlistValue(PlistValue::Dictionary{{"k", PlistValue(NSString("v"))}}), "plist");
    // Opaque at scale 1, so the 3 by 2 points are also 3 by 2 pixels and the size survives the
    // trip through the file.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(3, 2), true, 1);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    cache->setImage(image, "image");
    drain(cache);

    EXPECT_EQ(cache->dataForKey("data"), (NSData{1, 2, 3}));
    EXPECT_EQ(cache->stringForKey("text"), NSString("grüße"));
    const PlistValue value = cache->plistForKey("plist").objectForKey("k");
    ASSERT_TRUE(value.string());
    EXPECT_EQ(*value.string(), NSString("v"));
    ASSERT_TRUE(cache->imageForKey("image"));
    EXPECT_EQ(cache->imageForKey("image")->size(), CGSizeMake(3, 2));
    EXPECT_FALSE(cache->hasCacheForKey("absent"));
    EXPECT_FALSE(cache->dataForKey("absent"));

    // The index waits for a quiet 0.3 s after the last change.
    NSClock::advance(0.29);
    // At 0.29 the save is not yet due; the next 0.01 makes 0.30. No run loop turn follows, so the
    // save has to happen within advance() itself.
    EXPECT_FALSE(fs::exists(index()));
    NSClock::advance(0.01);
    ASSERT_TRUE(fs::exists(index()));
    auto reopened = open();
    for (const char* key : {"data", "text", "plist", "image"}) EXPECT_TRUE(reopened->hasCacheForKey(key)) << key;
}

// Property lists are kept in the binary form; one kept in XML by an earlier
// version still reads.
TEST_F(PixCacheTest, PropertyListsAreKeptBinaryAndXmlOnesStillRead)
{
    auto cache = open();
    // Mixes a date, a string, a number and a boolean in nested containers, so a type lost in the
    // round trip shows up in the comparison.
    const PlistValue value(PlistValue::Dictionary{{"when", NSDate(12.5)}, {"list", PlistValue::Array{"a", 2, false}}});
    cache->setPlist(value, "binary");
    drain(cache);
    std::ifstream in(file("binary"), std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(NSData(stored.begin(), stored.end()), value.binaryData());
    EXPECT_EQ(cache->plistForKey("binary"), value);

    // An XML value file under a live key, as an earlier version wrote it.
    const PlistValue older(PlistValue::Dictionary{{"k", "v"}});
    // Stored through setData, so the XML bytes reach the file unchanged and plistForKey has to
    // cope with that form on reading.
    cache->setData(older.xmlData(), "xml");
    drain(cache);
    EXPECT_EQ(cache->plistForKey("xml"), older);
}

TEST_F(PixCacheTest, ExpiryDecidesWhatReadersSee)
{
    auto cache = open();
    cache->setData(NSData{1}, "now", 0);
    cache->setData(NSData{2}, "twice", 10);
    cache->setData(NSData{3}, "twice", 100);
    drain(cache);
    EXPECT_FALSE(cache->hasCacheForKey("now"));  // interval 0: gone at once...
    EXPECT_TRUE(fs::exists(file("now")));        // ...though its file was written
    // The clock stands at 50 here and at 110 after the next advance: past the 10 of the first
    // store but within the 100 of the second, then past both.
    NSClock::advance(50);
    EXPECT_TRUE(cache->hasCacheForKey("twice"));  // the later expiry holds
    NSClock::advance(60);
    EXPECT_FALSE(cache->hasCacheForKey("twice"));
    EXPECT_FALSE(cache->dataForKey("twice"));
    EXPECT_TRUE(cache->imageForKey("twice") == nullptr);  // not a picture, but read without the expiry test
}

TEST_F(PixCacheTest, AStartDeletesExpiredFilesAndKeepsTheirKeys)
{
    {
        auto cache = open();
        cache->setData(NSData{1}, "short", 5);
        cache->setData(NSData{2}, "long", 500);
        drain(cache);
        // Saves at once; the clock has not moved, so the delayed save would not have run before
        // the cache goes away.
        cache->saveCacheDictionary();
    }
    NSClock::advance(10);
    auto cache = open();
    EXPECT_FALSE(fs::exists(file("short")));
    EXPECT_TRUE(fs::exists(file("long")));
    EXPECT_TRUE(cache->hasCacheForKey("long"));
    cache->saveCacheDictionary();
    std::ifstream in(index());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The expired key is still listed after a fresh save, although its file was deleted at the
    // start.
    EXPECT_NE(text.find("short"), std::string::npos);
}

// Two clients cached into one folder and each wrote only its own index, the
// second over the first: the next start removes what its index does not
// list, so nothing outlives its expiry. A temporary of a writer still
// running stays.
TEST_F(PixCacheTest, AStartRemovesFilesItsIndexDoesNotList)
{
    {
        // Both are opened before either saves, so neither index holds the other's key. The later
        // save wins: "first" ends up unlisted, while "second" is listed but expired, at 10 against
        // its 5.
        auto first = open();
        auto second = open();
        first->setData(NSData{1}, "first", 5);
        second->setData(NSData{2}, "second", 5);
        drain(first);
        drain(second);
        first->saveCacheDictionary();
        second->saveCacheDictionary();
    }
    const fs::path running = dir_ / "second.tmp-1-0";  // pid 1 runs as long as the machine does
    std::ofstream(running) << "being written";
    ASSERT_TRUE(fs::exists(file("first")));
    NSClock::advance(10);
    auto cache = open();
    EXPECT_FALSE(fs::exists(file("first")));
    EXPECT_FALSE(fs::exists(file("second")));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(index()));
}

TEST_F(PixCacheTest, AMissingOrCorruptIndexStartsEmpty)
{
    // Three ways to have no usable index: no file at all, text that does not parse, and a
    // well-formed list whose root is an array instead of a dictionary.
    for (const char* contents : {"", "not a property list", "<?xml version=\"1.0\"?><plist><array/></plist>"}) {
        fs::create_directories(dir_);
        if (*contents) std::ofstream(index()) << contents;
        else fs::remove(index());
        auto cache = open();
        EXPECT_FALSE(cache->hasCacheForKey("anything")) << contents;
        cache->setData(NSData{7}, "fresh");
        drain(cache);
        EXPECT_TRUE(cache->hasCacheForKey("fresh")) << contents;
    }
}

TEST_F(PixCacheTest, KeysThatAreNoPlainFileNameAreRefused)
{
    auto cache = open();
    cache->setData(NSData{9}, "victim");
    drain(cache);
    // The folder must exist, or an escaping write would fail for want of it and the check for
    // "escape" below would prove nothing.
    fs::create_directories(root_ / "outside");
    const std::string reserved = "PixCache.plist is a reserved key and can not be modified.";
    const struct {
        const char* key;
        const char* message;
    } cases[] = {
        {"PixCache.plist", reserved.c_str()},
        {"../outside/escape", "refuses the key"},
        {"..", "refuses the key"},
        {".", "refuses the key"},
        {"a/b", "refuses the key"},
        {"", "refuses the key"},
    };
    for (const auto& c : cases) {
        // Cleared per key, so the message found below belongs to this key. One match is enough for
        // the four calls together.
        log_.clear();
        cache->setData(NSData{1, 2}, c.key);
        cache->setString("x", c.key);
        cache->copyFilePath(NSString(file("victim").string()), c.key);
        cache->removeCacheForKey(c.key);
        drain(cache);
        EXPECT_NE(log_.find(c.message), std::string::npos) << c.key;
        EXPECT_FALSE(cache->hasCacheForKey(c.key)) << c.key;
    }
    EXPECT_FALSE(fs::exists(root_ / "outside" / "escape"));
    // Removing "." or ".." as if they were files would have taken the cache folder, and the victim
    // in it, along.
    EXPECT_TRUE(fs::exists(dir_));
    EXPECT_TRUE(cache->hasCacheForKey("victim"));
    NSClock::advance(0.3);
    EXPECT_TRUE(fs::is_regular_file(index()));
}

TEST_F(PixCacheTest, DiskWorkKeepsTheOrderOfTheCalls)
{
    auto cache = open();
    // A mebibyte takes a while to write, which gives a delete running out of turn a real chance to
    // finish first and leave the file behind.
    const NSData big(1 << 20, 0x5a);
    for (int i = 0; i < 8; ++i) {
        const NSString key = NSString::stringWithFormat("k%d", i);
        cache->setData(big, key);
        cache->removeCacheForKey(key);  // the delete must not overtake the write
        cache->setData(NSData{1}, "rewritten");
        cache->setData(NSData{static_cast<uint8_t>(i)}, "rewritten");
    }
    drain(cache);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(fs::exists(file("k" + std::to_string(i)))) << i;
    // The last round has i = 7, so any other byte means that an earlier write landed late.
    EXPECT_EQ(cache->dataForKey("rewritten"), (NSData{7}));
}

TEST_F(PixCacheTest, ARemovedPictureIsGoneBeforeItsFileIs)
{
    auto cache = open();
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(3, 2), true, 1);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    cache->setImage(image, "image");
    drain(cache);
    ASSERT_TRUE(cache->imageForKey("image"));
    // The deletion waits on the disk queue; readers must not see the picture.
    cache->diskOperationQueue()->setSuspended(true);
    cache->removeCacheForKey("image");
    EXPECT_TRUE(fs::exists(file("image")));
    // imageForKey does not test expiry, so it needs this check of its own; hasCacheForKey would
    // not speak for it.
    EXPECT_TRUE(cache->imageForKey("image") == nullptr);
    cache->diskOperationQueue()->setSuspended(false);
    drain(cache);
    EXPECT_FALSE(fs::exists(file("image")));
}

TEST_F(PixCacheTest, CopyAndClear)
{
    auto cache = open();
    const fs::path source = root_ / "source.bin";
    std::ofstream(source) << "copied bytes";
    cache->copyFilePath(NSString(source.string()), "copy");
    // Read without a drain: copied bytes have to be available as soon as the call returns.
    EXPECT_EQ(cache->stringForKey("copy"), NSString("copied bytes"));
    cache->setData(NSData{1}, "other");
    drain(cache);
    cache->clearCache();
    drain(cache);
    EXPECT_FALSE(cache->hasCacheForKey("copy"));
    EXPECT_FALSE(fs::exists(file("copy")));
    EXPECT_FALSE(fs::exists(file("other")));
    // The clock never moves in this test, so the index cannot have come from the delayed save.
    EXPECT_TRUE(fs::exists(index()));
}

/*
 * Keeps values as files in one folder and holds a map of expiry dates that decides which of them
 * may still be read. At the start the map is loaded from the index, and value files that are
 * unlisted or past their date are deleted. A setter stores the value file, then setExpiry stamps
 * the date and arranges a delayed save of the index. Reads go straight to the file on the calling
 * thread while setData and removals use the disk queue, so the map can be ahead of the disk. Index
 * saves take saveLock_ first and lock_ second.
 */
#include "ui/PixCache.h"

#include <cerrno>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSThread.h"

namespace {

// One queued value-file write or delete.
class PixDiskOperation : public NSOperation {
public:
    explicit PixDiskOperation(std::function<void()> work) : work_(std::move(work)) {}
    void main() override { work_(); }

private:
    std::function<void()> work_;
};

const NSString kReservedKeyMessage = "PixCache.plist is a reserved key and can not be modified.";

}  // namespace

NSString PixCacheDirectory()
{
    // The process name is part of the path, so two programs of one user keep separate folders.
    static const NSString directory = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true)
                                          .front()
                                          .stringByAppendingPathComponent(program_invocation_short_name)
                                          .stringByAppendingPathComponent("PixCache");
    return directory;
}

std::shared_ptr<PixCache> PixCache::currentCache()
{
    static std::mutex classLock;
    static std::shared_ptr<PixCache> shared;
    std::lock_guard lock(classLock);
    if (!shared) {
        shared = init();
        // A new cache starts with an interval of 0, under which hasCacheForKey treats a value set
        // without a timeout as expired at once. With 86400 seconds it lasts a day.
        shared->setDefaultTimeoutInterval(86400);
    }
    return shared;
}

std::shared_ptr<PixCache> PixCache::initWithDirectory(const NSString& directory)
{
    auto cache = std::make_shared<PixCache>();
    cache->directory_ = directory;
    const PlistValue index = PlistValue::dictionaryWithContentsOfFile(directory.stringByAppendingPathComponent(kIndexName));
    // An index that is missing or no dictionary leaves the map empty, and entries whose value is
    // no date are dropped. The files behind them then count as unlisted and are deleted below.
    if (const auto* entries = index.dictionary()) {
        for (const auto& [key, value] : *entries)
            if (const NSDate* date = value.date()) cache->cacheDictionary_[key] = *date;
    }
    cache->diskOperationQueue_ = NSOperationQueue::init();
    // One operation at a time is what makes the queue keep the order of writes and deletes.
    cache->diskOperationQueue_->setMaxConcurrentOperationCount(1);
    auto files = NSFileManager::defaultManager();
    files->createDirectoryAtPath(directory, true);
    // A write a kill cut short left its temporary, which nothing else removes;
    // files an earlier version left open to others are closed.
    NSRemoveLeftoverTemporaries(directory);
    NSMakePrivate(directory.stringByAppendingPathComponent(kIndexName));
    // Must come after the index is loaded: with an empty map each plain value file would look
    // unlisted and be deleted.
    cache->removeUnlistedFiles();
    const NSDate now = NSDate::date();
    for (const auto& [key, expiry] : cache->cacheDictionary_) {
        // Keys from an index written by hand are checked like any other.
        if (!cache->acceptsKey(key)) continue;
        // The file goes but its entry stays in the map, so imageForKey passes its listing test and
        // then finds no file to read.
        if (expiry.timeIntervalSinceDate(now) <= 0)
            files->removeItemAtPath(cache->cachePathForKey(key));
        else
            NSMakePrivate(cache->cachePathForKey(key));
    }
    return cache;
}

// A value file the index does not list (one a second client cached, whose
// own index was then written over, or one whose index entry never reached
// the disk) would never expire: it goes at the start. Temporaries of writes
// under way stay.
void PixCache::removeUnlistedFiles() const
{
    auto files = NSFileManager::defaultManager();
    const auto names = files->contentsOfDirectoryAtPath(directory_);
    if (!names) return;
    for (const NSString& name : *names) {
        if (name == kIndexName || cacheDictionary_.contains(name) || NSIsWriteTemporaryName(name)) continue;
        bool isFolder = false;
        const NSString path = directory_.stringByAppendingPathComponent(name);
        // Folders are left alone, since a key can name only a file directly in this directory.
        if (files->fileExistsAtPath(path, &isFolder) && !isFolder) files->removeItemAtPath(path);
    }
}

bool PixCache::acceptsKey(const NSString& key) const
{
    if (key == kIndexName) {
        NX_LOG("%@", kReservedKeyMessage);
        return false;
    }
    // The key becomes the last part of a path, so "a/b" or ".." would reach outside the folder,
    // and a zero byte would cut the path short in system calls. Names such as "..a" pass.
    const bool unsafe = key.isNil() || key.str().empty() || key == "." || key == ".." || key.str().find('/') != std::string::npos ||
                        key.str().find('\0') != std::string::npos;
    if (unsafe) NX_LOG("PixCache refuses the key \"%@\": it is no plain file name.", key);
    return !unsafe;
}

bool PixCache::hasCacheForKey(const NSString& key)
{
    {
        std::lock_guard lock(lock_);
        auto it = cacheDictionary_.find(key);
        // A date equal to the present moment already counts as expired. The lock is released
        // before the file is looked up, so disk access does not hold up other threads.
        if (it == cacheDictionary_.end() || it->second.timeIntervalSinceDate(NSDate::date()) <= 0) return false;
    }
    // A listed key still reads as absent while its first write waits in the queue, because the
    // file is not there yet.
    return acceptsKey(key) && NSFileManager::defaultManager()->fileExistsAtPath(cachePathForKey(key));
}

std::optional<NSData> PixCache::dataForKey(const NSString& key)
{
    if (!hasCacheForKey(key)) return std::nullopt;
    return NSDataWithContentsOfFile(cachePathForKey(key));
}

NSString PixCache::stringForKey(const NSString& key)
{
    const auto data = dataForKey(key);
    return data ? NSString::stringWithData(*data, NSUTF8StringEncoding) : NSString();
}

std::shared_ptr<UIImage> PixCache::imageForKey(const NSString& key, unsigned maxSide)
{
    if (!acceptsKey(key)) return nullptr;
    {
        // Pictures get no expiry test, but a removed key reads as absent even
        // while the disk queue has yet to delete its file.
        std::lock_guard lock(lock_);
        if (!cacheDictionary_.count(key)) return nullptr;
    }
    const auto data = NSDataWithContentsOfFile(cachePathForKey(key));
    return data ? UIImage::imageWithData(*data, maxSide) : nullptr;
}

PlistValue PixCache::plistForKey(const NSString& key)
{
    const auto data = dataForKey(key);
    return data ? PlistValue::propertyListWithData(*data) : PlistValue();
}

void PixCache::setData(const NSData& data, const NSString& key) { setData(data, key, defaultTimeoutInterval_); }

void PixCache::setData(const NSData& data, const NSString& key, NSTimeInterval timeoutInterval)
{
    if (!acceptsKey(key)) return;
    const NSString path = cachePathForKey(key);
    // Data and path are captured by value, so the operation needs neither the caller's buffer nor
    // the cache object when it runs.
    performDiskWriteOperation([data, path] { NSDataWriteToFile(data, path, true); });
    setExpiry(key, timeoutInterval);
}

void PixCache::setString(const NSString& string, const NSString& key) { setString(string, key, defaultTimeoutInterval_); }

void PixCache::setString(const NSString& string, const NSString& key, NSTimeInterval timeoutInterval)
{
    // A string that cannot be encoded stores nothing, and an older value under the key keeps its
    // bytes and its date.
    if (auto data = string.dataUsingEncoding(NSUTF8StringEncoding)) setData(*data, key, timeoutInterval);
}

void PixCache::setImage(const std::shared_ptr<UIImage>& image, const NSString& key) { setImage(image, key, defaultTimeoutInterval_); }

void PixCache::setImage(const std::shared_ptr<UIImage>& image, const NSString& key, NSTimeInterval timeoutInterval)
{
    if (auto data = UIImagePNGRepresentation(image)) setData(*data, key, timeoutInterval);
}

void PixCache::setPlist(const PlistValue& plist, const NSString& key) { setPlist(plist, key, defaultTimeoutInterval_); }

void PixCache::setPlist(const PlistValue& plist, const NSString& key, NSTimeInterval timeoutInterval)
{
    setData(plist.binaryData(), key, timeoutInterval);
}

void PixCache::copyFilePath(const NSString& filePath, const NSString& key) { copyFilePath(filePath, key, defaultTimeoutInterval_); }

void PixCache::copyFilePath(const NSString& filePath, const NSString& key, NSTimeInterval timeoutInterval)
{
    if (!acceptsKey(key)) return;
    // Copied through the bytes so that an older value file is replaced.
    if (auto data = NSDataWithContentsOfFile(filePath)) NSDataWriteToFile(*data, cachePathForKey(key), true);
    setExpiry(key, timeoutInterval);
}

void PixCache::setExpiry(const NSString& key, NSTimeInterval timeoutInterval)
{
    {
        // The lock must be released before the wait below: the main thread may itself be waiting
        // for lock_, for instance in saveCacheDictionary, and neither thread would go on.
        std::lock_guard lock(lock_);
        cacheDictionary_[key] = NSDate::dateWithTimeIntervalSinceNow(timeoutInterval);
    }
    performSelectorOnMainThread(NX_SEL0(PixCache, saveAfterDelay), nullptr, true);
}

void PixCache::removeItemFromCache(const NSString& key)
{
    // The caller must have checked the key with acceptsKey, as this path is deleted without
    // another test.
    const NSString path = cachePathForKey(key);
    performDiskWriteOperation([path] { NSFileManager::defaultManager()->removeItemAtPath(path); });
    std::lock_guard lock(lock_);
    cacheDictionary_.erase(key);
}

void PixCache::removeCacheForKey(const NSString& key)
{
    if (!acceptsKey(key)) return;
    removeItemFromCache(key);
    saveCacheDictionary();
}

void PixCache::clearCache()
{
    // The keys are copied first because removeItemFromCache takes lock_ itself, which is not
    // recursive, and erases from the map the loop would be walking.
    std::vector<NSString> keys;
    {
        std::lock_guard lock(lock_);
        for (const auto& [key, expiry] : cacheDictionary_) keys.push_back(key);
    }
    for (const auto& key : keys) {
        if (acceptsKey(key)) removeItemFromCache(key);
        else {
            std::lock_guard lock(lock_);
            // A refused key loses only its index entry; its path is never built or deleted.
            cacheDictionary_.erase(key);
        }
    }
    saveCacheDictionary();
}

void PixCache::performDiskWriteOperation(std::function<void()> operation)
{
    diskOperationQueue_->addOperation(std::make_shared<PixDiskOperation>(std::move(operation)));
}

void PixCache::saveAfterDelay()
{
    const SEL save = NX_SEL0(PixCache, saveCacheDictionary);
    // Each change restarts the wait: changes at 0, 0.2 and 0.4 s lead to one save at about 0.7 s.
    cancelPreviousPerformRequestsWithTarget(this, save, nullptr);
    performSelector(save, nullptr, 0.3);
}

void PixCache::saveCacheDictionary()
{
    // Held from the snapshot to the end of the write, so an older snapshot cannot overwrite a
    // newer one. lock_ covers just the copying, which leaves readers free during the disk write.
    std::lock_guard saving(saveLock_);
    PlistValue::Dictionary index;
    {
        std::lock_guard lock(lock_);
        for (const auto& [key, expiry] : cacheDictionary_) index[key] = PlistValue(expiry);
    }
    PlistValue(index).writeToFile(directory_.stringByAppendingPathComponent(kIndexName), true);
}

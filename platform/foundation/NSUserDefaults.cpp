#include "platform/foundation/NSUserDefaults.h"

#include <pthread.h>

#include <cmath>
#include <limits>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"

namespace {

std::mutex& sharedMutex()
{
    static auto* m = new std::mutex;  // never destroyed: threads still running at exit read the store
    return *m;
}

std::shared_ptr<NSUserDefaults>& sharedStore()
{
    static auto* store = new std::shared_ptr<NSUserDefaults>;
    return *store;
}

// Reals saturate rather than overflow when read as integers.
NSInteger truncated(double d)
{
    if (std::isnan(d)) return 0;
    if (d >= static_cast<double>(std::numeric_limits<NSInteger>::max())) return std::numeric_limits<NSInteger>::max();
    if (d <= static_cast<double>(std::numeric_limits<NSInteger>::min())) return std::numeric_limits<NSInteger>::min();
    return static_cast<NSInteger>(d);
}

// A group of changes under way, for as long as it runs (also when it throws).
struct Changing {
    int& depth;
    explicit Changing(int& d) : depth(++d) {}
    ~Changing() { --depth; }
    Changing(const Changing&) = delete;
    Changing& operator=(const Changing&) = delete;
};

}  // namespace

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults()
{
    std::lock_guard lock(sharedMutex());
    auto& store = sharedStore();
    if (!store) {
        store = initWithPath(NSLibraryFilePath("Preferences", "ParentalControlClient.plist"));
    }
    return store;
}

void NSUserDefaults::resetStandardUserDefaults()
{
    std::lock_guard lock(sharedMutex());
    // A restart reads what the writer was given.
    if (auto& store = sharedStore()) store->finishWrites();
    sharedStore().reset();
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::initWithPath(const NSString& path)
{
    return std::make_shared<NSUserDefaults>(path);
}

NSUserDefaults::NSUserDefaults(NSString path) : path_(std::move(path)) { load(); }

NSUserDefaults::~NSUserDefaults() { finishWrites(); }

void NSUserDefaults::finishWrites()
{
    {
        std::lock_guard lock(behindLock_);
        ending_ = true;
    }
    behindWake_.notify_one();
    if (writer_.joinable()) writer_.join();
    std::lock_guard lock(behindLock_);
    ending_ = false;
}

void NSUserDefaults::load()
{
    NSRemoveLeftoverTemporaries(path_.stringByDeletingLastPathComponent());
    auto fm = NSFileManager::defaultManager();
    if (!fm->fileExistsAtPath(path_)) return;
    NSMakePrivate(path_);
    PlistValue stored = PlistValue::propertyListWithContentsOfFile(path_);
    if (const auto* d = stored.dictionary()) {
        values_ = *d;
        return;
    }
    // Keep the unreadable file for inspection instead of overwriting it.
    NSString aside = NSString::stringWithFormat("%@.corrupt-%.0f", path_, NSDate::date().timeIntervalSince1970());
    bool moved = fm->moveItemAtPath(path_, aside);
    NX_LOG("user defaults %@ unreadable, %s %@", path_, moved ? "set aside as" : "could not be moved to", aside);
}

bool NSUserDefaults::save()
{
    std::lock_guard lock(writing_);
    dirty_ = !PlistValue(values_).writeToFile(path_, true);
    if (dirty_) NX_LOG("user defaults could not be written to %@", path_);
    else written_ = changes_;
    return !dirty_;
}

void NSUserDefaults::writeBehind()
{
    std::unique_lock lock(behindLock_);
    for (;;) {
        behindWake_.wait(lock, [&] { return behindDue_ || ending_; });
        if (!behindDue_) return;
        behindDue_ = false;
        lock.unlock();
        writeNewest();
        lock.lock();
    }
}

void NSUserDefaults::writeNewest()
{
    PlistValue::Dictionary values;
    uint64_t count = 0;
    {
        std::lock_guard lock(mutex_);
        if (!dirty_) return;
        values = values_;
        count = changes_;
    }
    bool landed = false;
    {
        std::lock_guard lock(writing_);
        if (count <= written_) return;  // a newer write came first
        landed = PlistValue(std::move(values)).writeToFile(path_, true);
        if (landed) written_ = count;
    }
    // Refused (a full disk): the values stay marked for the next write.
    if (!landed) NX_LOG("user defaults could not be written to %@", path_);
    std::lock_guard lock(mutex_);
    if (landed && count == changes_) dirty_ = false;
}

PlistValue NSUserDefaults::objectForKey(const NSString& key) const
{
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? PlistValue() : it->second;
}

NSString NSUserDefaults::stringForKey(const NSString& key) const
{
    PlistValue v = objectForKey(key);
    if (const auto* s = v.string()) return *s;
    if (const auto* i = v.integer()) return NSString(std::to_string(*i));
    if (const auto* r = v.real()) return NSString::stringWithFormat("%g", *r);
    return {};
}

bool NSUserDefaults::boolForKey(const NSString& key) const
{
    PlistValue v = objectForKey(key);
    if (const auto* b = v.boolean()) return *b;
    if (const auto* i = v.integer()) return *i != 0;
    if (const auto* r = v.real()) return *r != 0;
    if (const auto* s = v.string()) return s->boolValue();
    return false;
}

NSInteger NSUserDefaults::integerForKey(const NSString& key) const
{
    PlistValue v = objectForKey(key);
    if (const auto* i = v.integer()) return static_cast<NSInteger>(*i);
    if (const auto* r = v.real()) return truncated(*r);
    if (const auto* b = v.boolean()) return *b ? 1 : 0;
    if (const auto* s = v.string()) return s->integerValue();
    return 0;
}

double NSUserDefaults::doubleForKey(const NSString& key) const
{
    PlistValue v = objectForKey(key);
    if (const auto* r = v.real()) return *r;
    if (const auto* i = v.integer()) return static_cast<double>(*i);
    if (const auto* b = v.boolean()) return *b ? 1 : 0;
    if (const auto* s = v.string()) return s->doubleValue();
    return 0;
}

std::optional<NSData> NSUserDefaults::dataForKey(const NSString& key) const
{
    PlistValue v = objectForKey(key);
    if (const auto* d = v.data()) return *d;
    return std::nullopt;
}

std::optional<std::vector<NSString>> NSUserDefaults::arrayForKey(const NSString& key) const
{
    return objectForKey(key).stringArray();
}

std::optional<std::map<NSString, NSString>> NSUserDefaults::dictionaryForKey(const NSString& key) const
{
    return objectForKey(key).stringDictionary();
}

void NSUserDefaults::setObject(const PlistValue& value, const NSString& key)
{
    if (key.isNil()) return;
    std::lock_guard lock(mutex_);
    if (value.isNil()) {
        if (values_.erase(key) == 0 && !dirty_) return;
    } else {
        values_[key] = value;
    }
    ++changes_;
    dirty_ = true;
    if (changing_ == 0) save();
}

bool NSUserDefaults::performChanges(const std::function<void()>& changes) { return perform(changes, false); }

bool NSUserDefaults::performChangesOrNone(const std::function<void()>& changes) { return perform(changes, true); }

bool NSUserDefaults::perform(const std::function<void()>& changes, bool undoIfUnwritten)
{
    std::lock_guard lock(mutex_);
    const PlistValue::Dictionary before = undoIfUnwritten && changing_ == 0 ? values_ : PlistValue::Dictionary();
    const bool wasDirty = dirty_;
    {
        Changing changing(changing_);
        changes();
    }
    if (changing_ > 0 || !dirty_ || save()) return true;
    if (!undoIfUnwritten) return false;
    // The file still holds the values from before: so does the store, and a
    // later write cannot bring the refused changes back behind the caller.
    values_ = before;
    ++changes_;
    dirty_ = wasDirty;
    return false;
}

void NSUserDefaults::performChangesWrittenBehind(const std::function<void()>& changes)
{
    {
        std::lock_guard lock(mutex_);
        {
            Changing changing(changing_);
            changes();
        }
        // Inside another group, that group writes them.
        if (changing_ > 0 || !dirty_) return;
    }
    {
        std::lock_guard lock(behindLock_);
        behindDue_ = true;
        if (!writer_.joinable()) {
            writer_ = std::thread([this] { writeBehind(); });
            pthread_setname_np(writer_.native_handle(), "NXUserDefaults");
        }
    }
    behindWake_.notify_one();
}

bool NSUserDefaults::synchronize()
{
    std::lock_guard lock(mutex_);
    return !dirty_ || save();
}

#pragma once
// The user defaults: typed values by key, kept in an XML property list.
//
// Every change is written through at once (temporary file, flush, rename), so
// a crash loses nothing already set and never leaves a half-written store;
// values that belong together are changed in one performChanges, so they
// reach the file together. A change a person waits on (a tap) may leave the
// write to the store's writer thread instead (performChangesWrittenBehind):
// the file then takes it moments later, still whole. A store file that
// cannot be read is set aside as "<file>.corrupt-<time>" and the store
// starts empty; temporaries a killed writer left beside it are removed when
// it is read, and the file is the user's alone. All methods may be called
// from any thread.
//
// The shared store lives in the application's "Library/Preferences" folder as
// "ParentalControlClient.plist".

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/foundation/NSPropertyList.h"

class NSUserDefaults : public NSObject {
public:
    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    // Forgets the shared store; the next standardUserDefaults() reads the file
    // again (a restart, for tests, or after the home folder has changed).
    static void resetStandardUserDefaults();
    // A store over the given file, read at once.
    static std::shared_ptr<NSUserDefaults> initWithPath(const NSString& path);

    explicit NSUserDefaults(NSString path);
    // Lands what the writer thread still holds.
    ~NSUserDefaults() override;
    NSUserDefaults(const NSUserDefaults&) = delete;
    NSUserDefaults& operator=(const NSUserDefaults&) = delete;

    const NSString& path() const { return path_; }

    // nil when absent.
    PlistValue objectForKey(const NSString& key) const;
    // A string as is, a number as its text; nil otherwise.
    NSString stringForKey(const NSString& key) const;
    // Booleans and numbers as truth values, strings as "YES", "true" or a
    // non-zero number; NO when absent.
    bool boolForKey(const NSString& key) const;
    // Numbers (reals truncated), booleans as 0/1, strings read as numbers; 0 otherwise.
    NSInteger integerForKey(const NSString& key) const;
    double doubleForKey(const NSString& key) const;
    std::optional<NSData> dataForKey(const NSString& key) const;
    // Arrays of strings only / dictionaries of strings only.
    std::optional<std::vector<NSString>> arrayForKey(const NSString& key) const;
    std::optional<std::map<NSString, NSString>> dictionaryForKey(const NSString& key) const;

    // A nil value (a nil string included) removes the key.
    void setObject(const PlistValue& value, const NSString& key);
    void setValue(const PlistValue& value, const NSString& key) { setObject(value, key); }
    void setBool(bool value, const NSString& key) { setObject(PlistValue(value), key); }
    void setInteger(NSInteger value, const NSString& key) { setObject(PlistValue(value), key); }
    void setDouble(double value, const NSString& key) { setObject(PlistValue(value), key); }
    void removeObjectForKey(const NSString& key) { setObject(PlistValue(), key); }
    // Runs the changes as one: the file is written once, after the last of
    // them, so a kill leaves the values from before or all the new ones.
    // Other threads neither read nor change the store meanwhile. NO when the
    // file could not take them (a full disk); the store keeps them, and the
    // next write tries again. A nested call answers YES: the outermost one
    // writes and answers for all.
    bool performChanges(const std::function<void()>& changes);
    // The same, but changes the file could not take are undone: the store
    // then holds the values from before, as the file does, and no later write
    // brings them back behind the caller that was told NO.
    bool performChangesOrNone(const std::function<void()>& changes);
    // Runs the changes as one, as performChanges does, but the caller does
    // not wait for the disk: the store's writer thread writes the file (all
    // the changes or none), and a later write lands anything it could not
    // take. A restart through resetStandardUserDefaults and the store's end
    // wait for the writer; synchronize() writes at once.
    void performChangesWrittenBehind(const std::function<void()>& changes);
    // Writes what a failed write left unsaved; YES when the file is up to date.
    bool synchronize();

private:
    void load();
    bool save();  // with mutex_ held
    bool perform(const std::function<void()>& changes, bool undoIfUnwritten);
    // The writer thread: writes the newest values each time it is woken;
    // finishWrites lets it write what it was given and end.
    void writeBehind();
    void writeNewest();
    void finishWrites();

    const NSString path_;
    mutable std::recursive_mutex mutex_;  // held by a performChanges for all its changes
    PlistValue::Dictionary values_;
    bool dirty_ = false;
    int changing_ = 0;  // performChanges under way on the thread holding mutex_
    // Each change of values_ counts one; the file holds `written_` of them.
    // Writes are one at a time (writing_, taken after mutex_ or alone), so an
    // older copy never replaces a newer one.
    uint64_t changes_ = 0;
    std::mutex writing_;
    uint64_t written_ = 0;
    std::mutex behindLock_;
    std::condition_variable behindWake_;
    bool behindDue_ = false;
    bool ending_ = false;
    std::thread writer_;
};

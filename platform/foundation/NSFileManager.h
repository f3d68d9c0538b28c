#pragma once
// Files and folders of the application.
//
// The application's home folder is NX_APP_HOME when set, else
// $XDG_DATA_HOME/ParentalControlClient, else ~/.local/share/ParentalControlClient,
// "~" being HOME or, when HOME is unset or empty, the user's home in the
// password database (nil when there is none; the programs then refuse to
// start, NXHomeLock.h).
// Below it: "Documents", "Library/Caches", "Library/Preferences" and "tmp",
// created when first asked for.
//
// Everything the client keeps there is the user's alone: folders are made
// 0700 and files 0600, and a folder along the way that an earlier version
// left open to others is closed when it is opened again.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSException.h"

enum NSSearchPathDirectory : NSUInteger {
    NSLibraryDirectory = 5,
    NSDocumentDirectory = 9,
    NSCachesDirectory = 13,
};

enum NSSearchPathDomainMask : NSUInteger { NSUserDomainMask = 1 };

// The application's folder of that kind (one entry); "~" stands for the home
// folder unless expandTilde.
std::vector<NSString> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask,
                                                          bool expandTilde);
NSString NSHomeDirectory();
// The application's temporary folder, with a trailing "/".
NSString NSTemporaryDirectory();
// The path of a file in a folder of the application's "Library" (a store's
// file), the folder made.
NSString NSLibraryFilePath(const char* folder, const char* name);

extern const NSString NSCocoaErrorDomain;
extern const NSString NSFileTypeDirectory;
extern const NSString NSFileTypeRegular;
extern const NSString NSFileTypeSymbolicLink;
extern const NSString NSFileTypeUnknown;

// What attributesOfItemAtPath reports.
struct NSFileAttributes {
    unsigned long long fileSize() const { return size; }
    const NSDate& fileModificationDate() const { return modificationDate; }
    const NSString& fileType() const { return type; }

    unsigned long long size = 0;
    NSDate modificationDate;
    NSString type;
};

// Failures come back as NO or nil with an NSError (domain NSCocoaErrorDomain,
// the code the errno of the failing call, the path in its description).
class NSFileManager : public NSObject {
public:
    static std::shared_ptr<NSFileManager> defaultManager();

    bool fileExistsAtPath(const NSString& path) const;
    bool fileExistsAtPath(const NSString& path, bool* isDirectory) const;
    // An existing folder counts as success only when intermediates are asked for.
    bool createDirectoryAtPath(const NSString& path, bool withIntermediateDirectories,
                               std::shared_ptr<NSError>* error = nullptr) const;
    // Writes the file (atomically), replacing one that exists.
    bool createFileAtPath(const NSString& path, const std::optional<NSData>& contents) const;
    std::optional<NSData> contentsAtPath(const NSString& path) const;
    // Removes a file or a whole folder.
    bool removeItemAtPath(const NSString& path, std::shared_ptr<NSError>* error = nullptr) const;
    // Both fail when the destination exists.
    bool moveItemAtPath(const NSString& path, const NSString& toPath, std::shared_ptr<NSError>* error = nullptr) const;
    bool copyItemAtPath(const NSString& path, const NSString& toPath, std::shared_ptr<NSError>* error = nullptr) const;
    // The names in a folder, sorted; nil when it cannot be read.
    std::optional<std::vector<NSString>> contentsOfDirectoryAtPath(const NSString& path,
                                                                   std::shared_ptr<NSError>* error = nullptr) const;
    std::optional<NSFileAttributes> attributesOfItemAtPath(const NSString& path,
                                                           std::shared_ptr<NSError>* error = nullptr) const;
};

// NSData and files.
std::optional<NSData> NSDataWithContentsOfFile(const NSString& path);
// Atomically: written to a temporary file beside the target, flushed to disk
// and renamed over it, so readers see the old or the new contents, never a
// part. Otherwise the file is truncated and written in place.
// The temporary is "<file>.tmp-<pid>-<n>".
bool NSDataWriteToFile(const NSData& data, const NSString& path, bool atomically);
// Called at each step of a file write that reaches the disk (the file or
// temporary made, its bytes written, the temporary renamed): crash tests stop
// a child process at a chosen step. Null (the default) for none; set it
// before the threads that write start.
using NSFileWriteHook = void (*)();
void NSSetFileWriteHook(NSFileWriteHook hook);
// Closes a file (0600) or folder (0700) of this user below the home folder
// that others may read; nothing elsewhere.
void NSMakePrivate(const NSString& path);
// A new file of this process's own in the folder, "<stem>.tmp-<pid>-<n>",
// made with O_CREAT | O_EXCL | O_NOFOLLOW at mode 0600 (nothing planted at
// a name, a file or a link, is ever written through: the next name is
// taken), open for writing in `fd`; fd -1 and a nil path when it cannot be
// made. It is held, as an atomic write's temporary is, until
// NSRemoveTemporaryFile removes it.
struct NSTemporaryFile {
    int fd = -1;
    NSString path;
};
NSTemporaryFile NSCreateTemporaryFile(const NSString& folder, const char* stem);
void NSRemoveTemporaryFile(const NSString& path);
// Removes from the folder the temporaries of atomic writes (and of
// NSCreateTemporaryFile) that a process no longer running left behind (one
// killed between write and rename).
void NSRemoveLeftoverTemporaries(const NSString& folder);
// Whether a file name has the shape of an atomic write's temporary
// ("<file>.tmp-<pid>-<n>"), a running writer's or a dead one's.
bool NSIsWriteTemporaryName(const NSString& name);

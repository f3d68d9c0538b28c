/*
 * Finds the app's home folder, makes its subfolders closed to other users, and reads, writes,
 * copies and lists files. An atomic write fills a temporary file beside the target, flushes it and
 * renames it over the target, so a reader finds the old content or the new, never a part. The
 * temporary's name carries the writer's pid and is held in a process-wide set while in use; the
 * sweep for leftovers relies on both to spare files still being written. The file manager's
 * methods report failures through fail(), which fills the optional error.
 */
#include "platform/foundation/NSFileManager.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <signal.h>
#include <system_error>

namespace fs = std::filesystem;

const NSString NSCocoaErrorDomain = "NSCocoaErrorDomain";
const NSString NSFileTypeDirectory = "NSFileTypeDirectory";
const NSString NSFileTypeRegular = "NSFileTypeRegular";
const NSString NSFileTypeSymbolicLink = "NSFileTypeSymbolicLink";
const NSString NSFileTypeUnknown = "NSFileTypeUnknown";

namespace {

// Has to run straight after the failed call, before another one changes errno.
std::error_code errnoCode() { return {errno, std::generic_category()}; }

constexpr const char* kAppFolderName = "ParentalControlClient";

// An empty variable counts as unset, so the search for a home folder goes on to the next choice.
NSString envOrNil(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v ? NSString(v) : NSString();
}

bool isBelowHome(const fs::path& path)
{
    const fs::path home = fs::path(NSHomeDirectory().str()).lexically_normal();
    // The paths are compared as text, without resolving links. With the home /h/app, /h/app/tmp
    // gives "tmp" and passes, /h/other gives "../other" and fails, and the home folder itself
    // gives "." and passes. An empty result means that the two cannot be related.
    const fs::path relative = path.lexically_normal().lexically_relative(home);
    return !relative.empty() && *relative.begin() != "..";
}

// Closes a file or folder of ours below the home folder to everyone else.
void tighten(const fs::path& path, mode_t mode)
{
    struct stat st {};
    // Leaves alone what is missing, belongs to another user or is closed already: 0640 has the bit
    // 040 within 077 and goes on, 0600 has none and stops here.
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) == 0) return;
    if (isBelowHome(path)) ::chmod(path.c_str(), mode);
}

// Makes each missing folder of the path (0700) and tightens those below the
// home folder that an earlier version left open.
std::error_code makePrivateFolders(const fs::path& path)
{
    fs::path prefix;
    for (const auto& part : path.lexically_normal()) {
        prefix /= part;
        // The root is there already, and a trailing slash leaves an empty last part.
        if (part.empty() || part == prefix.root_path()) continue;
        std::error_code ec;
        // mkdir is tried first and the path looked at only when it fails, so a folder that exists,
        // or that another process makes at the same moment, is no error.
        if (::mkdir(prefix.c_str(), 0700) != 0 && !fs::is_directory(prefix, ec))
            return errno == EEXIST ? std::make_error_code(std::errc::not_a_directory) : errnoCode();
        tighten(prefix, 0700);
    }
    return {};
}

// The folder below the home folder, created on the way.
NSString appFolder(const char* relative)
{
    NSString path = NSHomeDirectory().stringByAppendingPathComponent(relative);
    // The path is returned whether or not the folders could be made; a failure shows when
    // something there is used.
    makePrivateFolders(path.str());
    return path;
}

// The names of this process's atomic writes under way, so that a sweep never
// takes one of them for a dead writer's.
struct Temporaries {
    std::mutex lock;
    std::set<std::string> names;
};

Temporaries& temporaries()
{
    static auto* held = new Temporaries;  // never destroyed: writers may run at exit
    return *held;
}

// "<name>.tmp-<pid>-<n>": the pid of the writer that made it; 0 for any other name.
pid_t writerOfTemporary(const std::string& name)
{
    // "a.txt.tmp-4321-7" gives 4321. At most nine digits are accepted, so the number fits a 32-bit
    // pid_t.
    static const std::regex shape(".+\\.tmp-([0-9]{1,9})-[0-9]+");
    std::smatch match;
    return std::regex_match(name, match, shape) ? static_cast<pid_t>(std::stol(match[1].str())) : 0;
}

// The home of the real user in the password database; nil when it has none.
NSString userHomeFromPasswordDatabase()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry{};
    struct passwd* found = nullptr;
    // ERANGE means that the buffer is too small for the entry. It doubles until the entry fits or
    // it has reached 1 MiB; from 16384 bytes that takes six rounds.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found && found->pw_dir && *found->pw_dir ? NSString(found->pw_dir) : NSString();
}

// Signal 0 delivers nothing and only checks that the process exists. EPERM means that it does, but
// under another user, so it counts as running.
bool isRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// "<path>.tmp-<pid>-<n>", a name never made before in this process, held
// from now on so that no sweep takes it for a dead writer's.
std::string holdTemporaryName(const std::string& path)
{
    // Atomic, so threads writing the same path at once get different names, such as
    // a.txt.tmp-4321-0 and a.txt.tmp-4321-1.
    static std::atomic<unsigned> counter{0};
    std::string name = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    Temporaries& held = temporaries();
    std::lock_guard lock(held.lock);
    // Held before the file is created, so the sweep cannot meet a live file whose name is not in
    // the set yet. Only the last part is kept, since that is what the sweep compares.
    held.names.insert(fs::path(name).filename().string());
    return name;
}

// Call this only after the file has been renamed or removed: from here on a sweep may delete a
// file of this name.
void releaseTemporaryName(const std::string& name)
{
    Temporaries& held = temporaries();
    std::lock_guard lock(held.lock);
    held.names.erase(fs::path(name).filename().string());
}

// Creates the file, never through anything planted at its name (a file, a
// link): only this user reads it.
int createExclusive(const std::string& path)
{
    // With O_EXCL a name that is taken, even by a dangling link, fails with EEXIST, which
    // NSCreateTemporaryFile takes as the sign to try the next name.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Called between the steps of NSDataWriteToFile; null for none. It is read without a lock, so it
// has to be set while no other thread is writing.
NSFileWriteHook gWriteHook = nullptr;

void reportWriteStep()
{
    if (gWriteHook) gWriteHook();
}

// Returns false so that a caller can report and return in one statement. The code stored is the
// system's error number, not one of Cocoa's own: a missing file arrives as ENOENT.
bool fail(std::shared_ptr<NSError>* error, const std::error_code& ec, const NSString& path)
{
    NSSetError(error, NSError::errorWithDomain(
                          NSCocoaErrorDomain, ec.value(),
                          {{NSLocalizedDescriptionKey, NSString::stringWithFormat("%@: %s", path, ec.message().c_str())}}));
    return false;
}


bool writeAll(int fd, const NSData& data)
{
    size_t done = 0;
    // write may take fewer bytes than it is offered, so each round goes on from what is done. A
    // call interrupted by a signal is repeated; a result of 0 counts as failure, as repeating it
    // might never end.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

NSString NSHomeDirectory()
{
    // NX_APP_HOME is taken as it stands, while the other choices get the app's folder appended.
    // With only HOME=/home/u set, the result is /home/u/.local/share/ParentalControlClient.
    if (NSString home = envOrNil("NX_APP_HOME"); !home.isNil()) return home;
    if (NSString xdg = envOrNil("XDG_DATA_HOME"); !xdg.isNil()) return xdg.stringByAppendingPathComponent(kAppFolderName);
    // A login without HOME (a desktop session, a service) still has the
    // user's home in the password database; never a shared folder such as
    // /tmp, where anyone could make the folder first and fill it.
    NSString user = envOrNil("HOME");
    if (user.isNil()) user = userHomeFromPasswordDatabase();
    if (user.isNil()) return {};
    return user.stringByAppendingPathComponent(".local/share").stringByAppendingPathComponent(kAppFolderName);
}

std::vector<NSString> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask,
                                                          bool expandTilde)
{
    // Anything but documents and caches is given the Library folder.
    const char* relative = directory == NSDocumentDirectory ? "Documents"
                           : directory == NSCachesDirectory ? "Library/Caches"
                                                            : "Library";
    NSString path = appFolder(relative);
    // The real folder has been made by now in either case; only the returned text differs, as in
    // ~/Documents.
    if (!expandTilde) path = NSString("~").stringByAppendingPathComponent(relative);
    return {path};
}

// Ends in a slash, so a file name can be appended directly.
NSString NSTemporaryDirectory() { return appFolder("tmp").stringByAppendingString("/"); }

NSString NSLibraryFilePath(const char* folder, const char* name)
{
    return appFolder((std::string("Library/") + folder).c_str()).stringByAppendingPathComponent(name);
}

// ---- NSData and files ---------------------------------------------------------

std::optional<NSData> NSDataWithContentsOfFile(const NSString& path)
{
    if (path.isNil()) return std::nullopt;
    std::error_code ec;
    // Keeps out folders, and pipes, whose opening could block. A link to a regular file passes.
    if (!fs::is_regular_file(path.str(), ec)) return std::nullopt;
    std::ifstream in(path.str(), std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    // One read of the size the file has now; a file that grows meanwhile is
    // read to its end as well.
    const std::streamoff size = in.tellg();
    in.seekg(0);
    NSData data(size > 0 ? static_cast<size_t>(size) : 0);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A file that has shrunk since its size was taken gives fewer bytes, so the buffer is cut to
    // what arrived.
    data.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    // The stream is still good only if the full size was read, so a short read skips this. A file
    // that reports size 0 but has content is read entirely here.
    if (in) data.insert(data.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return data;
}

bool NSDataWriteToFile(const NSData& data, const NSString& path, bool atomically)
{
    if (path.isNil() || path.str().empty()) return false;
    if (!atomically) {
        // O_TRUNC empties the target before the first byte is written, so a failure on this path
        // leaves it short; the atomic path keeps the old content.
        int fd = ::open(path.UTF8String(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        // The mode given to open counts only for a new file. One that existed with wider rights is
        // closed here, before the data goes in.
        tighten(path.str(), 0600);
        reportWriteStep();
        bool ok = writeAll(fd, data);
        reportWriteStep();
        // close stands first so that it also runs after a failed write; its own failure counts,
        // because some file systems report a write error only then.
        return ::close(fd) == 0 && ok;
    }
    // The temporary lies in the target's own folder because rename works only within one file
    // system.
    const std::string tmp = holdTemporaryName(path.str());
    int fd = createExclusive(tmp);
    if (fd >= 0) reportWriteStep();
    // The data is flushed before the rename; otherwise a crash could leave the new name on a file
    // whose content never reached the disk.
    bool ok = fd >= 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (ok) reportWriteStep();
    // Replaces an existing target in one step.
    ok = ok && ::rename(tmp.c_str(), path.UTF8String()) == 0;
    if (ok) {
        reportWriteStep();
        // Make the rename itself durable.
        std::string dir = fs::path(path.str()).parent_path().string();
        // A bare file name has no parent part and means the current folder. Failing to open or
        // sync the folder does not change the result, since the new content is in place by then.
        int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    } else if (fd >= 0) {
        ::unlink(tmp.c_str());
    }
    // Comes last, when the temporary has been renamed or unlinked and the sweep has nothing left
    // to spare.
    releaseTemporaryName(tmp);
    return ok;
}

NSTemporaryFile NSCreateTemporaryFile(const NSString& folder, const char* stem)
{
    // Something already at a name (a leftover, a planted link) is passed
    // over for the next name, as mkstemp does.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = holdTemporaryName((fs::path(folder.str()) / stem).string());
        const int fd = createExclusive(path);
        // On success the name stays held, so the sweep leaves the file alone until
        // NSRemoveTemporaryFile releases it.
        if (fd >= 0) return {fd, NSString(path)};
        // Saved at once, since releasing the name may change errno.
        const int error = errno;
        releaseTemporaryName(path);
        // Another name would not help against other errors, such as a missing folder.
        if (error != EEXIST) break;
    }
    return {};
}

void NSRemoveTemporaryFile(const NSString& path)
{
    if (path.isNil()) return;
    ::unlink(path.UTF8String());
    releaseTemporaryName(path.str());
}

void NSSetFileWriteHook(NSFileWriteHook hook) { gWriteHook = hook; }

void NSMakePrivate(const NSString& path)
{
    if (path.isNil()) return;
    std::error_code ec;
    // A folder needs the execute bit to be entered, hence 0700 for it and 0600 for anything else.
    tighten(path.str(), fs::is_directory(fs::symlink_status(path.str(), ec)) ? 0700 : 0600);
}

void NSRemoveLeftoverTemporaries(const NSString& folder)
{
    std::error_code ec;
    // An error while listing ends the sweep quietly; what is left waits for the next one.
    for (fs::directory_iterator it(folder.str(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t writer = writerOfTemporary(name);
        // Names of any other shape give 0 and are left alone. This also keeps 0 from isRunning,
        // where kill would address the whole process group.
        if (writer <= 0) continue;
        // Asking whether this process runs would tell nothing, so for its own pid the set of held
        // names decides.
        if (writer == ::getpid()) {
            // Names are never made twice in a process: one not held now was
            // left by an earlier process with this pid.
            Temporaries& held = temporaries();
            std::lock_guard lock(held.lock);
            if (!held.names.contains(name)) ::unlink(it->path().c_str());
        } else if (!isRunning(writer)) {
            ::unlink(it->path().c_str());
        }
    }
}

bool NSIsWriteTemporaryName(const NSString& name) { return !name.isNil() && writerOfTemporary(name.str()) > 0; }

// ---- NSFileManager ------------------------------------------------------------

std::shared_ptr<NSFileManager> NSFileManager::defaultManager()
{
    // Never destroyed: threads still running at exit use it.
    static const auto* manager = new std::shared_ptr<NSFileManager>(std::make_shared<NSFileManager>());
    return *manager;
}

bool NSFileManager::fileExistsAtPath(const NSString& path) const { return fileExistsAtPath(path, nullptr); }

bool NSFileManager::fileExistsAtPath(const NSString& path, bool* isDirectory) const
{
    if (path.isNil()) return false;
    std::error_code ec;
    // Follows links, so a link whose target is gone counts as missing.
    auto st = fs::status(path.str(), ec);
    if (ec || !fs::exists(st)) return false;
    if (isDirectory) *isDirectory = fs::is_directory(st);
    return true;
}

bool NSFileManager::createDirectoryAtPath(const NSString& path, bool withIntermediateDirectories,
                                          std::shared_ptr<NSError>* error) const
{
    if (path.isNil()) return fail(error, std::make_error_code(std::errc::invalid_argument), path);
    if (withIntermediateDirectories) {
        // An existing folder is a success here, whereas the plain mkdir below fails on one and
        // also needs the parent to exist.
        if (std::error_code ec = makePrivateFolders(path.str())) return fail(error, ec, path);
        return true;
    }
    if (::mkdir(path.UTF8String(), 0700) != 0) return fail(error, errnoCode(), path);
    return true;
}

bool NSFileManager::createFileAtPath(const NSString& path, const std::optional<NSData>& contents) const
{
    // No contents makes an empty file, and an existing file is replaced.
    return NSDataWriteToFile(contents.value_or(NSData()), path, true);
}

std::optional<NSData> NSFileManager::contentsAtPath(const NSString& path) const { return NSDataWithContentsOfFile(path); }

bool NSFileManager::removeItemAtPath(const NSString& path, std::shared_ptr<NSError>* error) const
{
    if (path.isNil()) return fail(error, std::make_error_code(std::errc::invalid_argument), path);
    std::error_code ec;
    // Looks at the link itself, so a dangling link can be removed. The check is needed because
    // remove_all treats a missing path as success.
    if (!fs::exists(fs::symlink_status(path.str(), ec))) return fail(error, std::make_error_code(std::errc::no_such_file_or_directory), path);
    fs::remove_all(path.str(), ec);
    return ec ? fail(error, ec, path) : true;
}

bool NSFileManager::moveItemAtPath(const NSString& path, const NSString& toPath, std::shared_ptr<NSError>* error) const
{
    if (path.isNil() || toPath.isNil()) return fail(error, std::make_error_code(std::errc::invalid_argument), path);
    std::error_code ec;
    // rename would silently replace an existing file, so a taken destination is refused first.
    if (fs::exists(fs::symlink_status(toPath.str(), ec))) return fail(error, std::make_error_code(std::errc::file_exists), toPath);
    fs::rename(path.str(), toPath.str(), ec);
    // If the copy fails, the && below stops before the removal and the original stays.
    if (ec.value() == EXDEV) {
        // Another file system: copy, then remove the original.
        return copyItemAtPath(path, toPath, error) && removeItemAtPath(path, error);
    }
    return ec ? fail(error, ec, path) : true;
}

bool NSFileManager::copyItemAtPath(const NSString& path, const NSString& toPath, std::shared_ptr<NSError>* error) const
{
    if (path.isNil() || toPath.isNil()) return fail(error, std::make_error_code(std::errc::invalid_argument), path);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(toPath.str(), ec))) return fail(error, std::make_error_code(std::errc::file_exists), toPath);
    // Links are copied as links, so one that points back up the tree cannot lead the recursion
    // round in circles.
    fs::copy(path.str(), toPath.str(), fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    return ec ? fail(error, ec, path) : true;
}

std::optional<std::vector<NSString>> NSFileManager::contentsOfDirectoryAtPath(const NSString& path,
                                                                              std::shared_ptr<NSError>* error) const
{
    if (path.isNil()) return fail(error, std::make_error_code(std::errc::invalid_argument), path), std::nullopt;
    std::error_code ec;
    std::vector<NSString> names;
    for (fs::directory_iterator it(path.str(), ec), end; !ec && it != end; it.increment(ec))
        names.emplace_back(it->path().filename().string());
    // An error part of the way through discards the names read so far, so a caller never takes a
    // partial list for the whole.
    if (ec) {
        fail(error, ec, path);
        return std::nullopt;
    }
    // The system lists entries in no particular order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<NSFileAttributes> NSFileManager::attributesOfItemAtPath(const NSString& path,
                                                                      std::shared_ptr<NSError>* error) const
{
    struct stat st {};
    // lstat describes a link itself, not its target, which is what makes the symbolic-link type
    // below possible.
    if (path.isNil() || ::lstat(path.UTF8String(), &st) != 0) {
        fail(error, path.isNil() ? std::make_error_code(std::errc::invalid_argument) : errnoCode(), path);
        return std::nullopt;
    }
    NSFileAttributes a;
    a.size = static_cast<unsigned long long>(st.st_size);
    // 10 s and 500000000 ns give 10.5.
    a.modificationDate = NSDate::dateWithTimeIntervalSince1970(static_cast<double>(st.st_mtim.tv_sec) +
                                                               static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
    a.type = S_ISDIR(st.st_mode)   ? NSFileTypeDirectory
             : S_ISREG(st.st_mode) ? NSFileTypeRegular
             : S_ISLNK(st.st_mode) ? NSFileTypeSymbolicLink
                                   : NSFileTypeUnknown;
    return a;
}

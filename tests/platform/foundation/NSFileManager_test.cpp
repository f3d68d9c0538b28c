/*
 * Checks the Foundation-style file layer against a real file system: where the application's
 * folders lie, what the file manager reports on success and failure, how data files are written,
 * which permissions result and which leftover temporaries are swept. Cases work in a fresh
 * TempFolder and steer the home through environment variables held by ScopedEnv, so the order and
 * scope of those objects decide which home a call sees. Within a case the steps build on each
 * other: later expectations rely on files that earlier lines made, copied or moved.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/NSFileManager.h"
#include "platform/testing/FullDisk.h"
#include "platform/testing/TempFolder.h"

namespace {

NSData bytes(std::string_view s) { return NSData(s.begin(), s.end()); }

}  // namespace

TEST(NSFileManager, ApplicationFoldersFollowTheConfiguration)
{
    TempFolder tmp;
    {
        // The block ends this setting before the fallbacks below are tried. The order checked is
        // NX_APP_HOME, then XDG_DATA_HOME, then HOME with ".local/share", and an empty value
        // counts as not set.
        ScopedEnv home("NX_APP_HOME", tmp.path().UTF8String());
        EXPECT_EQ(NSHomeDirectory(), tmp.path());
        auto docs = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(docs[0], tmp / "Documents");
        EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true)[0], tmp / "Library/Caches");
        // With the last argument false the home stays written as "~", so the result does not
        // depend on the folder set above.
        EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, false)[0], NSString("~/Documents"));
        EXPECT_EQ(NSTemporaryDirectory(), (tmp / "tmp").stringByAppendingString("/"));
        bool isDirectory = false;
        auto fm = NSFileManager::defaultManager();
        // Nothing in this case creates these folders; asking for their paths above is what made
        // them.
        EXPECT_TRUE(fm->fileExistsAtPath(tmp / "Documents", &isDirectory) && isDirectory);
        EXPECT_TRUE(fm->fileExistsAtPath(tmp / "Library/Caches", &isDirectory) && isDirectory);
        EXPECT_TRUE(fm->fileExistsAtPath(tmp / "tmp", &isDirectory) && isDirectory);
    }
    ScopedEnv noHome("NX_APP_HOME", "");
    ScopedEnv xdg("XDG_DATA_HOME", (tmp / "xdg").UTF8String());
    EXPECT_EQ(NSHomeDirectory(), tmp / "xdg/ParentalControlClient");
    ScopedEnv noXdg("XDG_DATA_HOME", "");
    ScopedEnv user("HOME", (tmp / "user").UTF8String());
    EXPECT_EQ(NSHomeDirectory(), tmp / "user/.local/share/ParentalControlClient");
}

// Each test program runs in a home of its own under the temporary folder,
// also where a case unsets NX_APP_HOME: never in the user's own.
TEST(NSFileManager, ATestRunsInAHomeOfItsOwn)
{
    const std::string temporary = std::filesystem::temp_directory_path().string() + "/";
    // rfind with position 0 can match only at the start, so this is a prefix test. The slash added
    // to the prefix keeps a sibling such as "/tmpother" from passing for "/tmp".
    EXPECT_EQ(NSHomeDirectory().str().rfind(temporary, 0), 0u) << NSHomeDirectory().str();
    // A forked child leaving normally leaves the home to the program.
    std::fflush(nullptr);
    // The flush before the fork empties the stdio buffers. Without it the child would inherit
    // pending output and print it a second time when it exits.
    const pid_t child = fork();
    // exit, unlike _exit, runs the exit handlers and static destructors, so a cleanup registered
    // by the parent also runs in the child. That is the situation under test.
    if (child == 0) std::exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(std::filesystem::is_directory(NSHomeDirectory().str()));
    ScopedEnv noHome("NX_APP_HOME", nullptr);
    EXPECT_EQ(NSHomeDirectory().str().rfind(temporary, 0), 0u) << NSHomeDirectory().str();
}

TEST(NSFileManager, FolderAndFileOperations)
{
    TempFolder tmp;
    auto fm = NSFileManager::defaultManager();
    std::shared_ptr<NSError> error;

    // Without intermediates a missing parent is an error, and the errno value arrives as the code
    // in the Cocoa domain.
    EXPECT_FALSE(fm->createDirectoryAtPath(tmp / "a/b/c", false, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
    EXPECT_EQ(error->code(), ENOENT);
    EXPECT_TRUE(fm->createDirectoryAtPath(tmp / "a/b/c", true, &error));
    EXPECT_TRUE(fm->createDirectoryAtPath(tmp / "a/b/c", true));    // already there
    EXPECT_FALSE(fm->createDirectoryAtPath(tmp / "a/b/c", false));  // but not without intermediates

    ASSERT_TRUE(fm->createFileAtPath(tmp / "a/b/c/one.txt", bytes("hello")));
    ASSERT_TRUE(fm->createFileAtPath(tmp / "a/empty", std::nullopt));
    EXPECT_FALSE(fm->createFileAtPath(tmp / "missing/x", bytes("x")));
    EXPECT_FALSE(fm->createDirectoryAtPath(tmp / "a/empty/sub", true));  // a file is in the way

    // Starts as true so that the false expected below proves the call wrote the flag for a plain
    // file.
    bool isDirectory = true;
    EXPECT_TRUE(fm->fileExistsAtPath(tmp / "a/b/c/one.txt", &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_FALSE(fm->fileExistsAtPath(tmp / "nothing"));
    EXPECT_FALSE(fm->fileExistsAtPath(NSString()));
    EXPECT_EQ(fm->contentsAtPath(tmp / "a/b/c/one.txt"), bytes("hello"));
    // An empty file gives empty data, which differs from the missing value a folder gives in the
    // next line.
    EXPECT_EQ(fm->contentsAtPath(tmp / "a/empty"), NSData());
    EXPECT_FALSE(fm->contentsAtPath(tmp / "a/b").has_value());  // a folder has no contents

    auto attrs = fm->attributesOfItemAtPath(tmp / "a/b/c/one.txt");
    ASSERT_TRUE(attrs);
    EXPECT_EQ(attrs->fileSize(), 5u);
    EXPECT_EQ(attrs->fileType(), NSFileTypeRegular);
    // The file was written a moment ago; a minute's slack in either direction keeps a slow machine
    // or coarse file times from failing this.
    EXPECT_LT(std::abs(attrs->fileModificationDate().timeIntervalSinceNow()), 60.0);
    EXPECT_EQ(fm->attributesOfItemAtPath(tmp / "a")->fileType(), NSFileTypeDirectory);
    EXPECT_FALSE(fm->attributesOfItemAtPath(tmp / "nothing", &error));
    EXPECT_EQ(error->code(), ENOENT);

    // Copy a whole folder; copying or moving onto something that exists fails.
    EXPECT_TRUE(fm->copyItemAtPath(tmp / "a", tmp / "copy", &error));
    EXPECT_EQ(fm->contentsAtPath(tmp / "copy/b/c/one.txt"), bytes("hello"));
    // The folder copy above already made "copy/empty", so both this copy and the move below meet
    // an existing target. Refusing the move takes a check of its own, since POSIX rename would
    // replace the file silently.
    EXPECT_FALSE(fm->copyItemAtPath(tmp / "a/empty", tmp / "copy/empty", &error));
    EXPECT_EQ(error->code(), EEXIST);
    EXPECT_FALSE(fm->moveItemAtPath(tmp / "a/empty", tmp / "copy/empty"));
    EXPECT_TRUE(fm->moveItemAtPath(tmp / "a/b/c/one.txt", tmp / "moved.txt"));
    EXPECT_FALSE(fm->fileExistsAtPath(tmp / "a/b/c/one.txt"));
    EXPECT_EQ(fm->contentsAtPath(tmp / "moved.txt"), bytes("hello"));
    EXPECT_FALSE(fm->copyItemAtPath(tmp / "nothing", tmp / "x"));

    auto names = fm->contentsOfDirectoryAtPath(tmp.path());
    ASSERT_TRUE(names);
    // The comparison is by order too: names come sorted, without their folder, and entries deeper
    // down are not listed.
    EXPECT_EQ(*names, (std::vector<NSString>{"a", "copy", "moved.txt"}));
    EXPECT_FALSE(fm->contentsOfDirectoryAtPath(tmp / "nothing", &error));

    EXPECT_TRUE(fm->removeItemAtPath(tmp / "copy", &error));
    EXPECT_FALSE(fm->fileExistsAtPath(tmp / "copy"));
    EXPECT_FALSE(fm->removeItemAtPath(tmp / "copy", &error));
    EXPECT_EQ(error->code(), ENOENT);
}

TEST(NSFileManager, DataFilesAtomicAndInPlace)
{
    TempFolder tmp;
    NSString file = tmp / "data.bin";
    NSData big(1 << 20);
    // Multiplying by 7 walks through all 256 byte values before repeating (i = 37 gives 259,
    // stored as 3), so lost or shifted pieces are likely to show.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    // Both ways of writing go through the same sizes: 22 bytes, then 1 MiB, then 5. The last step
    // shrinks the file, which would keep an old tail if an in-place write did not cut it first.
    for (bool atomically : {true, false}) {
        ASSERT_TRUE(NSDataWriteToFile(bytes("a longer first version"), file, atomically));
        ASSERT_TRUE(NSDataWriteToFile(big, file, atomically));
        EXPECT_EQ(NSDataWithContentsOfFile(file), big);
        ASSERT_TRUE(NSDataWriteToFile(bytes("short"), file, atomically));  // replaced, not overlaid
        EXPECT_EQ(NSDataWithContentsOfFile(file), bytes("short"));
    }
    // No temporary file stays behind.
    EXPECT_EQ(*NSFileManager::defaultManager()->contentsOfDirectoryAtPath(tmp.path()), std::vector<NSString>{"data.bin"});
    // Writing does not create the missing parent folder, and the failed atomic write must leave
    // nothing beside data.bin either.
    EXPECT_FALSE(NSDataWriteToFile(bytes("x"), tmp / "missing/data.bin", true));
    EXPECT_EQ(*NSFileManager::defaultManager()->contentsOfDirectoryAtPath(tmp.path()), std::vector<NSString>{"data.bin"});
    // A disk that fills up under the write: the old version stays, and no temporary.
    {
        // The 1 MiB of data cannot fit the 1024 given here. The block closes before the file and
        // folder are inspected, so the limit covers the write alone.
        const FullDisk full(1024);
        EXPECT_FALSE(NSDataWriteToFile(big, file, true));
    }
    EXPECT_EQ(NSDataWithContentsOfFile(file), bytes("short"));
    EXPECT_EQ(*NSFileManager::defaultManager()->contentsOfDirectoryAtPath(tmp.path()), std::vector<NSString>{"data.bin"});
    EXPECT_FALSE(NSDataWithContentsOfFile(tmp / "nothing").has_value());
    EXPECT_FALSE(NSDataWithContentsOfFile(NSString()).has_value());
}

namespace {

// An empty name gives the folder itself, with no separator added, which lets the list of folders
// below include the home as "".
NSString operator/(const NSString& folder, const char* name)
{
    return *name ? folder.stringByAppendingPathComponent(name) : folder;
}

// Gives the permission bits alone, or 0 when the path cannot be examined, so a missing file fails
// the comparisons with 0600 and 0700. lstat looks at a symbolic link itself, not at its target.
unsigned modeOf(const NSString& path)
{
    struct stat st {};
    return ::lstat(path.UTF8String(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The process's umask set for a scope.
class ScopedUmask {
public:
    // umask can only be read by setting it, so the one call both installs the new mask and yields
    // the old one for the destructor. The mask belongs to the whole process, threads included.
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

// A pid no process has any more.
pid_t endedProcess()
{
    const pid_t child = fork();
    // _exit skips the handlers inherited from the test program. The wait that follows reaps the
    // child; until then its pid would still belong to a zombie and count as existing.
    if (child == 0) _exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

// Under the usual umask (files 0644, folders 0755), what the client makes
// below its home is the user's alone, and what an earlier version left open
// there is closed when it is opened again; nothing outside the home changes.
TEST(NSFileManager, WhatTheClientKeepsBelowItsHomeIsTheUsersAlone)
{
    ScopedUmask usual(022);
    TempFolder tmp;
    const NSString home = tmp / "home", outside = tmp / "outside";
    // Parents come before their children in this list, since mkdir makes one level at a time.
    // These folders stand for ones already there with mode 0755.
    for (const NSString& folder : {home, home / "Documents", home / "Library", outside}) ::mkdir(folder.UTF8String(), 0755);
    auto fm = NSFileManager::defaultManager();
    for (const NSString& file : {home / "Documents/earlier.plist", outside / "theirs.txt"}) {
        ASSERT_TRUE(NSDataWriteToFile(bytes("x"), file, false));
        ::chmod(file.UTF8String(), 0644);
    }
    // The home is set only after the open files and folders are in place, so tightening them is
    // left to the calls that follow.
    ScopedEnv env("NX_APP_HOME", home.UTF8String());

    // The results are dropped: these three calls are made for their effect, creating the folders
    // or closing those that already exist.
    NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
    NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
    NSTemporaryDirectory();
    EXPECT_TRUE(fm->createDirectoryAtPath(home / "Library/Caches/a/b", true));
    EXPECT_TRUE(fm->createDirectoryAtPath(home / "single", false));
    // Succeeds because the folder exists, and must leave its 0755 alone, as it lies outside the
    // home.
    EXPECT_TRUE(fm->createDirectoryAtPath(outside, true));
    ASSERT_TRUE(NSDataWriteToFile(bytes("new"), home / "Documents/atomic", true));
    ASSERT_TRUE(NSDataWriteToFile(bytes("new"), home / "Documents/inPlace", false));
    ASSERT_TRUE(fm->createFileAtPath(home / "Library/made", bytes("new")));
    NSMakePrivate(home / "Documents/earlier.plist");
    NSMakePrivate(outside / "theirs.txt");

    for (const char* folder : {"", "Documents", "Library", "Library/Caches", "Library/Caches/a", "Library/Caches/a/b", "tmp", "single"})
        EXPECT_EQ(modeOf(home / folder), 0700u) << folder;
    for (const char* file : {"Documents/atomic", "Documents/inPlace", "Library/made", "Documents/earlier.plist"})
        EXPECT_EQ(modeOf(home / file), 0600u) << file;
    EXPECT_EQ(modeOf(outside), 0755u);
    EXPECT_EQ(modeOf(outside / "theirs.txt"), 0644u);

    // A file an earlier version left open is closed when it is written again.
    ::chmod((home / "Documents/inPlace").UTF8String(), 0644);
    // Opening an existing file does not change its mode, whatever mode the open call names, so an
    // in-place write has to set 0600 itself.
    ASSERT_TRUE(NSDataWriteToFile(bytes("again"), home / "Documents/inPlace", false));
    EXPECT_EQ(modeOf(home / "Documents/inPlace"), 0600u);
}

// A writer killed between writing its temporary and renaming it leaves
// "<file>.tmp-<pid>-<n>". The sweep removes those of writers that no longer
// run (an unheld name of this pid was left by an earlier process with the
// same pid) and nothing else.
TEST(NSFileManager, SweepRemovesTemporariesOfWritersNoLongerRunning)
{
    TempFolder tmp;
    const pid_t ended = endedProcess();
    // Builds names of the swept form, for example "settings.plist.tmp-4321-12" for pid 4321 and
    // number 12.
    auto name = [](long pid, int n) { return "settings.plist.tmp-" + std::to_string(pid) + "-" + std::to_string(n); };
    const std::vector<std::string> left = {name(ended, 0), name(ended, 12), name(getpid(), 999999)};
    // One name carries the pid of the parent, which still runs. The others miss the pattern: no
    // numbers, just one number, a pid that is not a number, or text after the last number although
    // that writer has ended.
    const std::vector<std::string> kept = {name(getppid(), 1), "settings.plist", "settings.plist.tmp", "notes.tmp-1",
                                           "settings.plist.tmp-x-1", name(ended, 2) + ".keep"};
    // Written in place, so that preparing the files makes no temporaries of its own.
    for (const auto& files : {left, kept})
        for (const auto& file : files) ASSERT_TRUE(NSDataWriteToFile(bytes("x"), tmp / file.c_str(), false));

    NSRemoveLeftoverTemporaries(tmp.path());
    for (const auto& file : left) EXPECT_FALSE(std::filesystem::exists((tmp / file.c_str()).str())) << file;
    for (const auto& file : kept) EXPECT_TRUE(std::filesystem::exists((tmp / file.c_str()).str())) << file;
}

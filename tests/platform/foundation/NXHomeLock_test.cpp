#include "platform/foundation/NXHomeLock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Every name below the folder with its size, and the lock file's text: what
// a refused start must leave as it was.
std::map<std::string, std::string> contentsOf(const fs::path& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        if (entry.is_regular_file()) text << in.rdbuf();
        found[entry.path().string()] = text.str();
    }
    return found;
}

// What a child process writes to the pipe until it ends, bounded.
std::string readAll(int fd)
{
    std::string text;
    pollfd p{fd, POLLIN, 0};
    char buffer[512];
    while (::poll(&p, 1, 20000) == 1) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// Runs the body in a child process and returns what it wrote to `out`
// (its first argument), and its exit status.
template <class Body>
std::pair<std::string, int> inChild(Body body)
{
    int fds[2];
    if (::pipe(fds) != 0) return {"no pipe", -1};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const std::string said = body();
        (void)!::write(fds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    const std::string said = readAll(fds[0]);
    ::close(fds[0]);
    int status = -1;
    ::waitpid(child, &status, 0);
    return {said, status};
}

}  // namespace

// A second start on the same home is refused in one line naming the folder
// and the running client, whether from this process or another, and leaves
// the folder as it was; a client that dies (killed, not ended) releases the
// folder at once.
TEST(NXHomeLock, OneClientPerHomeFolder)
{
    TempFolder tmp;
    const NSString home = tmp / "home";
    ScopedEnv env("NX_APP_HOME", home.UTF8String());

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        NXHomeLock lock;
        const char taken = lock.take().empty() ? 'y' : 'n';
        (void)!::write(ready[1], &taken, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char taken = 0;
    pollfd p{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 20000), 1);
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y');
    ::close(ready[0]);
    const auto before = contentsOf(home.str());
    NXHomeLock second;
    EXPECT_EQ(second.take(), "already running with the home folder " + home.str() + " (pid " + std::to_string(holder) + ")");
    EXPECT_FALSE(second.held());
    EXPECT_EQ(contentsOf(home.str()), before);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    NXHomeLock after;
    ASSERT_EQ(after.take(), "");
    EXPECT_TRUE(after.held());
    auto [said, status] = inChild([] { return NXHomeLock().take(); });
    EXPECT_EQ(said, "already running with the home folder " + home.str() + " (pid " + std::to_string(::getpid()) + ")");
    struct stat st {};
    ASSERT_EQ(::stat((home.str() + "/.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The environment a desktop login may give: the client's home is found, or
// the start says in one line why not; every file the start makes (the lock,
// the settings, the log) is the user's alone. Each row runs in a child
// process with exactly that environment.
TEST(NXHomeLock, TheHomeFolderUnderEveryEnvironment)
{
    TempFolder tmp;
    const std::string root = tmp.path().str();
    const std::string odd = root + "/home with spaces/Ünïcødé — 家";
    fs::create_directories(odd);
    { std::ofstream(root + "/a file") << "x"; }
    const std::string readOnly = root + "/read-only";
    fs::create_directory(readOnly);
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::string fromPasswords = std::string(user->pw_dir) + "/.local/share/ParentalControlClient";
    using Env = std::vector<std::pair<const char*, std::optional<std::string>>>;
    struct Row {
        const char* what;
        Env env;
        std::string home;    // the home folder the client takes
        std::string refusal; // the start's line, "" when it starts
        bool start = true;   // false: only where it would be (the real user's home is never written)
    };
    const std::optional<std::string> unset;
    const Row rows[] = {
        {"HOME unset", {{"NX_APP_HOME", unset}, {"XDG_DATA_HOME", unset}, {"HOME", unset}}, fromPasswords, "", false},
        {"HOME empty", {{"NX_APP_HOME", unset}, {"XDG_DATA_HOME", unset}, {"HOME", ""}}, fromPasswords, "", false},
        {"HOME unset, XDG_DATA_HOME set",
         {{"NX_APP_HOME", unset}, {"XDG_DATA_HOME", root + "/data"}, {"HOME", unset}},
         root + "/data/ParentalControlClient", ""},
        {"XDG_DATA_HOME unset, a home with spaces and other letters",
         {{"NX_APP_HOME", unset}, {"XDG_DATA_HOME", unset}, {"HOME", odd}},
         odd + "/.local/share/ParentalControlClient", ""},
        {"LANG=C, TZ unset", {{"NX_APP_HOME", root + "/plain"}, {"LANG", "C"}, {"LC_ALL", unset}, {"TZ", unset}}, root + "/plain", ""},
        {"a home below a file",
         {{"NX_APP_HOME", root + "/a file/home"}},
         root + "/a file/home",
         "cannot make the home folder " + root + "/a file/home: Not a directory"},
        {"a read-only home",
         {{"NX_APP_HOME", readOnly}},
         readOnly,
         "cannot write in the home folder " + readOnly + ": Permission denied"},
    };
    for (const Row& row : rows) {
        auto [said, status] = inChild([&] {
            for (const auto& [name, value] : row.env) {
                if (value) ::setenv(name, value->c_str(), 1);
                else ::unsetenv(name);
            }
            ::setenv("NX_LOG_STDERR", "0", 1);
            NSUserDefaults::resetStandardUserDefaults();
            std::string answer = NSHomeDirectory().str() + "\n";
            if (!row.start) return answer;
            if (row.home == readOnly) {
                // Root writes wherever it likes: the row runs as a user the
                // folder does not let in.
                ::chmod(readOnly.c_str(), 0500);
                if (::geteuid() == 0) {
                    ::chmod(root.c_str(), 0711);
                    if (::chown(readOnly.c_str(), 65534, 65534) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                        return answer + "could not leave root";
                }
            }
            NXHomeLock lock;
            const std::string why = lock.take();
            if (!why.empty()) return answer + why;
            NSUserDefaults::standardUserDefaults()->setObject(PlistValue(NSString("1")), "started");
            NSLog("started with %s", row.what);
            return answer;
        });
        SCOPED_TRACE(row.what);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(said, row.home + "\n" + row.refusal);
        if (row.start && row.refusal.empty()) {
            EXPECT_TRUE(fs::exists(row.home + "/.lock"));
            EXPECT_TRUE(fs::exists(row.home + "/Library/Preferences/ParentalControlClient.plist"));
            EXPECT_TRUE(fs::exists(row.home + "/Library/Logs/ParentalControlClient.log"));
        }
    }
    ::chmod(root.c_str(), 0700);
    ::chmod(readOnly.c_str(), 0700);
    EXPECT_TRUE(fs::is_empty(readOnly));
    // What the starts made is the user's alone (the folders the test made
    // itself are 0755 by the umask, files by the test 0644).
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        if (path == root + "/a file" || path == readOnly || path == root + "/home with spaces" || path == odd) continue;
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 0777, S_ISDIR(st.st_mode) ? 0700u : 0600u) << path;
    }
}

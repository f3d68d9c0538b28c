// The client program's home folder as a desktop gives it: a second start on
// the folder of a running client (a double click on a launcher) and the
// environments a login may bring. The programs are started as a person
// starts them, each with exactly the environment of its case.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/TempFolder.h"
#include "tests/window/XSession.h"

namespace windowtest {
namespace {

namespace fs = std::filesystem;

// A program started with changes to this process's environment (nullopt
// unsets a variable), its standard error kept; as another user when one is
// given.
class Program {
public:
    Program(const char* path, const std::map<std::string, std::optional<std::string>>& changes,
            std::optional<uid_t> user = std::nullopt)
    {
        int err[2];
        if (::pipe(err) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(err[0]);
            ::dup2(err[1], 2);
            ::unsetenv("WAYLAND_DISPLAY");
            ::setenv("SDL_RENDER_DRIVER", "software", 1);
            ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
            ::setenv("LSAN_OPTIONS", "suppressions=" NX_CLIENT_LSAN_SUPPRESSIONS, 1);
            for (const auto& [name, value] : changes) {
                if (value) ::setenv(name.c_str(), value->c_str(), 1);
                else ::unsetenv(name.c_str());
            }
            if (user && (::setgid(*user) != 0 || ::setuid(*user) != 0)) ::_exit(126);
            ::execl(path, path, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(err[1]);
        err_ = err[0];
    }
    ~Program()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0) ::close(err_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status once the program ends within the bound; nullopt when
    // it still runs (or was killed).
    std::optional<int> exitWithin(double seconds)
    {
        int status = 0;
        const bool done = waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
        if (!done) return std::nullopt;
        ended_ = true;
        return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    // What it wrote on standard error (after it ended).
    std::string standardError() const
    {
        std::string text;
        char buffer[512];
        pollfd p{err_, POLLIN, 0};
        while (::poll(&p, 1, 1000) == 1) {
            const ssize_t n = ::read(err_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }
    bool showsWindow(const XServer& x, double seconds) const
    {
        return waitUntil([&] {
            auto found = x.xdotool("search --onlyvisible --pid " + std::to_string(pid_));
            return found && !found->empty();
        }, seconds);
    }

private:
    pid_t pid_ = -1;
    int err_ = -1;
    bool ended_ = false;
};

// Every name below the folder with its mode and size: what a refused start
// must leave as it was.
std::map<std::string, std::pair<unsigned, long>> entriesBelow(const fs::path& folder)
{
    std::map<std::string, std::pair<unsigned, long>> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0) found[it->path().string()] = {st.st_mode & 07777, static_cast<long>(st.st_size)};
    }
    return found;
}

}  // namespace

// A client runs with its home folder; a second start of the client, or of
// the demo client, on the same folder says so in one line, exits non-zero
// and leaves the folder as it was; the first client goes on.
TEST(HomeFolder, ASecondStartOnTheFolderOfARunningClientIsRefused)
{
    XServer x;
    TempFolder home, traces;
    ClientProcess first(x, {{"NX_APP_HOME", home.path().str()}}, (traces / "trace").str());
    ASSERT_TRUE(first.waitForWindow(kStartBound)) << "the client shows no window on " << x.display();
    // At rest on the help offer: the client itself writes nothing more.
    ASSERT_TRUE(first.waitForFrameWith("UIAlertView", kStartBound)) << first.lastFrame();
    const auto before = entriesBelow(home.path().str());
    std::string holder;
    std::getline(std::ifstream((home / ".lock").str()), holder);  // the running client's pid
    ASSERT_FALSE(holder.empty());
    for (const auto& [program, name] : {std::pair{NX_CLIENT_PROGRAM, "client"}, {NX_DEMO_CLIENT_PROGRAM, "demo-client"}}) {
        Program second(program, {{"DISPLAY", x.display()}, {"NX_APP_HOME", home.path().str()}});
        EXPECT_EQ(second.exitWithin(kStartBound), std::optional<int>(1)) << name;
        EXPECT_EQ(second.standardError(), std::string(name) + ": already running with the home folder " + home.path().str() + " (pid " + holder +
                                              ")\n");
    }
    EXPECT_EQ(entriesBelow(home.path().str()), before);
    EXPECT_TRUE(first.waitForWindow(1)) << "the first client still runs";
}

// The demo client closed as soon as its window shows, its map double's
// geography still being read: the home folder goes with the window, so a
// start on it right after shows its window however long the first takes to
// end (it is stopped meanwhile), and the first then ends on its own.
TEST(HomeFolder, AStartRightAfterACloseTakesTheFolder)
{
    XServer x;
    TempFolder home, traces;
    ClientProcess first(x, {{"NX_APP_HOME", home.path().str()}}, (traces / "first").str(), NX_DEMO_CLIENT_PROGRAM);
    ASSERT_TRUE(first.waitForWindow(kStartBound)) << "the client shows no window on " << x.display();
    ASSERT_TRUE(first.requestClose());
    ASSERT_TRUE(first.waitForWindowGone(kBound));
    ASSERT_TRUE(first.stop());
    ClientProcess second(x, {{"NX_APP_HOME", home.path().str()}}, (traces / "second").str(), NX_DEMO_CLIENT_PROGRAM);
    const std::string refused = "already running";
    ASSERT_TRUE(waitUntil([&] { return second.waitForWindow(0) || second.errors().find(refused) != std::string::npos; }, kStartBound))
        << "the second client shows no window on " << x.display();
    EXPECT_EQ(second.errors().find(refused), std::string::npos) << second.errors();
    ASSERT_TRUE(first.resume());
    EXPECT_EQ(first.waitForExit(kBound), std::optional<int>(0)) << first.errors();
}

// The environments a login may bring: the client starts (its window shows)
// or says in one line why not, and every file and folder it makes is the
// user's alone.
TEST(HomeFolder, TheClientStartsUnderEveryEnvironmentOrSaysWhyNot)
{
    XServer x;
    TempFolder tmp;
    const std::string root = tmp.path().str();
    const std::string odd = root + "/home with spaces/Ünïcødé — 家";
    fs::create_directories(odd);
    ::chmod((root + "/home with spaces").c_str(), 0700);
    ::chmod(odd.c_str(), 0700);
    { std::ofstream(root + "/a file") << "x"; }
    ::chmod((root + "/a file").c_str(), 0600);
    // Root writes wherever it likes: the read-only home is refused to a user
    // the folder does not let in.
    const std::string readOnly = root + "/read-only";
    fs::create_directory(readOnly);
    ::chmod(readOnly.c_str(), 0500);
    std::optional<uid_t> reader;
    if (::geteuid() == 0) {
        reader = 65534;
        ::chmod(root.c_str(), 0711);
        ASSERT_EQ(::chown(readOnly.c_str(), *reader, *reader), 0);
    }
    using Changes = std::map<std::string, std::optional<std::string>>;
    const std::optional<std::string> unset;
    struct Row {
        const char* what;
        Changes env;
        std::string home;   // where the client keeps its files
        std::string refusal;  // its line on standard error, "" when it starts
        std::optional<uid_t> user = std::nullopt;  // who starts it, when not this process's user
    };
    const Row rows[] = {
        {"HOME unset, XDG_DATA_HOME set",
         {{"NX_APP_HOME", unset}, {"XDG_DATA_HOME", root + "/xdg"}, {"HOME", unset}},
         root + "/xdg/ParentalControlClient",
         ""},
        {"no XDG_DATA_HOME, a home with spaces and other letters",
         {{"NX_APP_HOME", unset}, {"XDG_DATA_HOME", unset}, {"HOME", odd}},
         odd + "/.local/share/ParentalControlClient",
         ""},
        {"HOME empty, XDG_DATA_HOME set",
         {{"NX_APP_HOME", unset}, {"XDG_DATA_HOME", root + "/data"}, {"HOME", ""}},
         root + "/data/ParentalControlClient",
         ""},
        {"LANG=C, TZ unset", {{"NX_APP_HOME", root + "/plain"}, {"LANG", "C"}, {"LC_ALL", unset}, {"TZ", unset}}, root + "/plain", ""},
        {"a home that cannot be made",
         {{"NX_APP_HOME", root + "/a file/home"}},
         root + "/a file/home",
         "client: cannot make the home folder " + root + "/a file/home: Not a directory\n"},
        {"a read-only home",
         {{"NX_APP_HOME", readOnly}},
         readOnly,
         "client: cannot write in the home folder " + readOnly + ": Permission denied\n",
         reader},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Changes env = row.env;
        env["DISPLAY"] = x.display();
        const bool existed = fs::exists(row.home);
        const auto before = entriesBelow(row.home);
        {
            Program client(NX_CLIENT_PROGRAM, env, row.user);
            if (row.refusal.empty()) {
                EXPECT_TRUE(client.showsWindow(x, kStartBound));
                EXPECT_TRUE(fs::exists(row.home + "/.lock"));
            } else {
                EXPECT_EQ(client.exitWithin(kStartBound), std::optional<int>(1));
                EXPECT_EQ(client.standardError(), row.refusal);
                // A refused start makes nothing.
                EXPECT_EQ(fs::exists(row.home), existed);
                EXPECT_EQ(entriesBelow(row.home), before);
                continue;
            }
        }
        // What the client made: its home, the folders on the way to it, and
        // all below (the libraries' own caches in HOME are not the client's).
        std::map<std::string, std::pair<unsigned, long>> made = entriesBelow(row.home);
        for (fs::path up = row.home; up.string().size() > root.size(); up = up.parent_path()) {
            struct stat st {};
            if (::stat(up.c_str(), &st) == 0) made[up.string()] = {st.st_mode & 07777, 0};
        }
        for (const auto& [path, entry] : made) EXPECT_EQ(entry.first, fs::is_directory(path) ? 0700u : 0600u) << path;
    }
}

}  // namespace windowtest

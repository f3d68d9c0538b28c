// Every test program and benchmark runs in an application home of its own,
// made empty at its start and removed at its end, never in the user's: a
// case that saves defaults, logs or files without a fixture of its own would
// otherwise leave them in the user's home, where the next case (or the
// user's client) reads them, and a test's outcome would depend on what ran
// before it on the machine. ctest starts each case anew, so each case has
// its own. Cases that need another home still set NX_APP_HOME themselves;
// where one unsets it again, the home falls back to the data folder, which
// is in here too. Built into every test program, the engine's included, so
// it uses nothing of the platform.

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class OwnHome {
public:
    OwnHome()
    {
        // A program a test starts anew from its own (a death test's child)
        // keeps the home it is given, the one the test may have set.
        if (std::getenv(kMark)) return;
        path_ = (std::filesystem::temp_directory_path() / "nxtest-home-XXXXXX").string();
        if (!::mkdtemp(path_.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        owner_ = ::getpid();
        ::setenv("NX_APP_HOME", path_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", path_.c_str(), 1);
        ::setenv(kMark, path_.c_str(), 1);
    }
    ~OwnHome()
    {
        // Only by the process that made it: a forked child leaving normally
        // must not take it from its parent.
        if (owner_ != ::getpid()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    OwnHome(const OwnHome&) = delete;
    OwnHome& operator=(const OwnHome&) = delete;

private:
    static constexpr const char* kMark = "NX_TEST_OWN_HOME";
    std::string path_;
    pid_t owner_ = 0;
};

const OwnHome ownHome;

}  // namespace

// Every test program runs in an application home of its own, made empty at
// its start and removed at its end, never in the user's: a case that saves
// defaults, logs or files without a fixture of its own would otherwise leave
// them in the user's home, where the next case (or the user's client) reads
// them, and a test's outcome would depend on what ran before it on the
// machine. ctest starts each case anew, so each case has its own. Cases that
// need another home still set NX_APP_HOME themselves; where one unsets it
// again, the home falls back to the data folder, which is in here too. Built
// into every test program, the engine's included, so it uses nothing of the
// platform.

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class OwnHome {
public:
    OwnHome()
    {
        path_ = (std::filesystem::temp_directory_path() / "nxtest-home-XXXXXX").string();
        if (!::mkdtemp(path_.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        ::setenv("NX_APP_HOME", path_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", path_.c_str(), 1);
    }
    ~OwnHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    OwnHome(const OwnHome&) = delete;
    OwnHome& operator=(const OwnHome&) = delete;

private:
    std::string path_;
};

const OwnHome ownHome;

}  // namespace

#include "platform/display/NXAbsentSessionBus.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// libdbus runs the launcher from where it was built to be, and failing that
// by its name along the PATH as execvp searches it (an empty entry is the
// working folder; no PATH at all is the C library's default).
bool launcherInstalled(const std::string& launcher)
{
    if (exists(launcher)) return true;
    const std::string name = launcher.substr(launcher.rfind('/') + 1);
    const char* path = std::getenv("PATH");
    const std::string_view folders = path ? path : "/bin:/usr/bin";
    for (size_t start = 0;;) {
        const size_t colon = std::min(folders.find(':', start), folders.size());
        const std::string_view folder = folders.substr(start, colon - start);
        if (exists(std::string(folder.empty() ? "." : folder) + "/" + name)) return true;
        if (colon == folders.size()) return false;
        start = colon + 1;
    }
}

// Whether libdbus could find a bus: an address is set (even an empty one,
// which it reads as it will), something lies where a user's bus listens, or
// the launcher is there to look further. Anything in place counts: only a
// start that certainly finds nothing is told so.
bool busFindable(const char* launcher)
{
    if (std::getenv(kAddressVariable)) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && exists(std::string(runtime) + "/bus"))
        return true;
    return launcherInstalled(launcher);
}

}  // namespace

NXAbsentSessionBus::NXAbsentSessionBus(const char* launcher)
{
    if (busFindable(launcher)) return;
    told_ = setenv(kAddressVariable, "disabled:", 0) == 0;
}

NXAbsentSessionBus::~NXAbsentSessionBus()
{
    if (told_) unsetenv(kAddressVariable);
}

#include "platform/display/NXAbsentSessionBus.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The environments put in place, kept for the life of the process: a thread
// that found one may still be walking it long after it was replaced.
std::vector<std::unique_ptr<char*[]>>& keptEnvironments()
{
    static auto* kept = new std::vector<std::unique_ptr<char*[]>>;
    return *kept;
}

}  // namespace

NXAbsentSessionBus::NXAbsentSessionBus(const char* launcher)
{
    if (busFindable(launcher)) return;
    // Not setenv: adding a variable may move the environment's array and free
    // the old one, which another thread walking it (a getenv of the
    // program's own threads) then reads. A copy with the address added takes
    // its place in one store instead, and nothing here frees either array.
    static auto* const address = new std::string(std::string(kAddressVariable) + "=disabled:");
    size_t count = 0;
    while (environ && environ[count]) ++count;
    auto copy = std::make_unique<char*[]>(count + 2);
    std::copy(environ, environ + count, copy.get());
    copy[count] = address->data();
    copy[count + 1] = nullptr;
    before_ = environ;
    withAddress_ = copy.get();
    keptEnvironments().push_back(std::move(copy));
    std::atomic_thread_fence(std::memory_order_release);  // filled before it is seen
    environ = withAddress_;
}

NXAbsentSessionBus::~NXAbsentSessionBus()
{
    if (!withAddress_) return;
    // Changed meanwhile (setenv copies the environment into an array of its
    // own): only the address goes from that one.
    if (environ == withAddress_) environ = before_;
    else unsetenv(kAddressVariable);
}

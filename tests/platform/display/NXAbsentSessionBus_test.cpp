#include "platform/display/NXAbsentSessionBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/testing/TempFolder.h"

namespace {

constexpr const char* kAddress = "DBUS_SESSION_BUS_ADDRESS";

std::optional<std::string> address()
{
    const char* value = std::getenv(kAddress);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void touch(const std::string& path) { std::ofstream(path) << ""; }

std::vector<std::string> entries(char** environment)
{
    std::vector<std::string> out;
    for (char** e = environment; e && *e; ++e) out.emplace_back(*e);
    return out;
}

// Each way libdbus could find a bus on its own keeps the start's lookup as it
// is; only where none can, the start is told there is no bus, and only while
// the object lives.
TEST(NXAbsentSessionBus, TellsTheStartThereIsNoBusOnlyWhereNoneCouldBeFound)
{
    struct Case {
        const char* name;
        const char* address;
        bool busInRuntimeFolder, launcherInItsPlace, launcherOnThePath;
        bool told;
    };
    const Case cases[] = {
        {"nothing to find a bus by", nullptr, false, false, false, true},
        {"an address set", "unix:path=/nowhere", false, false, false, false},
        {"an empty address set", "", false, false, false, false},
        {"a bus in the runtime folder", nullptr, true, false, false, false},
        {"the launcher in its place", nullptr, false, true, false, false},
        {"the launcher on the PATH", nullptr, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder runtime, installed, onPath;
        if (c.busInRuntimeFolder) touch(runtime.directory() + "bus");
        const std::string launcher = installed.directory() + "dbus-launch";
        if (c.launcherInItsPlace) touch(launcher);
        if (c.launcherOnThePath) touch(onPath.directory() + "dbus-launch");
        const ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.path().str().c_str());
        const ScopedEnv path("PATH", (installed.path().str() + ":" + onPath.path().str()).c_str());
        const ScopedEnv given(kAddress, c.address);
        {
            const NXAbsentSessionBus bus(launcher.c_str());
            EXPECT_EQ(address(), c.told ? std::optional<std::string>("disabled:")
                                        : (c.address ? std::optional<std::string>(c.address) : std::nullopt));
        }
        EXPECT_EQ(address(), c.address ? std::optional<std::string>(c.address) : std::nullopt);
    }
}

// A program's own threads may run while its window opens (the demo client
// reads its map's geography meanwhile, and the library it reads with looks
// variables up as it goes): one of them may be walking the environment at
// any moment, through the array it found there. That array stays where it
// was with what it held, while the start is told and after; a freed one
// ends the program.
TEST(NXAbsentSessionBus, LeavesTheEnvironmentAThreadIsWalkingAsItWas)
{
    const TempFolder runtime, installed;
    const ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.path().str().c_str());
    const ScopedEnv path("PATH", installed.path().str().c_str());
    const ScopedEnv given(kAddress, nullptr);
    // Set as the demo client sets its service's address before its window
    // opens: the environment is then an array the C library made.
    const ScopedEnv own("NX_SET_BEFORE_THE_WINDOW", "1");
    char** const walked = environ;
    const std::vector<std::string> held = entries(walked);
    {
        const NXAbsentSessionBus bus((installed.directory() + "dbus-launch").c_str());
        ASSERT_EQ(address(), "disabled:");
        EXPECT_EQ(entries(walked), held);
    }
    EXPECT_EQ(entries(walked), held);
    EXPECT_EQ(address(), std::nullopt);
}

// A thread that found the environment the start was told with keeps
// walking it after the object has ended and the one from before is back:
// that array too stays where it was with what it held.
TEST(NXAbsentSessionBus, LeavesTheEnvironmentItPutInPlaceToAThreadStillWalkingIt)
{
    const TempFolder runtime, installed;
    const ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.path().str().c_str());
    const ScopedEnv path("PATH", installed.path().str().c_str());
    const ScopedEnv given(kAddress, nullptr);
    std::promise<void> told, found;
    std::atomic<bool> takenBack = false;
    std::vector<std::string> held, after;
    std::thread walker([&] {
        if (told.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready) return;
        char** const walked = environ;
        held = entries(walked);
        found.set_value();
        // Walking on across the take-back, and once more after it.
        while (!takenBack) after = entries(walked);
        after = entries(walked);
    });
    {
        const NXAbsentSessionBus bus((installed.directory() + "dbus-launch").c_str());
        EXPECT_EQ(address(), "disabled:");
        told.set_value();
        EXPECT_EQ(found.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
    takenBack = true;
    walker.join();
    EXPECT_EQ(address(), std::nullopt);
    EXPECT_NE(std::find(held.begin(), held.end(), std::string(kAddress) + "=disabled:"), held.end());
    EXPECT_EQ(after, held);
}

}  // namespace

#pragma once
// How often this process's threads have slept, as the kernel counts it: each
// wait that blocked (on a condition, a lock, a descriptor or a time) is one
// voluntary context switch, so a thread that wakes only for its work sleeps
// once per piece of work. Threads are found by the names they were started
// with. Header only, so that any test may use it.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace nxsleeps {

// The first line of a file, or of its line starting "field:" (what follows).
inline std::string lineOf(const std::filesystem::path& file, const std::string& field = "")
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (field.empty() || line.rfind(field + ":", 0) == 0) return field.empty() ? line : line.substr(field.size() + 1);
    return "";
}

// Calls `each(name, task folder)` for every thread of the process.
template <typename Each>
void forEachThread(Each each)
{
    std::error_code gone;  // a thread may end while it is looked at
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", gone))
        each(lineOf(task.path() / "comm"), task.path());
}

}  // namespace nxsleeps

// The sleeps of the process's threads so far, summed by thread name.
inline std::map<std::string, unsigned long> NXThreadSleepsByName()
{
    std::map<std::string, unsigned long> sleeps;
    nxsleeps::forEachThread([&](const std::string& name, const std::filesystem::path& task) {
        const std::string count = nxsleeps::lineOf(task / "status", "voluntary_ctxt_switches");
        if (!count.empty()) sleeps[name] += std::stoul(count);
    });
    return sleeps;
}

// Waits (bounded, real time) until every thread of the name is asleep, so
// that a count read next includes the sleep it was going into. Whether they
// all were.
inline bool NXWaitUntilThreadsSleep(const std::string& name, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool asleep = true;
        nxsleeps::forEachThread([&](const std::string& thread, const std::filesystem::path& task) {
            if (thread != name) return;
            // The state follows the name in parentheses, which may hold spaces.
            const std::string stat = nxsleeps::lineOf(task / "stat");
            const size_t end = stat.rfind(')');
            asleep = asleep && end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S';
        });
        if (asleep) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

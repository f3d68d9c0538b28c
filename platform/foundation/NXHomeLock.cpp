#include "platform/foundation/NXHomeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/foundation/NSFileManager.h"

namespace {

constexpr const char* kLockName = ".lock";

std::string withReason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// The pid the holder wrote, "" when it cannot be read.
std::string holderOf(int fd)
{
    char text[24] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return {};
    text[n] = 0;
    return std::strspn(text, "0123456789") > 0 ? std::string(text, std::strspn(text, "0123456789")) : std::string();
}

}  // namespace

NXHomeLock::~NXHomeLock() { release(); }

void NXHomeLock::release()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string NXHomeLock::take()
{
    if (fd_ >= 0) return {};
    home_ = NSHomeDirectory();
    if (home_.isNil())
        return "no home folder: HOME is unset or empty and the password database has no home for this user";
    std::shared_ptr<NSError> error;
    if (!NSFileManager::defaultManager()->createDirectoryAtPath(home_, true, &error))
        return withReason("cannot make the home folder " + home_.str(), static_cast<int>(error->code()));
    if (::access(home_.UTF8String(), W_OK | X_OK) != 0) return withReason("cannot write in the home folder " + home_.str(), errno);
    const std::string path = home_.stringByAppendingPathComponent(kLockName).str();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return withReason("cannot write in the home folder " + home_.str(), errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        const std::string holder = holderOf(fd);
        ::close(fd);
        if (reason != EWOULDBLOCK) return withReason("cannot lock the home folder " + home_.str(), reason);
        return "already running with the home folder " + home_.str() + (holder.empty() ? "" : " (pid " + holder + ")");
    }
    // Only for the line a second start prints: a disk too full to take the
    // pid does not keep the client from starting.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) ::ftruncate(fd, 0);
    fd_ = fd;
    return {};
}

namespace {

// Never destroyed: the process's end, or NXLetHomeGo, releases it.
NXHomeLock& lockForLife()
{
    static auto* lock = new NXHomeLock;
    return *lock;
}

}  // namespace

bool NXTakeHomeForLife(const char* program)
{
    const std::string why = lockForLife().take();
    if (why.empty()) return true;
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    return false;
}

void NXLetHomeGo() { lockForLife().release(); }

#include "platform/foundation/NSLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/foundation/NSFileManager.h"

namespace nxlog {

namespace {

std::mutex& sinkMutex()
{
    static auto* m = new std::mutex;  // never destroyed: threads still running at exit log
    return *m;
}

Sink& currentSink()
{
    static auto* sink = new Sink;
    return *sink;
}

bool toStandardError()
{
    const char* v = std::getenv("NX_LOG_STDERR");
    return v && *v && std::strcmp(v, "0") != 0;
}

// The open log file, reopened when the home folder changes (tests and the
// tour move it per run). It holds where the family's children were and whom
// they called: it and its folder are kept to this user alone, whatever modes
// an earlier version left them with.
//
// Another process may write the same log (a second client on the folder, the
// lock set aside): each line is written under a lock on the file, the size
// is the file's own at that moment, and a log the other turned over is
// followed to the new file, so the bound holds for both. The name is looked
// up in the folder kept open, not along the whole path, at every line: a
// line is written while a screen changes, and the walk cost as much as the
// write.
class LogFile {
public:
    // Appends the text (a line and its newline) whole or not at all, the log
    // turned over first when the line would take it past its limit; false
    // when the line did not reach the file.
    bool append(const std::string& path, const std::string& text)
    {
        // A few rounds: each follows a turn-over another writer made.
        for (int round = 0; round < 4; ++round) {
            if ((fd_ < 0 || path != path_) && !open(path)) return false;
            if (!lock()) return false;
            // The name still ours, its size is our file's: one look does for both.
            struct stat named{};
            if (::fstatat(folder_, name_.c_str(), &named, 0) != 0 || named.st_ino != ino_ || named.st_dev != dev_) {
                unlockAnd(false);
                close();
                continue;
            }
            const auto size = static_cast<size_t>(named.st_size);
            if (size > 0 && size + text.size() > kLogFileLimit) {
                const bool turned = ::renameat(folder_, name_.c_str(), folder_, (name_ + kPreviousLogSuffix).c_str()) == 0;
                unlockAnd(false);
                close();
                if (!turned) return false;
                continue;
            }
            // One write; one cut short (a full disk) is taken back, so the
            // next line never continues half of this one.
            const ssize_t written = ::write(fd_, text.data(), text.size());
            if (written == static_cast<ssize_t>(text.size())) return unlockAnd(true);
            if (written > 0 && ::ftruncate(fd_, named.st_size) != 0) close();
            return unlockAnd(false);
        }
        return false;
    }

private:
    bool open(const std::string& path)
    {
        close();
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        ::chmod(folder.c_str(), 0700);
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const int held = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat mine{};
        if (held < 0 || ::fchmod(fd, 0600) != 0 || ::fstat(fd, &mine) != 0) {
            if (held >= 0) ::close(held);
            ::close(fd);
            return false;
        }
        fd_ = fd;
        folder_ = held;
        ino_ = mine.st_ino;
        dev_ = mine.st_dev;
        name_ = std::filesystem::path(path).filename();
        path_ = path;
        return true;
    }

    bool lock() const
    {
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) return false;
        return true;
    }

    bool unlockAnd(bool result) const
    {
        if (fd_ >= 0) ::flock(fd_, LOCK_UN);
        return result;
    }

    void close()
    {
        if (fd_ >= 0) ::close(fd_);
        if (folder_ >= 0) ::close(folder_);
        fd_ = folder_ = -1;
        path_.clear();
    }

    int fd_ = -1;
    int folder_ = -1;  // the log's folder, where its name is looked up
    ino_t ino_ = 0;    // the open file's
    dev_t dev_ = 0;
    std::string name_;
    std::string path_;
};

// The line as the file keeps it: whole when it fits in one file, else cut at
// a character's start and marked, so that one huge line (a whole reply, say)
// cannot take the file past its limit.
std::string fittedToTheFile(const std::string& line)
{
    if (line.size() + 1 <= kLogFileLimit) return line;
    const std::string mark = " [cut: " + std::to_string(line.size()) + " bytes]";
    size_t keep = kLogFileLimit - 1 - mark.size();
    while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
    return line.substr(0, keep) + mark;
}

LogFile& logFile()
{
    // Never destroyed: objects destroyed at exit may still log.
    static LogFile* file = new LogFile;
    return *file;
}

}  // namespace

NSString logFilePath()
{
    return NSHomeDirectory().stringByAppendingPathComponent("Library/Logs/ParentalControlClient.log");
}

Sink setSink(Sink sink)
{
    std::lock_guard lock(sinkMutex());
    std::swap(currentSink(), sink);
    return sink;
}

void write(const std::string& line)
{
    // One lock for both roads so that lines from several threads never interleave.
    std::lock_guard lock(sinkMutex());
    if (currentSink()) {
        currentSink()(line);
        return;
    }
    // A line the log cannot take (it cannot be opened, the disk is full)
    // goes to standard error rather than being lost.
    if (!toStandardError() && logFile().append(logFilePath().str(), fittedToTheFile(line) + "\n")) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

std::string functionName(std::string_view prettyFunction)
{
    // Clang spells an anonymous namespace "(anonymous namespace)", GCC
    // "{anonymous}": the one spelling for both, and no '(' before the parameters.
    std::string spelled(prettyFunction);
    constexpr std::string_view kClangAnonymous = "(anonymous namespace)";
    for (size_t at; (at = spelled.find(kClangAnonymous)) != std::string::npos;)
        spelled.replace(at, kClangAnonymous.size(), "{anonymous}");
    std::string_view pretty = spelled;
    // Cut the parameter list: the first '(' outside template brackets.
    int depth = 0;
    size_t end = pretty.size();
    for (size_t i = 0; i < pretty.size(); ++i) {
        char c = pretty[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == '(' && depth == 0) {
            end = i;
            break;
        }
    }
    // Cut the return type: the last blank outside template brackets.
    depth = 0;
    size_t begin = 0;
    for (size_t i = end; i-- > 0;) {
        char c = pretty[i];
        if (c == '>') ++depth;
        else if (c == '<') --depth;
        else if (c == ' ' && depth == 0) {
            begin = i + 1;
            break;
        }
    }
    return std::string(pretty.substr(begin, end - begin));
}

}  // namespace nxlog

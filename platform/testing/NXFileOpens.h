#pragma once
// The files opened in a folder, as the kernel tells them (inotify), so that a
// test counts how often the code read a file without asking the code. Header
// only, so that any test may use it.
//
// The kernel merges an event into the one queued just before it when the two
// are alike, so opens alone would show a file read again and again as read
// once. Closes are watched too: each open and close of a file alternate in
// the queue, and every open is counted.

#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <string>

class NXFileOpens {
public:
    explicit NXFileOpens(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~NXFileOpens()
    {
        if (fd_ >= 0) close(fd_);
    }
    NXFileOpens(const NXFileOpens&) = delete;
    NXFileOpens& operator=(const NXFileOpens&) = delete;
    bool watching() const { return fd_ >= 0; }

    // The opens of each file since the last call. The kernel queues the event
    // as the file is opened, so whatever the calls before opened is there.
    std::map<std::string, int> take()
    {
        std::map<std::string, int> opens;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; fd_ >= 0 && (n = read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len && (event->mask & IN_OPEN)) ++opens[event->name];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return opens;
    }

private:
    int fd_;
};

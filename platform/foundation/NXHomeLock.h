#pragma once
// One running client per home folder. On a phone only one instance of an
// application runs and its folder is its own; on a desktop a second start (a
// double click on a launcher) would run two clients over the same settings,
// caches and log. A program therefore holds a lock on its home folder for as
// long as it runs: "<home>/.lock", locked with flock(2), so the system
// releases it when the process ends however it ends (a crash leaves no stale
// lock). The file holds the pid of the client that holds it.

#include <string>

#include "platform/foundation/NSString.h"

class NXHomeLock {
public:
    NXHomeLock() = default;
    ~NXHomeLock();
    NXHomeLock(const NXHomeLock&) = delete;
    NXHomeLock& operator=(const NXHomeLock&) = delete;

    // Makes the home folder (NSHomeDirectory) when missing, checks that it
    // can be written and takes its lock. "" when held; otherwise one line
    // saying why not (no home, a home that cannot be made or written, or
    // another client running with it), and a home held by another client is
    // left untouched.
    std::string take();
    bool held() const { return fd_ >= 0; }
    // Lets the folder go to the next client (nothing when not held).
    void release();
    const NSString& home() const { return home_; }

private:
    int fd_ = -1;
    NSString home_;
};

// For a program's main: takes the home's lock for the rest of the process
// (or until NXLetHomeGo), or writes the reason on standard error as one line
// "<program>: <why>" and answers false (the program then exits non-zero).
bool NXTakeHomeForLife(const char* program);
// The lock NXTakeHomeForLife took, let go once the program has written its
// last below the home and is only ending (its window closed): a start right
// after takes the folder while this process still ends.
void NXLetHomeGo();

/*
 * Turns an ending signal into a terminate call on the main thread. The handler writes the signal's
 * number into a pipe, which the listener thread reads; bytes written before handOn wait in the
 * pipe until that thread starts.
 */
#include "platform/display/NXEndingSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/NSThread.h"
#include "platform/uikit/UIApplicationMain.h"

NXEndingSignals::NXEndingSignals()
{
    if (pipe2(fds_, O_CLOEXEC) != 0) return;
    writeEnd_ = fds_[1];
    struct sigaction action{};
    action.sa_handler = heard;
    // SA_RESETHAND puts a signal's default action back as its handler starts, so the same signal
    // sent again ends the process.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &action, &before_[i]);
}

NXEndingSignals::~NXEndingSignals()
{
    if (fds_[0] < 0) return;
    for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &before_[i], nullptr);
    // Cleared once the old handlers are back and before the close, so that heard finds no
    // descriptor about to go.
    writeEnd_ = -1;
    close(fds_[1]);  // the listener reads the end of the pipe and stops
    if (listener_.joinable()) listener_.join();
    close(fds_[0]);
}

void NXEndingSignals::handOn()
{
    if (fds_[0] < 0) return;
    listener_ = std::thread([this] { listen(); });
    pthread_setname_np(listener_.native_handle(), "NXEndingSignals");
}

void NXEndingSignals::heard(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    if (writeEnd_ >= 0) [[maybe_unused]] auto written = write(writeEnd_, &byte, 1);
    errno = saved;
}

void NXEndingSignals::listen() const
{
    char byte = 0;
    for (;;) {
        const ssize_t n = read(fds_[0], &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) return;
        if (n == 1) NSThread::performBlockOnMainThread([] { NXApplicationWillTerminate(); }, false);
    }
}

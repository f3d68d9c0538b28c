#include "platform/display/NXPagesAhead.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

NXPagesAhead::NXPagesAhead(std::vector<Buffer> buffers)
{
    toucher_ = std::thread([buffers = std::move(buffers)] {
        pthread_setname_np(pthread_self(), "NXPages");
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        for (const Buffer& b : buffers) {
            // The pages asked for at once where the system can (Linux 5.14):
            // taken in one call, a buffer of shared memory the window's size
            // costs a third of its faults one by one. It writes nothing;
            // what it does not take the loop does.
            const auto first = reinterpret_cast<uintptr_t>(b.data) & ~(uintptr_t{page} - 1);
            const auto end = reinterpret_cast<uintptr_t>(b.data) + b.bytes;
            madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
            // A byte of each page written back as it is: the buffer keeps
            // what it holds.
            auto* bytes = static_cast<volatile uint8_t*>(b.data);
            for (size_t at = 0; at < b.bytes; at += page) bytes[at] = bytes[at];
        }
    });
}

void NXPagesAhead::wait()
{
    if (toucher_.joinable()) toucher_.join();
}

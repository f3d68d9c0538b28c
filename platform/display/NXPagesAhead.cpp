#include "platform/display/NXPagesAhead.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdint>

NXPagesAhead::NXPagesAhead(std::vector<Buffer> buffers)
{
    toucher_ = std::thread([buffers = std::move(buffers)] {
        pthread_setname_np(pthread_self(), "NXPages");
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        for (const Buffer& b : buffers) {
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

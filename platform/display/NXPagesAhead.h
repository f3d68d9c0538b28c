#pragma once
// The first touches of the window's two big buffers (the frame the views are
// drawn into and the surface it is copied to, each the window's size) taken
// on a thread of their own while the launch builds the first screen. A
// buffer that size comes from the system as pages not yet there: the first
// write to each page faults, several hundred a buffer, which the first frame
// would otherwise wait for on the main thread (on a virtual machine tens of
// microseconds each).

#include <cstddef>
#include <thread>
#include <vector>

class NXPagesAhead {
public:
    struct Buffer {
        void* data;
        size_t bytes;
    };
    NXPagesAhead() = default;
    explicit NXPagesAhead(std::vector<Buffer> buffers);
    ~NXPagesAhead() { wait(); }
    NXPagesAhead(const NXPagesAhead&) = delete;
    NXPagesAhead& operator=(const NXPagesAhead&) = delete;

    // Returns once every page is there; before the buffers are written.
    void wait();

private:
    std::thread toucher_;
};

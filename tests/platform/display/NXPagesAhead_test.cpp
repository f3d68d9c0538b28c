#include "platform/display/NXPagesAhead.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A window's frame at scale 2: 640 x 960 pixels of four bytes.
constexpr size_t kFrameBytes = 640 * 960 * 4;
constexpr size_t kPage = 4096;

long pageFaultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Fresh pages from the system, as a window's buffer gets them.
class FreshBuffer {
public:
    FreshBuffer() : data_(static_cast<uint8_t*>(mmap(nullptr, kFrameBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
    ~FreshBuffer() { munmap(data_, kFrameBytes); }
    FreshBuffer(const FreshBuffer&) = delete;
    FreshBuffer& operator=(const FreshBuffer&) = delete;
    uint8_t* data() const { return data_; }

private:
    uint8_t* data_;
};

}  // namespace

// The first frame written into buffers whose pages were taken ahead waits
// for (almost) no fault of its own: a handful remain for what the build's
// checks keep beside the memory.
TEST(NXPagesAhead, TheFirstWriteIntoTheBuffersFindsTheirPagesThere)
{
    FreshBuffer frame, surface;
    ASSERT_NE(frame.data(), MAP_FAILED);
    ASSERT_NE(surface.data(), MAP_FAILED);
    NXPagesAhead ahead({{frame.data(), kFrameBytes}, {surface.data(), kFrameBytes}});
    ahead.wait();
    const long before = pageFaultsOfThisThread();
    std::memset(frame.data(), 0x7F, kFrameBytes);
    std::memset(surface.data(), 0x7F, kFrameBytes);
    EXPECT_LT(pageFaultsOfThisThread() - before, static_cast<long>(2 * kFrameBytes / kPage / 4));
}

// Taking a page writes nothing into it: a buffer that already holds a picture
// (or a part of a page shared with other data) keeps it, to the byte.
TEST(NXPagesAhead, LeavesWhatTheBuffersHold)
{
    std::vector<uint8_t> held(kFrameBytes + 3);
    for (size_t i = 0; i < held.size(); ++i) held[i] = static_cast<uint8_t>(i * 131 % 251 + 1);
    const std::vector<uint8_t> expected = held;
    {
        // One buffer starting off a page's beginning.
        NXPagesAhead ahead({{held.data() + 3, kFrameBytes}});
    }
    EXPECT_TRUE(held == expected) << "a byte the buffers held changed";
}

// The floor of a frame of the client's window (320 x 480 points at 2 pixels
// a point, 4 bytes a pixel): a memcpy of its pixels. The benchmarks of frames
// register it beside their own.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace bench {

inline void BM_MemcpyOfTheWindow(benchmark::State& state)
{
    const size_t bytes = size_t{640} * 960 * 4;
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace bench

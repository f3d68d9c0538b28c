// The map double's share of the demo client's memory: the heap its geography
// holds once read and the resident memory reading it adds, and how long the
// reading takes (on the demo client's own thread, off its start). Run it on
// a build without sanitizers: they replace the allocator.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <string>

#include "tools/map-double/Geography.h"

namespace {

// Resident kilobytes of this process (VmRSS).
long residentKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void BM_MapDoubleGeography(benchmark::State& state)
{
    const size_t heapBefore = mallinfo2().uordblks;
    const long residentBefore = residentKb();
    const mapdouble::Geography* geography = nullptr;
    for (auto _ : state) geography = mapdouble::Geography::get();
    if (!geography) {
        state.SkipWithError("the geography packages are missing (scripts/setup)");
        return;
    }
    state.counters["heap_MB"] = static_cast<double>(mallinfo2().uordblks - heapBefore) / (1024.0 * 1024.0);
    state.counters["resident_MB"] = static_cast<double>(residentKb() - residentBefore) / 1024.0;
}
// Read once per process: later calls return what was read.
BENCHMARK(BM_MapDoubleGeography)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

// A driven run repeats itself byte for byte: each driver fixes the random
// sequence (the sign-up screen's code comes from it), as it fixes the time,
// and hands the system's source back when it goes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/foundation/NXRandom.h"
#include "platform/testing/NXUITestDriver.h"

namespace {

std::vector<uint32_t> drawnInADrivenRun()
{
    NXUITestDriver driver;
    std::vector<uint32_t> drawn;
    for (int i = 0; i < 4; ++i) drawn.push_back(NXArc4Random());
    return drawn;
}

TEST(NXUITestDriver, EveryDrivenRunDrawsTheSameRandomNumbers)
{
    const std::vector<uint32_t> first = drawnInADrivenRun();
    NXArc4Random();  // numbers drawn between runs do not shift the next run's
    EXPECT_EQ(drawnInADrivenRun(), first);
}

}  // namespace

#pragma once
// A frame kept from the views' marks held against a full drawing of its
// window: a view that changed what it shows without marking it, or pixels
// moved or laid where they do not belong, leave pixels that differ.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/uikit/NXFrame.h"

// Where the kept frame differs from a full drawing of the window at the same
// size (points) and scale: "" when nowhere, else its first differing pixel.
inline std::string NXFrameDifferenceFromFullDrawing(const NXFrame& kept, UIWindow* window, CGSize points, CGFloat scale)
{
    NXFrame full(points, scale);
    full.draw(window);
    for (int y = 0; y < kept.height(); ++y) {
        const uint32_t* a = kept.pixels() + static_cast<size_t>(y) * kept.stride() / 4;
        const uint32_t* b = full.pixels() + static_cast<size_t>(y) * full.stride() / 4;
        for (int x = 0; x < kept.width(); ++x)
            if (a[x] != b[x]) return "first differing pixel at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    return "";
}

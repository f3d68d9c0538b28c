#include "platform/display/NXWindowScale.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/display/NXPhoneScreen.h"
#include "platform/display/NXXConnection.h"

namespace {

// The phone's points at twice its size: a point of the phone is two pixels
// of its screen, and a desktop at 100% shows its own points as one pixel.
constexpr double kPixelsPerPointAt100 = 2;
// The DPI of a desktop at 100%.
constexpr double kDotsAt100 = 96;

// A whole number from 1 in the variable, nullopt when it holds none.
std::optional<int> wholeIn(const char* name)
{
    const char* text = std::getenv(name);
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end || value < 1 || value > 16) return std::nullopt;
    return static_cast<int>(value);
}

// What the desktop multiplies its own points by (1 at 100%).
double desktopFactor(const NXXConnection& x, int display)
{
    if (const auto gdk = wholeIn("GDK_SCALE")) return *gdk;
    if (const auto dots = x.resourceDots()) return *dots / kDotsAt100;
    float dots = 0;
    if (SDL_GetDisplayDPI(display, &dots, nullptr, nullptr) == 0 && dots > 0) return dots / kDotsAt100;
    return 1;
}

// The largest whole scale from `wanted` down to 1 at which the phone screen
// fits `width` x `height` pixels (1 when none does).
int scaleThatFits(double wanted, int width, int height)
{
    // A hair below a whole number is that number (a DPI of 191.9).
    int scale = std::max(1, static_cast<int>(std::floor(wanted + 0.01)));
    while (scale > 1 && (kNXPhoneScreen.width * scale > width || kNXPhoneScreen.height * scale > height)) --scale;
    return scale;
}

}  // namespace

int NXWindowScale(SDL_Window* window, const NXXConnection& x)
{
    if (const auto forced = wholeIn("NX_WINDOW_SCALE")) return *forced;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 && SDL_GetDisplayBounds(display, &usable) != 0) return 1;
    return scaleThatFits(kPixelsPerPointAt100 * desktopFactor(x, display), usable.w, usable.h);
}

#include "platform/display/NXFramePresent.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXFrame.h"

namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

Surface surface(int width, int height) { return Surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)); }

uint32_t pixelAt(const SDL_Surface* s, int x, int y)
{
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch)[x];
}

// Pixels of two surfaces of one size that differ.
long differing(const SDL_Surface* a, const SDL_Surface* b)
{
    long n = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) n += pixelAt(a, x, y) != pixelAt(b, x, y);
    return n;
}

// A window resized to show its frame at a fractional scale: a frame that
// redrew a small part shows, once the rectangle it names is presented, as a
// present of the whole frame shows, up to the last row and column of the
// window's pixels the part reaches. The part is a few pixels at places that
// end on every fraction of a window's pixel.
TEST(NXFramePresent, APartRedrawnIntoAScaledWindowIsPresentedToItsLastPixels)
{
    NXUITestDriver driver;
    UIWindow* window = driver.window();
    window->setBackgroundColor(UIColor::whiteColor());
    auto spot = UIView::initWithFrame(CGRectMake(0, 0, 1, 1));
    window->addSubview(spot);
    NXFrame frame{window->bounds().size, 1};
    const int fw = frame.width(), fh = frame.height();
    // Window sizes in the frame's aspect: 1.5, 1.25, 1.75 and 0.75 of it.
    const SDL_Rect boxes[] = {{0, 0, fw * 3 / 2, fh * 3 / 2}, {0, 0, fw * 5 / 4, fh * 5 / 4}, {7, 0, fw * 7 / 4, fh * 7 / 4},
                              {0, 5, fw * 3 / 4, fh * 3 / 4}};
    const CGRect parts[] = {CGRectMake(1, 1, 1, 1), CGRectMake(2, 3, 1, 2), CGRectMake(3, 2, 2, 1), CGRectMake(5, 6, 3, 3),
                            CGRectMake(150, 201, 1, 1), CGRectMake(317, 477, 3, 3)};
    int colour = 0;
    for (const SDL_Rect& box : boxes) {
        for (const CGRect& part : parts) {
            SCOPED_TRACE(std::to_string(box.w) + "x" + std::to_string(box.h) + " part at " + std::to_string(static_cast<int>(part.origin.x)) + "," +
                         std::to_string(static_cast<int>(part.origin.y)));
            const Surface pixels = surface(box.x + box.w, box.y + box.h), shown = surface(pixels->w, pixels->h),
                          whole = surface(pixels->w, pixels->h);
            ASSERT_TRUE(pixels && shown && whole);
            SDL_SetSurfaceBlendMode(pixels.get(), SDL_BLENDMODE_NONE);
            spot->setFrame(part);
            frame.draw(window);
            NXCopyFramePart(frame, {0, 0, fw, fh}, pixels.get(), &box);
            SDL_BlitSurface(pixels.get(), nullptr, shown.get(), nullptr);
            // A colour of its own each time, so that every part changes.
            ++colour;
            spot->setBackgroundColor(UIColor::colorWithRed((colour % 5) / 4.0, (colour % 3) / 2.0, (colour % 7) / 6.0, 1));
            const std::optional<SDL_Rect> changed = NXDrawFrameInto(frame, window, pixels.get(), &box);
            ASSERT_TRUE(changed);
            SDL_Rect presented = *changed;
            SDL_BlitSurface(pixels.get(), &presented, shown.get(), &presented);
            NXCopyFramePart(frame, {0, 0, fw, fh}, whole.get(), &box);
            EXPECT_EQ(differing(shown.get(), whole.get()), 0);
        }
    }
}

}  // namespace

#pragma once
// Images drawn at another size than their own pixels', kept resampled for
// each size they are drawn at, as a phone keeps a scaled image's layer: a
// row of icons drawn again (a frame's part of them) paints kept pixels, not
// a resampling of the whole image through a scaled pattern. Every drawing at
// that size paints the same picture, so a part drawn again matches the rest.
// Kept within a budget, the least lately drawn going first, and let go of at
// a memory warning with the named images (NXForgetNamedImages).

#include <functional>
#include <memory>

#include "platform/uikit/detail/NXPicture.h"

class UIImage;

// The picture of `image` drawn to the placement's size, `draw` drawing it
// (in points from the origin) when none is kept; null when the picture would
// be too large to keep, for which the image is drawn as it is each time.
std::shared_ptr<const NXPicture> NXScaledImage(const UIImage& image, const NXPixelPlacement& at,
                                               const std::function<void(CGContextRef)>& draw);
// Lets go of every picture kept.
void NXForgetScaledImages();

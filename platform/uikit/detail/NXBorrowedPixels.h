#pragma once
// Images over a buffer their owner writes between drawings
// (CGImageCreateWithBGRXBuffer: the map's bitmap): drawn from the buffer as
// it is at each drawing, cairo told first that it may have changed, and
// never kept resampled. Every other image's pixels stay as they were made.

#include <cairo.h>

// Tells the surface's pixels to be a borrowed buffer's.
void NXSetPixelsBorrowed(cairo_surface_t* surface);
bool NXPixelsBorrowed(cairo_surface_t* surface);

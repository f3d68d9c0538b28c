#pragma once
// An image surface for a picture that lasts and is written whole soon after
// it is made (the window's frame, at the start). One of a huge page or more
// is mapped on its own, starting on a huge page and advised to take them
// where the system gives them: its first writing then takes a fault or two
// instead of one for each 4 KB page, which is most of what a start spends on
// such a buffer. A smaller one is cairo's own. Either way the pixels start
// transparent and go with the surface. Not for pictures made again and
// again: a mapping of their own would be cleared and faulted anew each time,
// where the allocator hands back memory it already has.

#include <cairo.h>

cairo_surface_t* NXImageSurfaceCreate(cairo_format_t format, int width, int height);

// An image surface for a picture of half a megabyte or more (a decoded
// screen-sized image, an image context and the image taken from it), mapped
// on its own with its pages taken in one call: its first writing then traps
// on none of its 4 KB pages, where a fresh buffer that size (the allocator
// maps one so until it keeps freed ones that large) traps on each, tens of
// microseconds apiece on a virtual machine. A smaller one, such as a map
// tile made again and again, is cairo's own, from memory the allocator hands
// back; a large one made again and again is mapped and cleared each time,
// much as the allocator's would be cleared. The pixels start transparent and
// go with the surface.
cairo_surface_t* NXPictureSurfaceCreate(cairo_format_t format, int width, int height);

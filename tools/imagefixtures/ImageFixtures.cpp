/*
 * Turns raw samples and a small layout struct into complete PNG or JPEG bytes held in a vector.
 * For PNG, makePng allocates the palette and row table, and writePng drives libpng, whose output
 * comes back through the pngAppend callback. For JPEG, libjpeg writes into a buffer of its own
 * that is copied out at the end. uniformJpeg builds its samples first and hands them to makeJpeg,
 * while rgbFromArgb prepares samples that either encoder can take.
 */
#include "tools/imagefixtures/ImageFixtures.h"

#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace imagefixtures {

namespace {

void pngAppend(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Has to exist though there is nothing to flush: given a null flush callback, libpng falls back to
// its own, which treats the io pointer as a FILE.
void pngFlush(png_structp) {}

}  // namespace

namespace {

// libpng reports errors by longjmp, so this function owns nothing a jump
// could skip: the caller holds the memory.
bool writePng(const PngLayout& layout, png_color* palette, int paletteSize, png_bytep* rows, size_t rowCount,
              const std::vector<uint8_t>& samples, std::vector<uint8_t>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null png leaves info null too, so setjmp is not reached without a struct. Later libpng
  // errors land here a second time with a nonzero result, and the destroy call copes with null
  // pointers.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, pngAppend, pngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height), layout.bitDepth,
               layout.colourType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (paletteSize > 0) {
    png_set_PLTE(png, info, palette, paletteSize);
  }
  if (layout.unfiltered) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  // Indices past a short palette are written on purpose.
  png_set_check_for_invalid_index(png, 0);
  png_write_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  // A default 4 by 3 RGB image at 8 bits has 12-byte rows and needs 36 samples. png_error does not
  // return; it jumps back to the setjmp above, so no row pointer past the samples is ever formed.
  if (samples.size() < rowBytes * rowCount) {
    png_error(png, "too few samples for the image");
  }
  for (size_t y = 0; y < rowCount; ++y) {
    rows[y] = const_cast<png_bytep>(samples.data() + y * rowBytes);
  }
  // Needs the whole row table at once because Adam7 goes over the rows in several passes.
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<uint8_t> makePng(const PngLayout& layout, const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> out;
  std::vector<png_color> palette(static_cast<size_t>(layout.paletteSize > 0 ? layout.paletteSize : 0));
  for (size_t i = 0; i < palette.size(); ++i) {
    // The casts wrap at 256: entry 5 is 50, 100, 150 and entry 9 is 90, 180, 14.
    palette[i] = {static_cast<png_byte>(i * 10), static_cast<png_byte>(i * 20), static_cast<png_byte>(i * 30)};
  }
  // A zero or negative height gives no rows; libpng then refuses the header and the call ends in
  // the exception below.
  std::vector<png_bytep> rows(static_cast<size_t>(layout.height > 0 ? layout.height : 0));
  if (!writePng(layout, palette.data(), static_cast<int>(palette.size()), rows.data(), rows.size(), samples, &out)) {
    throw std::runtime_error("png write failed");
  }
  return out;
}

std::vector<uint8_t> makeJpeg(const JpegLayout& layout, const std::vector<uint8_t>& samples) {
  size_t rowSamples = static_cast<size_t>(layout.width) * layout.components;
  // Checked before libjpeg allocates, so this throw has nothing to release.
  if (samples.size() < rowSamples * layout.height) {
    throw std::invalid_argument("too few samples for the image");
  }
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0, libjpeg allocates with malloc and grows as needed. buf and size
  // are final only after jpeg_finish_compress, and jpeg_destroy_compress leaves the buffer to the
  // caller, hence the free below.
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(layout.width);
  c.image_height = static_cast<JDIMENSION>(layout.height);
  c.input_components = layout.components;
  c.in_color_space = static_cast<J_COLOR_SPACE>(layout.colourSpace);
  // Reads the input colour space set above and resets the other parameters, so every override
  // follows it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, layout.quality, TRUE);
  if (layout.fileColourSpace >= 0) {
    // Also decides anew whether the JFIF header is written, so forceJfif has to come after. The
    // progressive script depends on the colour space too, and so comes last.
    jpeg_set_colorspace(&c, static_cast<J_COLOR_SPACE>(layout.fileColourSpace));
  }
  if (layout.forceJfif) {
    c.write_JFIF_header = TRUE;
  }
  if (layout.progressive) {
    jpeg_simple_progression(&c);
  }
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = const_cast<JSAMPROW>(samples.data() + c.next_scanline * rowSamples);
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(buf, buf + size);
  std::free(buf);
  return out;
}

std::vector<uint8_t> uniformJpeg(const JpegLayout& layout, const std::vector<uint8_t>& pixel) {
  if (pixel.size() < static_cast<size_t>(layout.components)) {
    throw std::invalid_argument("a pixel needs a sample per component");
  }
  std::vector<uint8_t> samples(static_cast<size_t>(layout.width) * layout.height * layout.components);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Pixel {10, 20, 30} repeats through the image, so sample 4 is pixel[1], 20. With zero
    // components there are no samples and the modulo is not reached.
    samples[i] = pixel[i % layout.components];
  }
  return makeJpeg(layout, samples);
}

std::vector<uint8_t> rgbFromArgb(const uint32_t* pixels, size_t count) {
  std::vector<uint8_t> rgb(count * 3);
  for (size_t i = 0; i < count; ++i) {
    // Each cast keeps the low byte: 0xFF102030 gives 0x10, 0x20, 0x30.
    rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
  return rgb;
}

}  // namespace imagefixtures

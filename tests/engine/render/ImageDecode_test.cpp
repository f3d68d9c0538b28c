/*
 * Builds small PNG and JPEG images in memory, runs them through the tile decoders and checks the
 * pixels, or the refusal. PNG tests that accept an image mostly go through decodePng, which copies
 * the decoder's buffer into vectors and frees it; JPEG tests get the raw buffer from decodeJpeg
 * and free it themselves. Pixels are compared as 32-bit values with 0xFF in the top byte, then
 * red, green and blue. Refusal tests require both a null result and a size set back to zero. Two
 * tests also hold a LargestAllocation watch, since a null result alone does not show that the
 * memory was left untaken.
 */
#include "engine/render/ImageDecode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <vector>
#include <zlib.h>

#include "engine/base/VMem.h"
#include "tests/engine/render/LargestAllocation.h"
#include "tools/imagefixtures/ImageFixtures.h"

using namespace mapengine;
using imagefixtures::JpegLayout;
using imagefixtures::makePng;
using imagefixtures::PngLayout;
using imagefixtures::uniformJpeg;

namespace {

// Holds copies, so it outlives the decoder's buffer. After a refusal ok stays false and both
// vectors stay empty; alpha is also empty when the decoder returns nothing beyond the pixels.
struct Decoded {
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> alpha;
  size_t size = 0;
  bool ok = false;
};

// Splits the decoder's single buffer into its two parts: w * h four-byte pixels first, then
// whatever d.size counts beyond them as the alpha plane.
Decoded decodePng(const std::vector<uint8_t>& data) {
  Decoded d;
  int w = 0, h = 0;
  uint8_t* out = DecodePngTile(data.data(), data.size(), &d.size, &w, &h);
  if (!out) {
    return d;
  }
  d.ok = true;
  d.pixels.resize(static_cast<size_t>(w) * h);
  std::memcpy(d.pixels.data(), out, d.pixels.size() * 4);
  // For a 256 x 256 RGBA tile the size is 327680 and the pixels take 262144, which leaves 65536
  // alpha bytes, one a pixel.
  if (d.size > d.pixels.size() * 4) {
    d.alpha.assign(out + d.pixels.size() * 4, out + d.size);
  }
  // The buffer comes from the engine's allocator and has to go back to it, after both copies are
  // made.
  CVMem::Deallocate(out);
  return d;
}

// Multiplying by 0x010101 repeats the value in all three colour bytes: grey(9) is 0xFF090909.
// Values above 255 would carry into the neighbouring bytes.
uint32_t grey(uint32_t g) { return 0xFF000000u + g * 0x010101u; }

}  // namespace

TEST(PngDecode, ColourTypesAndDepths) {
  struct Case {
    const char* what;
    PngLayout layout;
    std::vector<uint8_t> samples;  // one row of 4 pixels (height 1)
    std::vector<uint32_t> want;
  };
  PngLayout base;
  base.height = 1;
  auto layout = [&](int type, int depth, int palette = 0) {
    PngLayout s = base;
    s.colourType = type;
    s.bitDepth = depth;
    s.paletteSize = palette;
    return s;
  };
  // The expected colour of palette entry i is (10i, 20i, 30i), each taken modulo 256, so it has to
  // stay in step with the palette the fixture writes. Entry 199 wraps to 198, 140, 82, that is
  // 0xFFC68C52.
  auto pal = [](unsigned i) {
    return 0xFF000000u | ((i * 10u) & 0xFF) << 16 | ((i * 20u) & 0xFF) << 8 | ((i * 30u) & 0xFF);
  };
  // Samples under 8 bits are packed with the leftmost pixel in the high bits: 0x1B is 00 01 10 11,
  // the values 0, 1, 2, 3. Grey keeps those raw values, so a 4-bit 15 is expected as grey(15) and
  // not stretched to 255.
  const Case cases[] = {
      {"grey 1-bit, not scaled", layout(PNG_COLOR_TYPE_GRAY, 1), {0xA0}, {grey(1), grey(0), grey(1), grey(0)}},
      {"grey 2-bit, not scaled", layout(PNG_COLOR_TYPE_GRAY, 2), {0x1B}, {grey(0), grey(1), grey(2), grey(3)}},
      {"grey 4-bit, not scaled", layout(PNG_COLOR_TYPE_GRAY, 4), {0xF1, 0x7E}, {grey(15), grey(1), grey(7), grey(14)}},
      {"grey 8-bit", layout(PNG_COLOR_TYPE_GRAY, 8), {0, 9, 128, 255}, {grey(0), grey(9), grey(128), grey(255)}},
      {"grey 16-bit keeps the high byte", layout(PNG_COLOR_TYPE_GRAY, 16), {1, 2, 3, 4, 5, 6, 7, 8},
       {grey(1), grey(3), grey(5), grey(7)}},
      {"grey with alpha drops alpha", layout(PNG_COLOR_TYPE_GRAY_ALPHA, 8), {10, 0, 20, 9, 30, 9, 40, 255},
       {grey(10), grey(20), grey(30), grey(40)}},
      {"palette 1-bit", layout(PNG_COLOR_TYPE_PALETTE, 1, 2), {0x50}, {pal(0), pal(1), pal(0), pal(1)}},
      {"palette 2-bit", layout(PNG_COLOR_TYPE_PALETTE, 2, 4), {0xE4}, {pal(3), pal(2), pal(1), pal(0)}},
      {"palette 4-bit", layout(PNG_COLOR_TYPE_PALETTE, 4, 16), {0x12, 0xF0}, {pal(1), pal(2), pal(15), pal(0)}},
      {"palette 8-bit", layout(PNG_COLOR_TYPE_PALETTE, 8, 200), {0, 7, 199, 100}, {pal(0), pal(7), pal(199), pal(100)}},
      {"RGB 8-bit", layout(PNG_COLOR_TYPE_RGB, 8), {1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252},
       {0xFF010203, 0xFF040506, 0xFF070809, 0xFFFAFBFC}},
  };
  for (const Case& c : cases) {
    Decoded d = decodePng(makePng(c.layout, c.samples));
    ASSERT_TRUE(d.ok) << c.what;
    // Four pixels of four bytes. In the grey with alpha case this also shows that no alpha plane
    // follows the pixels.
    EXPECT_EQ(d.size, 16u) << c.what;
    EXPECT_EQ(d.pixels, c.want) << c.what;
  }
}

TEST(PngDecode, RgbaTileCarriesAnAlphaPlane) {
  PngLayout s;
  s.width = 256;
  s.height = 256;
  s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  std::vector<uint8_t> samples(256 * 256 * 4);
  // Blue holds the column and alpha the row, so a swapped or shifted plane shows up. Pixel 300 is
  // 0x12C: blue 0x2C and alpha 1.
  for (size_t i = 0; i < 256 * 256; ++i) {
    samples[i * 4] = 0x11;
    samples[i * 4 + 1] = 0x22;
    samples[i * 4 + 2] = static_cast<uint8_t>(i);
    samples[i * 4 + 3] = static_cast<uint8_t>(i >> 8);
  }
  Decoded d = decodePng(makePng(s, samples));
  ASSERT_TRUE(d.ok);
  // Five bytes a pixel: four of colour and one in the separate alpha plane. The pixel's own top
  // byte stays 0xFF even where the file's alpha is 1.
  EXPECT_EQ(d.size, 256u * 256 * 5);
  EXPECT_EQ(d.pixels[300], 0xFF11222Cu);
  ASSERT_EQ(d.alpha.size(), 65536u);
  EXPECT_EQ(d.alpha[300], 1);

  size_t size = 0;
  auto png = makePng(s, samples);
  // The same tile through the bitmap entry point, which exposes the plane as b->alpha. The last
  // pixel is in row 255, hence its alpha of 255.
  tagBitmapObj* b = bitmap_create_from_png(png.data(), png.size(), &size);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->alpha, nullptr);
  EXPECT_EQ(b->alpha[65535], 255);
  EXPECT_EQ(b->width, 256);
  bitmap_free(b);
}

TEST(PngDecode, InterlacedPaletteMatchesItsPlainForm) {
  PngLayout s;
  // Neither side is a multiple of 8, so the interlace passes end in partial blocks. The 143
  // palette entries cover the indices 0 to 142 exactly.
  s.width = 13;
  s.height = 11;
  s.colourType = PNG_COLOR_TYPE_PALETTE;
  s.paletteSize = 143;
  std::vector<uint8_t> samples(13 * 11);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i);
  Decoded plain = decodePng(makePng(s, samples));
  s.interlaced = true;
  Decoded laced = decodePng(makePng(s, samples));
  ASSERT_TRUE(plain.ok);
  ASSERT_TRUE(laced.ok);
  EXPECT_EQ(plain.pixels, laced.pixels);

  // Reuses the samples as grey levels with interlacing still on; the last pixel must keep its own
  // value, 142.
  s.colourType = PNG_COLOR_TYPE_GRAY;
  s.paletteSize = 0;
  Decoded greyLaced = decodePng(makePng(s, samples));
  ASSERT_TRUE(greyLaced.ok);
  EXPECT_EQ(greyLaced.pixels[142], grey(142));
}

TEST(PngDecode, Refusals) {
  PngLayout rgb16;
  rgb16.colourType = PNG_COLOR_TYPE_RGB;
  rgb16.bitDepth = 16;
  PngLayout greyAlpha16;  // 32 bits a pixel, as 8-bit RGBA, but no such image
  greyAlpha16.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
  greyAlpha16.bitDepth = 16;
  PngLayout rgbLaced;
  rgbLaced.interlaced = true;
  PngLayout shortPalette;
  shortPalette.colourType = PNG_COLOR_TYPE_PALETTE;
  shortPalette.paletteSize = 4;
  PngLayout big;
  // One pixel past the limit on a single side, with a height of 1, so the side length is tested
  // without a large image.
  big.width = kMaxDecodeSide + 1;
  big.height = 1;
  big.colourType = PNG_COLOR_TYPE_GRAY;

  auto good = makePng(PngLayout{}, std::vector<uint8_t>(4 * 3 * 3, 7));
  auto truncated = good;
  // Cuts the 12-byte IEND chunk and the 8 bytes before it: the last IDAT's CRC and four bytes of
  // its data.
  truncated.resize(good.size() - 20);
  auto badCrc = good;
  badCrc[29] ^= 0xFF;  // IHDR's CRC (8 signature + 8 + 13 bytes of data)
  auto badIdatCrc = good;
  // IEND takes the last 12 bytes, so the thirteenth from the end is the final byte of that CRC.
  badIdatCrc[badIdatCrc.size() - 13] ^= 0xFF;  // the CRC word of the last IDAT
  auto notPng = good;
  notPng[1] = 'X';

  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  // In the short palette case the seventh sample is index 9, while the palette has entries 0 to 3
  // only.
  const Case cases[] = {
      {"16-bit RGB", makePng(rgb16, std::vector<uint8_t>(4 * 3 * 6, 1))},
      {"16-bit grey and alpha", makePng(greyAlpha16, std::vector<uint8_t>(4 * 3 * 4, 1))},
      {"interlaced RGB", makePng(rgbLaced, std::vector<uint8_t>(4 * 3 * 3, 1))},
      {"palette shorter than its indices", makePng(shortPalette, std::vector<uint8_t>{0, 1, 2, 3, 0, 1, 9, 3, 0, 0, 0, 0})},
      {"oversized", makePng(big, std::vector<uint8_t>(kMaxDecodeSide + 1, 0))},
      {"truncated", truncated},
      {"bad header CRC", badCrc},
      {"bad data CRC", badIdatCrc},
      {"not a PNG", notPng},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    // Starts non-zero so that the zero checked below must have been written by the decoder.
    size_t size = 99;
    uint8_t* out = DecodePngTile(c.data.data(), c.data.size(), &size);
    EXPECT_EQ(out, nullptr) << c.what;
    EXPECT_EQ(size, 0u) << c.what;
    CVMem::Deallocate(out);
    EXPECT_EQ(bitmap_create_from_png(c.data.data(), c.data.size(), &size), nullptr) << c.what;
  }
  // A null pointer must be refused even though the length given with it is not zero.
  size_t size = 1;
  EXPECT_EQ(DecodePngTile(nullptr, 10, &size), nullptr);
  EXPECT_EQ(size, 0u);
}

namespace {

// Appends length, type, data and CRC in PNG's chunk order. The type must have at least four
// characters, as exactly four are copied.
void appendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  // PNG integers are stored with the high byte first: 13 becomes 00 00 00 0D.
  auto be32 = [&png](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(v >> shift));
  };
  be32(static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so its start is marked after the
  // length is written.
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  be32(static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A PNG written by hand, its data deflated as tightly as zlib can: a header
// may claim any size whatever the data holds.
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
                                 bool interlaced, const std::vector<uint8_t>& filteredRows) {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  for (uint32_t side : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(side >> shift));
  // After the two sides come depth, colour type, compression method 0, filter method 0 and the
  // interlace flag, which completes the 13 bytes of IHDR.
  header.insert(header.end(), {bitDepth, colourType, 0, 0, static_cast<uint8_t>(interlaced)});
  appendChunk(png, "IHDR", header);
  // PNG requires a palette ahead of the image data for this colour type; 256 black entries leave
  // no index out of range.
  if (colourType == PNG_COLOR_TYPE_PALETTE) appendChunk(png, "PLTE", std::vector<uint8_t>(3 * 256, 0));
  // compressBound gives room for the worst case. compress2 takes the capacity in length and
  // replaces it with the bytes written, to which the vector is then cut.
  std::vector<uint8_t> deflated(compressBound(static_cast<uLong>(filteredRows.size())));
  uLongf length = static_cast<uLongf>(deflated.size());
  EXPECT_EQ(compress2(deflated.data(), &length, filteredRows.data(), static_cast<uLong>(filteredRows.size()), 9), Z_OK);
  deflated.resize(length);
  appendChunk(png, "IDAT", deflated);
  appendChunk(png, "IEND", {});
  return png;
}

}  // namespace

// A tile of a few bytes whose header claims thousands of rows never has the
// claimed image's memory taken: no deflate data of that length holds it.
TEST(PngDecode, AHeaderClaimingMoreThanItsDataCanHoldIsRefusedBeforeTheImagesMemoryIsTaken) {
  struct Case {
    const char* what;
    uint8_t bitDepth, colourType;
    bool interlaced;
  };
  const Case cases[] = {{"RGBA", 8, PNG_COLOR_TYPE_RGB_ALPHA, false},
                        {"interlaced palette", 8, PNG_COLOR_TYPE_PALETTE, true},
                        {"one-bit grey", 1, PNG_COLOR_TYPE_GRAY, false}};
  for (const Case& c : cases) {
    auto data = pngClaiming(kMaxDecodeSide, kMaxDecodeSide, c.bitDepth, c.colourType, c.interlaced,
                            std::vector<uint8_t>(1000, 0));
    // Starts after the fixture is built, so the fixture's own allocations do not count. Each case
    // gets a new watch, whose constructor resets the maximum.
    rastertest::LargestAllocation watch;
    ASSERT_TRUE(watch.installed());
    size_t size = 99;
    EXPECT_EQ(DecodePngTile(data.data(), data.size(), &size), nullptr) << c.what;
    EXPECT_EQ(bitmap_create_from_png(data.data(), data.size(), &size), nullptr) << c.what;
    // One limit covers both decode calls above. Without AddressSanitizer bytes() stays 0, and the
    // null results are then what this test checks.
    EXPECT_LT(watch.bytes(), size_t{1} << 20) << c.what;
  }
}

// A chunk's header claiming far more than the data holds, as a cut or
// corrupt tile may, never has that much memory taken for it.
TEST(PngDecode, AChunkClaimingMoreThanTheDataHoldsIsRefusedBeforeItsMemoryIsTaken) {
  const auto good = makePng(PngLayout{}, std::vector<uint8_t>(4 * 3 * 3, 7));
  const size_t afterHeader = 8 + 12 + 13;  // the signature and the IHDR chunk
  // IDAT is the one critical chunk here; the lowercase first letter of the others marks them as
  // ancillary, which a reader may skip.
  for (const char* type : {"sPLT", "tEXt", "zTXt", "iTXt", "iCCP", "pCAL", "prVt", "IDAT"}) {
    std::vector<uint8_t> data(good.begin(), good.begin() + afterHeader);
    data.insert(data.end(), {0x10, 0x00, 0x00, 0x00});  // 256 MB claimed
    data.insert(data.end(), type, type + 4);
    // The rest of the good file follows the forged length and type, so the chunk has some bytes
    // behind it but far fewer than 0x10000000.
    data.insert(data.end(), good.begin() + afterHeader, good.end());
    rastertest::LargestAllocation watch;
    ASSERT_TRUE(watch.installed());
    size_t size = 99;
    EXPECT_EQ(DecodePngTile(data.data(), data.size(), &size), nullptr) << type;
    EXPECT_EQ(bitmap_create_from_png(data.data(), data.size(), &size), nullptr) << type;
    EXPECT_LT(watch.bytes(), size_t{1} << 20) << type;
  }
}

// The bound is deflate's own: an image deflated about a thousandfold, as
// uniform rows are, still decodes.
TEST(PngDecode, AnImageDeflatedAsTightlyAsZlibCanStillDecodes) {
  const uint32_t width = kMaxDecodeSide, height = 1000;
  // Each row needs one filter byte ahead of its pixels, hence width + 1; a zero there means the
  // row is unfiltered.
  auto data = pngClaiming(width, height, 8, PNG_COLOR_TYPE_GRAY, false, std::vector<uint8_t>((width + 1) * height, 0));
  // Deflate tops out at roughly 1032 to 1, so a ratio above 900 puts the image close to any bound
  // derived from it.
  ASSERT_GT(size_t{width} * height / data.size(), 900u) << "the fixture is not deflated near deflate's limit";
  Decoded d = decodePng(data);
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.pixels.size(), size_t{width} * height);
  EXPECT_EQ(d.pixels.front(), grey(0));
  EXPECT_EQ(d.pixels.back(), grey(0));
}

namespace {

// Unlike Decoded, this holds the decoder's own buffer, and the caller must release pixels with
// CVMem::Deallocate.
struct JpegResult {
  uint8_t* pixels = nullptr;
  size_t size = 0;
  int w = 0, h = 0, bpp = 0;
};

JpegResult decodeJpeg(const std::vector<uint8_t>& data) {
  JpegResult r;
  // The size goes both ways: the compressed length on entry, the decoded byte count on return, or
  // zero after a refusal.
  r.size = data.size();
  r.pixels = DecodeJpegTile(data.data(), &r.size, &r.w, &r.h, &r.bpp);
  return r;
}

}  // namespace

TEST(JpegDecode, BaselineProgressiveAndGrey) {
  struct Case {
    const char* what;
    JpegLayout layout;
    std::vector<uint8_t> pixel;
    uint32_t want;
  };
  JpegLayout progressive;
  progressive.progressive = true;
  JpegLayout greySpec;
  greySpec.components = 1;
  greySpec.colourSpace = JCS_GRAYSCALE;
  const Case cases[] = {{"baseline", JpegLayout{}, {200, 40, 90}, 0xFFC8285A},
                        {"progressive", progressive, {10, 220, 130}, 0xFF0ADC82},
                        {"grey", greySpec, {77}, 0xFF4D4D4D}};
  for (const Case& c : cases) {
    JpegResult r = decodeJpeg(uniformJpeg(c.layout, c.pixel));
    ASSERT_NE(r.pixels, nullptr) << c.what;
    EXPECT_EQ(r.w, 16);
    EXPECT_EQ(r.h, 8);
    EXPECT_EQ(r.bpp, 32);
    EXPECT_EQ(r.size, 16u * 8 * 4);
    const auto* px = reinterpret_cast<const uint32_t*>(r.pixels);
    for (int i = 0; i < 16 * 8; ++i) {
      uint32_t p = px[i];
      ASSERT_EQ(p >> 24, 0xFFu) << c.what;
      // JPEG is lossy, so each channel may differ by up to 3: a red of 200 passes as anything from
      // 197 to 203.
      for (int shift = 0; shift < 24; shift += 8) {
        int got = (p >> shift) & 0xFF, want = (c.want >> shift) & 0xFF;
        ASSERT_NEAR(got, want, 3) << c.what << " pixel " << i;
      }
      // The tolerance does not extend to the balance of a grey image, where the three channels
      // must be exactly equal.
      if (c.layout.components == 1) {
        ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
        ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF);
      }
    }
    CVMem::Deallocate(r.pixels);
  }
}

TEST(JpegDecode, Refusals) {
  auto good = uniformJpeg(JpegLayout{}, {1, 2, 3});
  auto truncated = good;
  truncated.resize(good.size() - 30);
  auto noJfif = good;
  // The JFIF name starts at byte 6, after the two-byte start marker, the two-byte APP0 marker and
  // its two-byte length.
  noJfif[6] = 'X';
  auto corrupt = good;
  // Overwrites up to 60 bytes but leaves the last two alone, so the end marker survives and the
  // file is damaged rather than cut.
  for (size_t i = 200; i < 260 && i + 2 < corrupt.size(); ++i) corrupt[i] = 0xFF;
  JpegLayout rgbFile;
  rgbFile.fileColourSpace = JCS_RGB;  // written with an Adobe marker, no JFIF
  JpegLayout cmyk;
  cmyk.components = 4;
  cmyk.colourSpace = JCS_CMYK;
  // Differs from the plain CMYK case in the marker alone, so a check for JFIF is not enough to
  // refuse it.
  JpegLayout cmykJfif = cmyk;
  cmykJfif.forceJfif = true;
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {{"truncated", truncated},
                        {"no JFIF marker", noJfif},
                        {"corrupt entropy data", corrupt},
                        {"RGB colour space", uniformJpeg(rgbFile, {1, 2, 3})},
                        {"CMYK without JFIF", uniformJpeg(cmyk, {1, 2, 3, 4})},
                        {"CMYK with a JFIF marker", uniformJpeg(cmykJfif, {1, 2, 3, 4})},
                        {"tiny", {0xFF, 0xD8, 0xFF, 0xD9}}};
  for (const Case& c : cases) {
    JpegResult r = decodeJpeg(c.data);
    EXPECT_EQ(r.pixels, nullptr) << c.what;
    EXPECT_EQ(r.size, 0u) << c.what;
    CVMem::Deallocate(r.pixels);
  }
  // The size pointer carries the input length, so valid data without it must still give null.
  EXPECT_EQ(DecodeJpegTile(good.data(), nullptr, nullptr, nullptr, nullptr), nullptr);
}

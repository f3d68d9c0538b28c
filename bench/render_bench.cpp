// The renderer against pixman and cairo on the same work, and the decoding
// glue against calling libpng and libjpeg directly (JPEG goal: at most
// 1.05x, timed in alternating rounds). Each benchmark reports its pixel rate
// (items are pixels), so ns per pixel = 1e9 / items_per_second.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <jpeglib.h>
#include <pixman.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/Interleaved.h"
#include "engine/base/VGlobalMan.h"
#include "engine/base/VMem.h"
#include "engine/render/ImageDecode.h"
#include "engine/render/Rasteriser.h"
#include "engine/render/RasterObjects.h"
#include "tools/imagefixtures/ImageFixtures.h"

using namespace mapengine;

namespace {

constexpr int kW = 640, kH = 960, kTile = 256, kTiles = 24;

std::vector<uint32_t> tilePixels(int seed) {
  std::vector<uint32_t> px(kTile * kTile);
  // The multiplication wraps at 32 bits and the shift clears the top byte, so the alpha stays
  // 0xFF. For i = 1 and seed 0 the product is 0x9E3779B1 and the pixel 0xFF9E3779.
  for (int i = 0; i < kTile * kTile; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u) ^ seed) >> 8;
  return px;
}

// A DC with a bitmap of its own to draw on, destroyed with the object. It must not be copied,
// since both copies would destroy the same DC.
struct Screen {
  tagDCObj* dc;
  Screen(int w = kW, int h = kH) : dc(dc_create()) {
    tagBitmapObj* b = bitmap_create(w, h, 32, nullptr);
    // What the select returns is freed at once, and b is freed while still selected. The drawing
    // that follows therefore relies on the DC holding on to the bitmap itself.
    bitmap_free(dc_select_bitmap(dc, b));
    bitmap_free(b);
  }
  ~Screen() { dc_destroy(dc); }
};

// Tile origins of a 640 x 960 view scrolled by (-100, -50): 4 x 6 tiles.
void tileOrigin(int i, int* x, int* y) {
  *x = (i % 4) * kTile - 100;
  *y = (i / 4) * kTile - 50;
}

void BM_Repaint_Ours(benchmark::State& state) {
  Screen s;
  std::vector<tagBitmapObj*> tiles;
  for (int i = 0; i < kTiles; ++i) tiles.push_back(bitmap_create(kTile, kTile, 32, tilePixels(i).data()));
  for (auto _ : state) {
    dc_fill_rect(s.dc, 0, 0, kW, kH, 0xFFEEEEEE);
    // Tiles 0 to 23 include 12 that lie wholly off the screen: number 23 starts at (668, 1230).
    // The other 12 cover the view completely, so the cost includes turning away calls with nothing
    // to show.
    for (int i = 0; i < kTiles; ++i) {
      int x, y;
      tileOrigin(i, &x, &y);
      dc_bit_blt(s.dc, x, y, kTile, kTile, tiles[i], 0, 0, kSrcCopy);
    }
    // Makes the compiler treat the drawn memory as read, so that the writes of a pass cannot be
    // dropped as unused.
    benchmark::ClobberMemory();
  }
  for (auto* t : tiles) bitmap_free(t);
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_Repaint_Pixman(benchmark::State& state) {
  std::vector<uint32_t> screen(kW * kH);
  // pixman draws straight into the vector's memory, which must outlive the image. The last
  // argument is the row length in bytes, 640 * 4 = 2560.
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, screen.data(), kW * 4);
  std::vector<std::vector<uint32_t>> px;
  std::vector<pixman_image_t*> tiles;
  for (int i = 0; i < kTiles; ++i) {
    // The images point into these vectors, so they are kept until the end. When px grows, the
    // inner vectors are moved and their pixel buffers stay where they are, so pointers taken
    // earlier remain valid.
    px.push_back(tilePixels(i));
    tiles.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, kTile, kTile, px.back().data(), kTile * 4));
  }
  // pixman takes 16 bits a channel: 0xEE widens to 0xEE * 0x101 = 0xEEEE, the same grey as
  // 0xFFEEEEEE in the other repaint.
  pixman_color_t grey{0xEEEE, 0xEEEE, 0xEEEE, 0xFFFF};
  pixman_box32_t all{0, 0, kW, kH};
  for (auto _ : state) {
    pixman_image_fill_boxes(PIXMAN_OP_SRC, dst, &grey, 1, &all);
    for (int i = 0; i < kTiles; ++i) {
      int x, y;
      tileOrigin(i, &x, &y);
      // The three coordinate pairs are the source, the mask (unused here) and the destination.
      // Only the last varies, and pixman clips tiles that reach past the screen's edges.
      pixman_image_composite32(PIXMAN_OP_SRC, tiles[i], nullptr, dst, 0, 0, 0, 0, x, y, kTile, kTile);
    }
    benchmark::ClobberMemory();
  }
  for (auto* t : tiles) pixman_image_unref(t);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

std::vector<uint8_t> trafficMask() {
  std::vector<uint8_t> m(kTile * kTile);
  // Of every 21 bytes the first seven are zero, and the rest hold i * 31 cut to a byte: i = 7
  // gives 217, i = 9 gives 279 - 256 = 23. A row thus mixes fully transparent runs with changing
  // alphas.
  for (int i = 0; i < kTile * kTile; ++i) m[i] = (i / 7) % 3 == 0 ? 0 : static_cast<uint8_t>(i * 31);
  return m;
}

void BM_AlphaBlend_Ours(benchmark::State& state) {
  Screen s(kTile, kTile);
  auto px = tilePixels(3);
  auto mask = trafficMask();
  tagBitmapObj* tile = bitmap_create_from_pixels(kTile, kTile, 32, px.data(), mask.data());
  for (auto _ : state) {
    dc_bit_blt(s.dc, 0, 0, kTile, kTile, tile, 0, 0, kSrcCopy);
    benchmark::ClobberMemory();
  }
  bitmap_free(tile);
  state.SetItemsProcessed(state.iterations() * kTile * kTile);
}

void BM_AlphaBlend_PixmanOver(benchmark::State& state) {
  std::vector<uint32_t> screen(kTile * kTile, 0xFF808080);
  auto px = tilePixels(3);
  auto mask = trafficMask();
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTile, kTile, screen.data(), kTile * 4);
  // The x8 format ignores the top byte of each pixel, so the coverage comes from the mask alone.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, kTile, kTile, px.data(), kTile * 4);
  // pixman wants the bits as 32-bit words and a row length that is a multiple of four, hence the
  // cast. One byte a pixel makes a row of 256 bytes, which fits that rule.
  pixman_image_t* msk =
      pixman_image_create_bits(PIXMAN_a8, kTile, kTile, reinterpret_cast<uint32_t*>(mask.data()), kTile);
  for (auto _ : state) {
    // The destination is not reset between passes, so each pass after the first blends over the
    // result of the one before.
    pixman_image_composite32(PIXMAN_OP_OVER, src, msk, dst, 0, 0, 0, 0, 0, 0, kTile, kTile);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(msk);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * kTile * kTile);
}

void BM_Stretch_Ours(benchmark::State& state) {
  Screen s;
  // Evaluated from left to right, 320 * 960 / 2 = 153600, which is the 320 x 480 pixels needed.
  std::vector<uint32_t> half(kW / 2 * kH / 2, 0xFF336699);
  tagBitmapObj* src = bitmap_create(kW / 2, kH / 2, 32, half.data());
  for (auto _ : state) {
    dc_stretch_blt(s.dc, 0, 0, kW, kH, src, 0, 0, kW / 2, kH / 2, kSrcCopy);
    benchmark::ClobberMemory();
  }
  bitmap_free(src);
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_Stretch_PixmanNearest(benchmark::State& state) {
  std::vector<uint32_t> screen(kW * kH);
  std::vector<uint32_t> half(kW / 2 * kH / 2, 0xFF336699);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, screen.data(), kW * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW / 2, kH / 2, half.data(), kW / 2 * 4);
  pixman_transform_t t;
  // A pixman transform maps destination positions back to the source, so doubling the size takes a
  // scale of 0.5: the last column, centred at 639.5, reads 319.75 and so source column 319.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

// A wandering road of 2,000 points and a 500-vertex star-like polygon.
std::vector<_VPoint> road() {
  std::vector<_VPoint> pts;
  for (int i = 0; i < 2000; ++i) {
    double t = i / 2000.0;
    // t stays below 1, so x swings between 40 and 600 and y runs down from 20 to 939: the whole
    // centre line lies on the screen.
    pts.push_back({static_cast<int>(320 + 280 * std::sin(t * 17)), static_cast<int>(20 + 920 * t)});
  }
  return pts;
}

std::vector<_VPoint> area() {
  std::vector<_VPoint> pts;
  for (int i = 0; i < 500; ++i) {
    // Odd vertices lie at radius 300 and even ones at 260, which gives a jagged edge all round.
    // Centred on (320, 480), the shape stays within 20 to 620 across and 180 to 780 down.
    double a = i * 2 * M_PI / 500, r = i % 2 ? 300 : 260;
    pts.push_back({static_cast<int>(320 + r * std::cos(a)), static_cast<int>(480 + r * std::sin(a))});
  }
  return pts;
}

void BM_Polyline_Ours(benchmark::State& state) {
  Screen s;
  tagPenObj* pen = pen_create(5, 0xFF3366CC, kPenSolid);
  dc_select_pen(s.dc, pen);
  // Freed while selected, as the bitmap in Screen is: the loop draws with it through the DC's own
  // hold.
  pen_free(pen);
  auto pts = road();
  for (auto _ : state) {
    dc_polyline(s.dc, pts.data(), static_cast<int>(pts.size()), 255);
    benchmark::ClobberMemory();
  }
  // The items are the pixels of the whole screen, not those the line covers, so this rate means
  // something only beside the cairo one, which counts the same way.
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

// The cairo side of the same screen, drawing in one colour.
struct CairoScreen {
  // The order of these members matters: the surface is made from px's memory and the context from
  // the surface, and members are initialised in the order they are declared.
  std::vector<uint32_t> px;
  cairo_surface_t* surface;
  cairo_t* cr;
  CairoScreen()
      : px(kW * kH),
        surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()), CAIRO_FORMAT_ARGB32,
                                                    kW, kH, kW * 4)),
        cr(cairo_create(surface)) {
    // The same colour as the pen of BM_Polyline_Ours: 0.2, 0.4 and 0.8 of 255 are 0x33, 0x66 and
    // 0xCC.
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
  }
  // px goes last, after this body has run, so the surface never outlives the memory it draws into.
  ~CairoScreen() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // The points as the current path.
  void path(const std::vector<_VPoint>& pts) {
    // Needs at least one point, as pts[0] is read unchecked.
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
  }
};

void BM_Polyline_Cairo(benchmark::State& state) {
  CairoScreen s;
  cairo_set_line_width(s.cr, 6);  // the pen of width 5 outlines 3 pixels each side
  cairo_set_line_cap(s.cr, CAIRO_LINE_CAP_ROUND);
  auto pts = road();
  for (auto _ : state) {
    s.path(pts);
    // Stroking also clears the current path, so the next pass starts from an empty one; with
    // cairo_stroke_preserve the path would grow with every pass.
    cairo_stroke(s.cr);
    // Completes any pending drawing to the surface, so that it is counted in this pass.
    cairo_surface_flush(s.surface);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_Polygon_Ours(benchmark::State& state) {
  Screen s;
  tagPenObj* pen = pen_create(1, 0, kPenNull);
  tagBrushObj* brush = brush_create(0xFF44AA44, kBrushSolid);
  dc_select_pen(s.dc, pen);
  dc_select_brush(s.dc, brush);
  pen_free(pen);
  brush_free(brush);
  auto pts = area();
  for (auto _ : state) {
    dc_polygon(s.dc, pts.data(), static_cast<int>(pts.size()), 255);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_Polygon_Cairo(benchmark::State& state) {
  CairoScreen s;
  cairo_set_fill_rule(s.cr, CAIRO_FILL_RULE_WINDING);
  auto pts = area();
  for (auto _ : state) {
    s.path(pts);
    cairo_close_path(s.cr);
    // Like the stroke above, the fill uses up the path, and the next pass builds it again.
    cairo_fill(s.cr);
    cairo_surface_flush(s.surface);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

// ---- decoding ----

// A map-like RGB tile: flat areas with a few roads.
std::vector<uint8_t> tileRgb() {
  std::vector<uint8_t> rgb(kTile * kTile * 3);
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      // Two sets of slanted stripes: 5 pixels wide every 64 across, and 4 wide every 97. At (200,
      // 100) the remainders are 41 and 27, so the pixel is flat ground, coloured 236, 228, 216.
      bool roadPx = (x + y / 3) % 64 < 5 || (y * 7 + x) % 97 < 4;
      uint8_t* p = &rgb[(y * kTile + x) * 3];
      p[0] = roadPx ? 255 : static_cast<uint8_t>(230 + (x / 32));
      p[1] = roadPx ? 200 : 228;
      p[2] = roadPx ? 80 : static_cast<uint8_t>(215 + (y / 64));
    }
  return rgb;
}

std::vector<uint8_t> pngTile() {
  imagefixtures::PngLayout layout;
  layout.width = kTile;
  layout.height = kTile;
  return imagefixtures::makePng(layout, tileRgb());
}

std::vector<uint8_t> jpegTile() {
  imagefixtures::JpegLayout layout;
  layout.width = kTile;
  layout.height = kTile;
  layout.quality = 80;
  return imagefixtures::makeJpeg(layout, tileRgb());
}

void BM_PngDecode_Ours(benchmark::State& state) {
  auto data = pngTile();
  for (auto _ : state) {
    size_t size = 0;
    uint8_t* px = DecodePngTile(data.data(), data.size(), &size);
    benchmark::DoNotOptimize(px);
    // The buffer is released within the pass, so allocating and freeing are timed here as malloc
    // and free are in the libpng version.
    CVMem::Deallocate(px);
  }
  state.SetItemsProcessed(state.iterations() * kTile * kTile);
}

struct MemReader {
  const uint8_t* data;
  size_t left;
};
void memRead(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below never reads past the end of the data.
  if (n > r->left) png_error(png, "short");
  std::memcpy(out, r->data, n);
  r->data += n;
  r->left -= n;
}

// libpng alone: the same rows decoded into a fresh 32-bit buffer by libpng's
// own transforms (BGR order plus an opaque filler byte).
void BM_PngDecode_Libpng(benchmark::State& state) {
  auto data = pngTile();
  for (auto _ : state) {
    auto* out = static_cast<uint8_t*>(malloc(kTile * kTile * 4));
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Made anew for each pass, so reading starts at the first byte again. libpng keeps its
    // address, so it must live until the last read.
    MemReader r{data.data(), data.size()};
    png_set_read_fn(png, &r, memRead);
    png_read_info(png, info);
    // Transforms have to be set after the header is read and before png_read_update_info, which
    // applies them to the row layout. For 8-bit RGB each pixel then takes four bytes: blue, green,
    // red, 0xFF.
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    for (int y = 0; y < kTile; ++y) png_read_row(png, &out[y * kTile * 4], nullptr);
    // Reads the chunks after the image data up to the end of the file, so the whole file is part
    // of the timing.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(out);
    free(out);
  }
  state.SetItemsProcessed(state.iterations() * kTile * kTile);
}

// Our decoder: the tile into a fresh buffer of engine pixels, freed again.
void DecodeJpegOurs(const std::vector<uint8_t>& data) {
  // The decoder takes the length by pointer, so each call gets a fresh local holding the full
  // size.
  size_t len = data.size();
  int w, h, bpp;
  uint8_t* px = DecodeJpegTile(data.data(), &len, &w, &h, &bpp);
  benchmark::DoNotOptimize(px);
  CVMem::Deallocate(px);
}

// libjpeg alone: the same rows decoded into a fresh 32-bit buffer in the
// same pixel order, freed again. The buffer starts on a cache line, as the
// engine allocator's large blocks do: libjpeg-turbo writes rows that start
// on 32 bytes with streaming stores and other rows with ordinary ones, which
// differ by a tenth or more, so both sides must meet the same case (a plain
// malloc would leave it to chance).
void DecodeJpegLibjpeg(const std::vector<uint8_t>& data) {
  // aligned_alloc expects a size that is a multiple of the alignment: 256 * 256 * 4 = 262144 is
  // 4096 * 64.
  auto* out = static_cast<uint8_t*>(aligned_alloc(64, kTile * kTile * 4));
  jpeg_decompress_struct c{};
  jpeg_error_mgr err{};
  // The error manager must be in place before jpeg_create_decompress, which can already report
  // errors through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, data.data(), data.size());
  jpeg_read_header(&c, TRUE);
  // Reading the header sets a default output colour space, so this choice has to come after it and
  // before the decompression starts. JCS_EXT_BGRA is an extension of libjpeg-turbo and fills the
  // fourth byte with 0xFF.
  c.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&c);
  // jpeg_read_scanlines moves output_scanline on by the rows it delivered, which both ends the
  // loop and places the next row. The offset assumes an image 256 pixels wide, as jpegTile makes
  // it.
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = &out[c.output_scanline * kTile * 4];
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  benchmark::DoNotOptimize(out);
  free(out);
}

void BM_JpegDecode_Ours(benchmark::State& state) {
  auto data = jpegTile();
  for (auto _ : state) {
    DecodeJpegOurs(data);
  }
  state.SetItemsProcessed(state.iterations() * kTile * kTile);
}

void BM_JpegDecode_Libjpeg(benchmark::State& state) {
  auto data = jpegTile();
  for (auto _ : state) {
    DecodeJpegLibjpeg(data);
  }
  state.SetItemsProcessed(state.iterations() * kTile * kTile);
}

// The two decoders in alternating rounds (see Interleaved.h), eight tiles a
// pass: the counter "ratio" holds on a busy machine, where the two
// benchmarks above, run one after the other, may meet different loads.
void BM_JpegDecodeVsLibjpeg(benchmark::State& state) {
  constexpr int kTilesPerPass = 8;
  auto data = jpegTile();
  bench::RunInterleaved(
      state,
      [&] {
        for (int i = 0; i < kTilesPerPass; ++i) DecodeJpegOurs(data);
      },
      [&] {
        for (int i = 0; i < kTilesPerPass; ++i) DecodeJpegLibjpeg(data);
      });
  // Counts eight tiles, 524288 pixels, an iteration, although the two callables decode eight each.
  // The item rate is thus not comparable with the two benchmarks above.
  state.SetItemsProcessed(state.iterations() * kTilesPerPass * kTile * kTile);
}

}  // namespace

BENCHMARK(BM_Repaint_Ours);
BENCHMARK(BM_Repaint_Pixman);
BENCHMARK(BM_AlphaBlend_Ours);
BENCHMARK(BM_AlphaBlend_PixmanOver);
BENCHMARK(BM_Stretch_Ours);
BENCHMARK(BM_Stretch_PixmanNearest);
BENCHMARK(BM_Polyline_Ours);
BENCHMARK(BM_Polyline_Cairo);
BENCHMARK(BM_Polygon_Ours);
BENCHMARK(BM_Polygon_Cairo);
BENCHMARK(BM_PngDecode_Ours);
BENCHMARK(BM_PngDecode_Libpng);
BENCHMARK(BM_JpegDecode_Ours);
BENCHMARK(BM_JpegDecode_Libjpeg);
BENCHMARK(BM_JpegDecodeVsLibjpeg);

int main(int argc, char** argv) {
  // The engine's globals have to exist before the first benchmark uses the engine and go only
  // after the last, so main is written out here instead of using BENCHMARK_MAIN. If they cannot be
  // created, nothing runs and the exit code is 1.
  if (!CreateGlobalMan()) {
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DestroyGlobalMan();
  return 0;
}

/*
 * Turns views and pixel buffers into RGBA images and compares them with stored PNG files for
 * GoogleTest assertions. viewMatchesExpected() renders through a temporary PNG and passes the
 * picture to matchesExpected(), which loads expected.png from the case folder, checks the size and
 * counts differing pixels with diffImage(). matches() runs the same count on two images in memory.
 * A failed comparison with a stored image leaves actual.png beside it, and diff.png too when the
 * sizes agree; a later pass removes both.
 */
#include "tools/snapshot/Snapshot.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/uikit/NXSnapshot.h"
#include "platform/foundation/NSFileManager.h"

namespace fs = std::filesystem;

namespace snapshot {

// wordsPerRow is the source stride in 32-bit words and may exceed width; the padding is skipped,
// and the result is tightly packed.
Image fromARGB32(const uint32_t* pixels, int width, int height, size_t wordsPerRow)
{
    Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    uint8_t* out = image.rgba.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Shifting the word makes the result independent of byte order: 0xFF102030 becomes the
            // bytes 10 20 30 FF. Colour values are copied as they are, with no adjustment for
            // alpha.
            uint32_t p = pixels[size_t(y) * wordsPerRow + x];
            *out++ = uint8_t(p >> 16);
            *out++ = uint8_t(p >> 8);
            *out++ = uint8_t(p);
            *out++ = uint8_t(p >> 24);
        }
    }
    return image;
}

// If the file cannot be opened or its header read, out is untouched; if decoding fails later, out
// has already been resized, so use it only when this returns true.
bool readPng(const std::string& path, Image& out)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    // Must be set before PNG_IMAGE_SIZE below, which works out the buffer size from the format;
    // libpng then converts whatever the file holds to 8-bit RGBA.
    png.format = PNG_FORMAT_RGBA;
    out.width = int(png.width);
    out.height = int(png.height);
    out.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    bool ok = png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr);
    png_image_free(&png);
    return ok;
}

bool writePng(const std::string& path, const Image& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    // The first 0 says the samples are not to be reduced to 8 bits, which they already are; the
    // second is the row stride, 0 meaning tightly packed rows.
    bool ok = png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr);
    png_image_free(&png);
    return ok;
}

Image renderView(UIView* view, double scale)
{
    // The process id keeps test processes running side by side apart. Within one process the name
    // is the same each time, so renders must not overlap.
    fs::path tmp = fs::temp_directory_path() / ("nx-snapshot-" + std::to_string(::getpid()) + ".png");
    Image image;
    if (NXSnapshotToPNG(view, NSString(tmp.string()), scale)) readPng(tmp.string(), image);
    std::error_code ec;
    // The error_code overload keeps a missing file, as after a failed render, from throwing.
    fs::remove(tmp, ec);
    return image;
}

namespace {

fs::path sourceFolder(const std::string& caseFolder)
{
    const char* root = std::getenv("NX_SOURCE_DIR");
    // An unset or empty NX_SOURCE_DIR means the current directory.
    return fs::path(root && *root ? root : ".") / caseFolder;
}

// Compares all four channels, alpha included. A difference equal to the threshold still passes:
// with 8, values 100 and 108 are alike, 100 and 109 are not.
bool samePixel(const uint8_t* a, const uint8_t* b, int threshold)
{
    for (int c = 0; c < 4; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > threshold) return false;
    return true;
}

// Whether the pixel of `from` at (x, y) has a like in `in` within shift pixels.
bool hasLikeNear(const Image& from, const Image& in, int x, int y, const Tolerance& tolerance)
{
    const uint8_t* pixel = &from.rgba[(size_t(y) * from.width + x) * 4];
    // Searches a square of 2 * shift + 1 pixels a side, so a shift of 1 tries up to 9 positions,
    // fewer at the borders.
    for (int dy = -tolerance.shift; dy <= tolerance.shift; ++dy)
        for (int dx = -tolerance.shift; dx <= tolerance.shift; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= in.width || ny >= in.height) continue;
            if (samePixel(pixel, &in.rgba[(size_t(ny) * in.width + nx) * 4], tolerance.channelThreshold)) return true;
        }
    return false;
}

// Red where the pixels differ beyond the tolerance, the expected image faded
// to a third elsewhere.
Image diffImage(const Image& expected, const Image& actual, const Tolerance& tolerance, long& differing)
{
    // Both images must have the same size, since one index serves both; the callers check this
    // first.
    Image diff{actual.width, actual.height, std::vector<uint8_t>(actual.rgba.size())};
    differing = 0;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            size_t i = (size_t(y) * actual.width + x) * 4;
            // The search runs both ways because one is not enough. If a thin black line on white
            // vanishes, the white pixel now there finds white beside the line in the expected
            // image, but the expected black pixel finds no black in the actual one, so it counts.
            // With shift 0 the searches would only repeat the first comparison, so they are
            // skipped.
            bool differs = !samePixel(&expected.rgba[i], &actual.rgba[i], tolerance.channelThreshold) &&
                           (tolerance.shift == 0 || !hasLikeNear(actual, expected, x, y, tolerance) ||
                            !hasLikeNear(expected, actual, x, y, tolerance));
            if (differs) {
                ++differing;
                diff.rgba[i] = 255;
                diff.rgba[i + 1] = diff.rgba[i + 2] = 0;
            } else {
                // Maps black to 170 and white to 170 + 85 = 255, which just fits a byte and keeps
                // the background pale behind the red.
                int grey = (expected.rgba[i] + expected.rgba[i + 1] + expected.rgba[i + 2]) / 3;
                diff.rgba[i] = diff.rgba[i + 1] = diff.rgba[i + 2] = uint8_t(170 + grey / 3);
            }
            // Opaque throughout, so that differences in transparent areas show as well.
            diff.rgba[i + 3] = 255;
        }
    return diff;
}

}  // namespace

::testing::AssertionResult matches(const Image& before, const Image& after, Tolerance tolerance)
{
    if (before.width != after.width || before.height != after.height)
        return ::testing::AssertionFailure() << "size " << after.width << "x" << after.height << ", before " << before.width
                                             << "x" << before.height;
    long differing = 0;
    diffImage(before, after, tolerance, differing);
    const double fraction = double(differing) / (double(after.width) * after.height);
    // The limit is inclusive: with 0.25, a 10 x 10 image passes with 25 differing pixels and fails
    // with 26.
    if (fraction <= tolerance.maxDifferingFraction) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ (" << fraction * 100 << "%)";
}

::testing::AssertionResult matchesExpected(const Image& actual, const std::string& caseFolder, Tolerance tolerance)
{
    fs::path folder = sourceFolder(caseFolder);
    fs::path expectedPath = folder / "expected.png";
    if (actual.width <= 0 || actual.height <= 0) return ::testing::AssertionFailure() << "nothing was rendered for " << caseFolder;
    const char* update = std::getenv("NX_UPDATE_SNAPSHOTS");
    // An empty value or "0" leaves updating off.
    if (update && *update && std::string(update) != "0") {
        fs::create_directories(folder);
        if (!writePng(expectedPath.string(), actual)) return ::testing::AssertionFailure() << "cannot write " << expectedPath;
        // Fails even though the write succeeded, so a run that rewrites the expected images cannot
        // pass for one that checked them.
        return ::testing::AssertionFailure() << "updated " << expectedPath << ": look at it before committing";
    }
    Image expected;
    if (!readPng(expectedPath.string(), expected)) {
        // A new case may have no folder yet, and actual.png needs one.
        fs::create_directories(folder);
        writePng((folder / "actual.png").string(), actual);
        return ::testing::AssertionFailure() << "no expected image " << expectedPath
                                             << "; run scripts/update-snapshots and review it";
    }
    // Returns before diffImage(), which needs equal sizes, so only actual.png is written here.
    if (expected.width != actual.width || expected.height != actual.height) {
        writePng((folder / "actual.png").string(), actual);
        return ::testing::AssertionFailure() << caseFolder << ": size " << actual.width << "x" << actual.height
                                             << ", expected " << expected.width << "x" << expected.height;
    }
    long differing = 0;
    Image diff = diffImage(expected, actual, tolerance, differing);
    double fraction = double(differing) / (double(actual.width) * actual.height);
    if (fraction <= tolerance.maxDifferingFraction) {
        // Clears the pictures of an earlier failure so that they do not outlast it; files that are
        // not there are no error.
        std::error_code ec;
        fs::remove(folder / "actual.png", ec);
        fs::remove(folder / "diff.png", ec);
        return ::testing::AssertionSuccess();
    }
    writePng((folder / "actual.png").string(), actual);
    writePng((folder / "diff.png").string(), diff);
    return ::testing::AssertionFailure() << caseFolder << ": " << differing << " pixels differ (" << fraction * 100
                                         << "%); see actual.png and diff.png in " << folder;
}

::testing::AssertionResult viewMatchesExpected(UIView* view, const std::string& caseFolder, Tolerance tolerance,
                                               double scale)
{
    return matchesExpected(renderView(view, scale), caseFolder, tolerance);
}

}  // namespace snapshot

// The build's resource folder is brought up to date in place: tests run while
// the build goes on, so a generator relinked but drawing the same pictures
// must leave every file as it was, and a picture that did change is replaced
// whole. Its pictures are written to be read fast.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;

int syncResources(const fs::path& out)
{
    const std::string command = std::string("'") + NX_CMAKE + "' -DARTGEN='" + NX_ARTGEN + "' -DSOURCE='" + NX_SOURCE_RESOURCES +
                                "' -DOUT='" + out.string() + "' -P '" + NX_SYNC_RESOURCES + "' >/dev/null";
    return std::system(command.c_str());
}

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The filter byte of each row of a PNG of 8-bit RGBA (as the generator
// writes them); empty when it is not one or does not inflate.
std::vector<int> rowFilters(const std::string& png)
{
    if (png.size() < 33 || png.compare(1, 3, "PNG") != 0 || png[25] != 6) return {};
    auto number = [&](size_t at) {
        return std::uint32_t{static_cast<unsigned char>(png[at])} << 24 | std::uint32_t{static_cast<unsigned char>(png[at + 1])} << 16 |
               std::uint32_t{static_cast<unsigned char>(png[at + 2])} << 8 | static_cast<unsigned char>(png[at + 3]);
    };
    const size_t width = number(16), height = number(20);
    std::string compressed;
    for (size_t at = 8; at + 8 <= png.size(); at += 12 + number(at))
        if (png.compare(at + 4, 4, "IDAT") == 0) compressed += png.substr(at + 8, number(at));
    std::string rows((width * 4 + 1) * height, '\0');
    uLongf size = rows.size();
    if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &size, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) !=
            Z_OK ||
        size != rows.size())
        return {};
    std::vector<int> filters;
    for (size_t y = 0; y < height; ++y) filters.push_back(rows[y * (width * 4 + 1)]);
    return filters;
}

}  // namespace

// The pictures are read at every start (the splash's before its first
// picture): their rows are left unfiltered, which decodes several times as
// fast as rows predicted from their neighbours.
TEST(Resources, EveryPictureIsWrittenWithItsRowsUnfiltered)
{
    TempFolder folder;
    const fs::path out = fs::path(folder.path().UTF8String()) / "resources";
    ASSERT_EQ(syncResources(out), 0);
    size_t pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file() || contents(entry.path()).compare(1, 3, "PNG") != 0) continue;
        const std::vector<int> filters = rowFilters(contents(entry.path()));
        ASSERT_FALSE(filters.empty()) << entry.path();
        EXPECT_EQ(std::count(filters.begin(), filters.end(), 0), static_cast<long>(filters.size())) << entry.path();
        ++pictures;
    }
    EXPECT_GT(pictures, 100u);
}

TEST(Resources, ADrawingAgainChangesOnlyWhatDiffers)
{
    TempFolder folder;
    const fs::path out = fs::path(folder.path().UTF8String()) / "resources";
    ASSERT_EQ(syncResources(out), 0);
    const fs::path picture = out / "Default.png", strings = out / "Info.plist";
    ASSERT_TRUE(fs::exists(picture));
    ASSERT_TRUE(fs::exists(strings));
    const std::string drawn = contents(picture);

    // Every file dated long ago, one picture spoilt, one gone, one left over.
    const auto longAgo = fs::last_write_time(picture) - std::chrono::hours(24 * 365);
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file()) {
            fs::last_write_time(entry.path(), longAgo);
            ++files;
        }
    std::ofstream(picture, std::ios::binary | std::ios::trunc) << "spoilt";
    fs::last_write_time(picture, longAgo);
    fs::remove(strings);
    std::ofstream(out / "left-over.png") << "no longer drawn";

    ASSERT_EQ(syncResources(out), 0);
    EXPECT_EQ(contents(picture), drawn);
    EXPECT_TRUE(fs::exists(strings));
    EXPECT_FALSE(fs::exists(out / "left-over.png"));
    EXPECT_FALSE(fs::exists(out.string() + ".making"));
    size_t untouched = 0, now = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file()) ++(fs::last_write_time(entry.path()) == longAgo ? untouched : now);
    EXPECT_EQ(now, 2u) << "only the spoilt and the missing file are written";
    EXPECT_EQ(untouched + now, files);
}

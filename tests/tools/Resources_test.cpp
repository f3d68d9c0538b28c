// The build's resource folder is brought up to date in place: tests run while
// the build goes on, so a generator relinked but drawing the same pictures
// must leave every file as it was, and a picture that did change is replaced
// whole.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace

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

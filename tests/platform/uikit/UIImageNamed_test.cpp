// Images by name are read and decoded once, as the platform keeps them, and
// read again after a memory warning has let them go. Reads are counted by the
// kernel (inotify's opens in the resource folder), not by the code under test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "platform/testing/NXFileOpens.h"
#include "platform/testing/TempFolder.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/detail/NXNamedImages.h"

namespace {

void writePNG(const NSString& path, CGSize size)
{
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 1, 0, 0, 1);
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, size.width, size.height));
    const auto png = UIImagePNGRepresentation(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
    std::ofstream(path.str(), std::ios::binary).write(reinterpret_cast<const char*>(png->data()), static_cast<long>(png->size()));
}

class UIImageNamed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("NX_RESOURCE_DIR", dir.path().UTF8String(), 1);
        NXForgetNamedImages();
        writePNG(dir / "cell.png", CGSizeMake(4, 4));
        writePNG(dir / "cell@2x.png", CGSizeMake(8, 8));
        ASSERT_TRUE(opens.watching());
        opens.take();  // the writes above
    }
    void TearDown() override
    {
        UIScreen::mainScreen().setScale(1);
        ::unsetenv("NX_RESOURCE_DIR");
    }
    TempFolder dir;
    NXFileOpens opens{dir.path().str()};
};

TEST_F(UIImageNamed, EachNameIsReadOnceAndSharedByEveryCall)
{
    auto first = UIImage::imageNamed("cell");
    ASSERT_TRUE(first);
    for (int cell = 0; cell < 96; ++cell) EXPECT_EQ(UIImage::imageNamed("cell"), first);
    EXPECT_EQ(opens.take(), (std::map<std::string, int>{{"cell.png", 1}}));

    // Another screen scale wants the other variant: looked up once on its own.
    UIScreen::mainScreen().setScale(2);
    auto twice = UIImage::imageNamed("cell");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->scale(), 2);
    EXPECT_EQ(UIImage::imageNamed("cell"), twice);
    EXPECT_EQ(opens.take(), (std::map<std::string, int>{{"cell@2x.png", 1}}));

    // A name that finds no file is not remembered: a file that comes later is found.
    EXPECT_EQ(UIImage::imageNamed("later"), nullptr);
    writePNG(dir / "later@2x.png", CGSizeMake(2, 2));
    opens.take();
    EXPECT_TRUE(UIImage::imageNamed("later"));
}

TEST_F(UIImageNamed, AMemoryWarningLetsThemGoAndTheNextCallReadsAgain)
{
    std::weak_ptr<UIImage> kept = UIImage::imageNamed("cell");
    ASSERT_FALSE(kept.expired());
    EXPECT_EQ(opens.take()["cell.png"], 1);

    UIApplication::sharedApplication().receiveMemoryWarning();
    EXPECT_TRUE(kept.expired());  // nobody else held it: its pixels are freed

    auto again = UIImage::imageNamed("cell");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), CGSizeMake(4, 4));
    EXPECT_EQ(UIImage::imageNamed("cell"), again);
    EXPECT_EQ(opens.take(), (std::map<std::string, int>{{"cell.png", 1}}));
}

}  // namespace

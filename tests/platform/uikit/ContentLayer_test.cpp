// A clear scroll view's content moving over a page that stays put: the
// frame keeps the page under it and the content apart and lays one over the
// other, and whatever happens during a drag or a glide, each frame is pixel
// for pixel a full drawing of the window.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>

#include "platform/testing/NXFrameDifference.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXFrame.h"
#include "platform/uikit/NXScrollIndicator.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/detail/NXPicture.h"

namespace {

constexpr CGFloat kScale = 2;
const CGSize kScreen{320, 480};

// A tile of the page's pattern: a grey ground crossed by a darker line.
std::shared_ptr<UIImage> patternTile()
{
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(16, 32), true, 1);
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetRGBFillColor(c, 0.85, 0.87, 0.9, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 16, 32));
    CGContextSetRGBFillColor(c, 0.6, 0.62, 0.7, 1);
    CGContextFillRect(c, CGRectMake(0, 30, 16, 1));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// A panel's picture: a half-clear rounded plate, its edges smoothed, so
// that text over it lies over pixels neither clear nor opaque.
std::shared_ptr<UIImage> panelImage()
{
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(290, 60), false, 0);
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetRGBFillColor(c, 1, 1, 1, 0.55);
    CGContextAddEllipseInRect(c, CGRectMake(0.3, 0.3, 289.4, 59.4));
    CGContextFillPath(c);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// A page with a patterned ground and a badge on it, under a clear scroll
// view of panels and labels taller than the screen.
struct Page {
    NXUITestDriver driver;
    std::shared_ptr<UIView> page = UIView::initWithFrame(CGRectMake(0, 20, 320, 460));
    std::shared_ptr<UIView> badge = UIView::initWithFrame(CGRectMake(200, 150, 60, 40));
    std::shared_ptr<UIScrollView> scroll = UIScrollView::initWithFrame(CGRectMake(0, 44, 320, 372));
    std::vector<std::shared_ptr<UILabel>> labels;
    NXFrame frame{kScreen, kScale};
    CGPoint finger{160, 250};

    Page()
    {
        UIWindow* w = driver.window();
        page->setBackgroundColor(UIColor::colorWithPatternImage(patternTile()));
        badge->setBackgroundColor(UIColor::orangeColor());
        page->addSubview(badge);
        scroll->setBackgroundColor(UIColor::clearColor());
        scroll->setContentSize(CGSizeMake(320, 900));
        const auto panel = panelImage();
        for (int i = 0; i < 12; ++i) {
            auto plate = UIImageView::initWithFrame(CGRectMake(15, 10 + 74 * i, 290, 60));
            plate->image = panel;
            scroll->addSubview(plate);
            auto label = UILabel::initWithFrame(CGRectMake(25, 25 + 74 * i, 270, 30));
            label->setBackgroundColor(UIColor::clearColor());
            label->setText("Row " + std::to_string(i) + ": some words on the plate");
            scroll->addSubview(label);
            labels.push_back(label);
        }
        page->addSubview(scroll);
        w->addSubview(page);
        frame.draw(w);
        driver.touchDown(finger);
    }

    // A sixtieth of a second in which the finger moves up the screen.
    void moveFinger(CGFloat dy)
    {
        driver.advanceClock(1.0 / 60);
        finger.y -= dy;
        driver.touchMove(finger);
    }

    // Where this frame, drawn from what changed, differs from a full drawing
    // ("" when nowhere).
    std::string differenceFromFullFrame()
    {
        frame.draw(driver.window());
        return NXFrameDifferenceFromFullDrawing(frame, driver.window(), kScreen, kScale);
    }
};

struct Event {
    const char* name;
    std::function<void(Page&)> happen;  // in the middle of the drag
};

void PrintTo(const Event& event, std::ostream* out) { *out << event.name; }

const Event kEvents[] = {
    {"nothing", [](Page&) {}},
    {"a label in view changes", [](Page& p) { p.labels[2]->setText("Another text"); }},
    {"a label out of view changes and then scrolls in",
     [](Page& p) {
         p.labels[7]->setText("Changed while out of sight");
         for (int i = 0; i < 24; ++i) {
             p.moveFinger(8);
             EXPECT_EQ(p.differenceFromFullFrame(), "") << "scrolled " << i;
         }
     }},
    {"a label moves within the content", [](Page& p) { p.labels[1]->setCenter(CGPointMake(100, 140)); }},
    {"the page under it changes", [](Page& p) { p.badge->setBackgroundColor(UIColor::blueColor()); }},
    {"the page's badge moves", [](Page& p) { p.badge->setCenter(CGPointMake(60, 300)); }},
    {"a view is put under the scroll view",
     [](Page& p) {
         auto under = UIView::initWithFrame(CGRectMake(20, 200, 100, 100));
         under->setBackgroundColor(UIColor::greenColor());
         p.page->insertSubviewBelowSubview(under, p.scroll.get());
     }},
    {"the view under it is taken away", [](Page& p) { p.badge->removeFromSuperview(); }},
    {"a view is laid over the scroll view",
     [](Page& p) {
         auto over = UIView::initWithFrame(CGRectMake(0, 300, 320, 50));
         over->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.4));
         p.page->addSubview(over);
     }},
    {"a view laid over the scroll view is taken away again",
     [](Page& p) {
         auto over = UIView::initWithFrame(CGRectMake(30, 120, 200, 60));
         over->setBackgroundColor(UIColor::greenColor());
         p.page->addSubview(over);
         p.moveFinger(4);
         EXPECT_EQ(p.differenceFromFullFrame(), "");
         over->removeFromSuperview();
     }},
    {"a view is added to the content",
     [](Page& p) {
         auto added = UIView::initWithFrame(CGRectMake(40, 120, 200, 30));
         added->setBackgroundColor(UIColor::redColor());
         p.scroll->addSubview(added);
     }},
    {"a view of the content is taken away", [](Page& p) { p.labels[3]->removeFromSuperview(); }},
    {"a list within the content scrolls with it",
     [](Page& p) {
         auto list = UIScrollView::initWithFrame(CGRectMake(40, 160, 240, 60));
         list->setBackgroundColor(UIColor::whiteColor());
         list->setContentSize(CGSizeMake(240, 200));
         for (int i = 0; i < 5; ++i) {
             auto line = UILabel::initWithFrame(CGRectMake(10, 40 * i, 220, 40));
             line->setText("Line " + std::to_string(i));
             list->addSubview(line);
         }
         p.scroll->addSubview(list);
         p.moveFinger(4);
         EXPECT_EQ(p.differenceFromFullFrame(), "");
         p.moveFinger(4);  // the page's move waits for the frame as the list scrolls
         list->setContentOffset(CGPointMake(0, 30));
     }},
    {"a label turns half clear", [](Page& p) { p.labels[2]->setAlpha(0.5); }},
    // A block wider and taller than the frame's tiles: where the content is
    // opaque its pixels are copied as they are, and they must be looked at
    // again once they are not.
    {"an opaque block in the content turns half clear",
     [](Page& p) {
         auto block = UIView::initWithFrame(CGRectMake(0, 180, 320, 120));
         block->setBackgroundColor(UIColor::whiteColor());
         p.scroll->addSubview(block);
         p.moveFinger(4);
         EXPECT_EQ(p.differenceFromFullFrame(), "");
         block->setAlpha(0.5);
     }},
    {"an opaque block in the content is taken away",
     [](Page& p) {
         auto block = UIView::initWithFrame(CGRectMake(0, 100, 320, 200));
         block->setBackgroundColor(UIColor::colorWithRed(0.5, 0.2, 0.6, 1));
         p.scroll->addSubview(block);
         p.moveFinger(4);
         EXPECT_EQ(p.differenceFromFullFrame(), "");
         block->removeFromSuperview();
     }},
    {"the scroll view turns half clear", [](Page& p) { p.scroll->setAlpha(0.6); }},
    // Changes of the scroll view itself after its content moved, before the
    // frame lays the content.
    {"the scroll view turns half clear as its content moves",
     [](Page& p) {
         p.moveFinger(4);
         p.scroll->setAlpha(0.6);
     }},
    {"the scroll view is moved and made shorter as its content moves",
     [](Page& p) {
         p.moveFinger(4);
         p.scroll->setFrame(CGRectMake(0, 60, 320, 300));
     }},
    {"a memory warning",
     [](Page& p) {
         UIApplication::sharedApplication().receiveMemoryWarning();
         p.moveFinger(4);
         EXPECT_EQ(p.differenceFromFullFrame(), "");
         EXPECT_GT(p.frame.pixelsDrawn(), 0) << "the pictures were let go and are drawn again";
     }},
};

class ContentLayer : public testing::TestWithParam<Event> {};

TEST_P(ContentLayer, EveryFrameOfADragAndAGlideIsAFullDrawing)
{
    Page p;
    p.moveFinger(12);  // past the pan's allowance: the drag begins
    ASSERT_EQ(p.differenceFromFullFrame(), "");
    for (int i = 0; i < 4; ++i) {
        p.moveFinger(6);
        ASSERT_EQ(p.differenceFromFullFrame(), "") << "drag " << i;
    }
    GetParam().happen(p);
    for (int i = 0; i < 4; ++i) {
        p.moveFinger(i % 2 ? 5 : -3);
        EXPECT_EQ(p.differenceFromFullFrame(), "") << "drag after " << i;
    }
    // Lifted while moving: the content glides on.
    p.moveFinger(20);
    p.driver.touchUp();
    for (int i = 0; i < 10; ++i) {
        p.driver.advanceClock(1.0 / 60);
        EXPECT_EQ(p.differenceFromFullFrame(), "") << "glide " << i;
    }
    EXPECT_TRUE(p.scroll->contentOffset().y > 30) << "the content moved: " << p.scroll->contentOffset().y;
}

// Once the drag has begun, a frame of it, and of the glide it leaves (its
// offsets on whole device pixels), only copies and lays pictures: nothing of
// the content is drawn again. The scroll indicator lies over the content,
// not in it, and is drawn whole over the region laid anew, and a bar over the
// foot of the scroll view is drawn again where it reaches into the region (in
// the window and the picture under the content), without the two adding up to
// everything between them. The indicator is painted from the picture of its
// bar made for its first frame, never made again.
TEST(ContentLayerDrag, DrawsNothingAfterItsFirstFrameButTheIndicatorAndWhatLiesOverIt)
{
    constexpr CGFloat kFingerStep = 4;
    constexpr CGFloat kFootOverlap = 2;
    const double foot = 2 * kScreen.width * kFootOverlap * kScale * kScale;
    for (const bool indicator : {false, true}) {
        for (const bool footBar : {false, true}) {
            SCOPED_TRACE(testing::Message() << "indicator " << indicator << ", foot " << footBar);
            Page p;
            p.scroll->showsVerticalScrollIndicator = indicator;
            if (footBar) {
                const CGRect under = p.scroll->frame();
                auto bar = UIView::initWithFrame(CGRectMake(0, CGRectGetMaxY(under) - kFootOverlap, kScreen.width, 44));
                // Half clear, as a tab bar's icons reach over its edge: the
                // page shows through, so the bar is drawn again as the
                // content moves under it.
                bar->setBackgroundColor(UIColor::colorWithWhite(0.2, 0.8));
                p.page->addSubview(bar);
            }
            p.moveFinger(12);
            p.frame.draw(p.driver.window());
            const uint64_t pictures = NXPicture::made();
            const auto drawsOnlyWhatLiesOver = [&](const std::string& frame) {
                const NXFrame::Rect changed = p.frame.draw(p.driver.window());
                EXPECT_FALSE(changed.empty()) << frame;
                double bar = 0;
                for (const auto& sub : p.scroll->subviews())
                    if (auto* shown = dynamic_cast<NXScrollIndicator*>(sub.get()))
                        bar += shown->bounds().size.width * shown->bounds().size.height * kScale * kScale;
                EXPECT_EQ(bar > 0, indicator) << frame;
                EXPECT_LE(p.frame.pixelsDrawn(), bar + (footBar ? foot : 0)) << frame;
                if (indicator || footBar) {
                    EXPECT_GT(p.frame.pixelsDrawn(), 0) << frame;
                }
                EXPECT_EQ(NXFrameDifferenceFromFullDrawing(p.frame, p.driver.window(), kScreen, kScale), "") << frame;
            };
            for (int i = 0; i < 8; ++i) {
                p.moveFinger(kFingerStep);
                drawsOnlyWhatLiesOver("drag " + std::to_string(i));
            }
            // Lifted moving: the content glides on by uneven steps (while
            // it stays within the content's picture, drawn around the view).
            p.moveFinger(10);
            drawsOnlyWhatLiesOver("the last move");
            p.driver.touchUp();
            for (int i = 0; i < 12; ++i) {
                p.driver.advanceClock(1.0 / 60);
                drawsOnlyWhatLiesOver("glide " + std::to_string(i));
            }
            EXPECT_TRUE(p.scroll->decelerating());
            EXPECT_EQ(NXPicture::made(), pictures);
        }
    }
}

std::string caseName(const testing::TestParamInfo<Event>& info)
{
    std::string name;
    bool upper = true;
    for (const char* c = info.param.name; *c; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c))) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(DuringADrag, ContentLayer, testing::ValuesIn(kEvents), caseName);

}  // namespace

// The help pages and the guide images.

#include "app/HelpViewController.h"
#include "app/PushImageViewController.h"
#include "tests/app/AppFixture.h"

namespace {

using apptest::AppTest;

class HelpTest : public AppTest {
protected:
    HelpViewController* openHelp()
    {
        LoginViewController* screen = launchToLogin();
        driver.pressAlertButton(0);  // "show me"
        driver.advanceClock(0.5);
        return screen->helpScreen();
    }
};

TEST_F(HelpTest, PagesNamedByThePrefixAndTheEndComesOncePastTheLastPage)
{
    HelpViewController* help = openHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->imageData->imgArray.front(), NSString("help1.png"));
    EXPECT_EQ(help->imageData->imgArray.back(), NSString("help7.png"));
    UIScrollView* pages = help->scrollView.get();
    const CGFloat width = pages->bounds().size.width;
    ASSERT_EQ(width, 320);
    EXPECT_EQ(pages->contentSize().width, 7 * width);

    driver.scrollTo(pages, CGPointMake(width * 2, 0));
    EXPECT_EQ(help->pageControl()->currentPage(), 2);
    driver.scrollTo(pages, CGPointMake(width * 6 + 100, 0));
    EXPECT_FALSE(help->ended());
    EXPECT_TRUE(help->view()->superview());
    driver.scrollTo(pages, CGPointMake(width * 6 + 101, 0));
    EXPECT_TRUE(help->ended());
    EXPECT_FALSE(help->view()->superview());
    EXPECT_TRUE(alertSays("helpviewctrl_info"));
    // The pull goes on: no second end, one closing message.
    const size_t shown = driver.window()->alertsShown();
    driver.scrollTo(pages, CGPointMake(width * 6 + 150, 0));
    EXPECT_EQ(driver.window()->alertsShown(), shown);
    driver.advanceClock(1.0);
    EXPECT_EQ(driver.visibleAlert(), nullptr);
    EXPECT_EQ(help->theEndAlert(), nullptr);
}

TEST_F(HelpTest, AFlickTurnsOnePageAndTheDotsFollow)
{
    HelpViewController* help = openHelp();
    UIScrollView* pages = help->scrollView.get();
    for (int page = 1; page <= 3; ++page) {
        driver.fling(pages, CGPointMake(-60, 0), CGPointMake(-2500, 0));
        driver.advanceClock(1);
        EXPECT_EQ(pages->contentOffset().x, page * 320);
        EXPECT_EQ(help->pageControl()->currentPage(), page);
    }
    driver.fling(pages, CGPointMake(60, 0), CGPointMake(2500, 0));
    driver.advanceClock(1);
    EXPECT_EQ(pages->contentOffset().x, 2 * 320);
    EXPECT_EQ(help->pageControl()->currentPage(), 2);
    EXPECT_FALSE(help->ended());
}

// A finger turns the pages through the pages' own pan: a flick turns one
// page whichever way it went; a finger that rests before it lifts settles
// on the nearest page.
TEST_F(HelpTest, AFingerTurnsThePagesWhereItLifts)
{
    const struct {
        const char* what;
        CGFloat by;
        NSTimeInterval rest;
        int page;
    } moves[] = {
        {"a flick left", -80, 0, 1},
        {"a flick right", 80, 0, 0},
        {"a slow drag left by less than half a page", -140, 0.5, 0},
        {"a slow drag left by more than half a page", -180, 0.5, 1},
    };
    HelpViewController* help = openHelp();
    ASSERT_NE(help, nullptr);
    for (const auto& m : moves) {
        SCOPED_TRACE(m.what);
        ASSERT_TRUE(driver.flick(CGPointMake(220, 300), CGPointMake(220 + m.by, 300), 0.1, m.rest));
        driver.advanceClock(1);
        EXPECT_EQ(help->scrollView->contentOffset().x, m.page * 320);
        EXPECT_EQ(help->pageControl()->currentPage(), m.page);
    }
}

TEST_F(HelpTest, TheDotsScrollToTheirPage)
{
    HelpViewController* help = openHelp();
    // A tap on the dots' right half steps to the next page.
    DotPageControl* dots = help->pageControl();
    const CGRect b = dots->bounds();
    for (int page = 1; page <= 3; ++page) {
        ASSERT_TRUE(driver.tapAt(dots->convertPoint(CGPointMake(b.size.width * 3 / 4, b.size.height / 2), nullptr)));
        driver.advanceClock(1);
    }
    EXPECT_EQ(help->scrollView->contentOffset().x, 3 * 320);
}

// The help pages come over the login with a curl up of half a second, from
// the help offer's "show me" and from the help button, and go with a curl
// down of half a second once pulled past the last page; a tap meanwhile
// reaches nothing.
TEST_F(AppTest, TheHelpCurlsUpOverTheLoginAndCurlsDownAtItsEnd)
{
    LoginViewController* screen = launchToLogin();
    driver.letSlidesEnd();
    UIView* page = screen->view().get();
    auto* offer = dynamic_cast<UIAlertView*>(driver.visibleAlert());
    ASSERT_NE(offer, nullptr);
    UIButton* showMe = offer->buttonAtIndex(0);
    expectCurl(page, UIViewAnimationTransitionCurlUp, 0.5, [&] { ASSERT_TRUE(driver.tap(showMe)); }, screen->btnLogin.get());
    const auto pullPastTheEnd = [&] {
        UIScrollView* pages = screen->helpScreen()->scrollView.get();
        driver.scrollTo(pages, CGPointMake(pages->bounds().size.width * 6 + 101, 0));
    };
    expectCurl(page, UIViewAnimationTransitionCurlDown, 0.5, pullPastTheEnd, screen->btnLogin.get());
    driver.advanceClock(1.0);  // the closing message goes
    UIButton* helpButton = screen->btnUseHelp.get();
    expectCurl(page, UIViewAnimationTransitionCurlUp, 0.5, [&] { ASSERT_TRUE(driver.tap(helpButton)); }, helpButton);
    expectCurl(page, UIViewAnimationTransitionCurlDown, 0.5, pullPastTheEnd, helpButton);
}

TEST_F(AppTest, GuideTurnsOnSwipesAcrossTheMiddleAndEndsOnce)
{
    LoginViewController* screen = launchToLogin();
    driver.pressAlertButton(1);
    auto guide = UIViewController::init<PushImageViewController>();
    screen->view()->addSubview(guide->view());
    struct Swipe {
        CGPoint from, to;
        int page;  // after the swipe
    };
    const Swipe swipes[] = {
        {{250, 300}, {140, 300}, 1},  // left by 110 across x 160: forward
        {{200, 300}, {150, 300}, 1},  // left by 50: nothing
        {{100, 300}, {100, 200}, 2},  // up across y 240: forward
        {{100, 200}, {100, 300}, 1},  // down across y 240: back
        {{140, 200}, {250, 200}, 0},  // right by 110: back
        {{140, 200}, {250, 200}, 0},  // back on the first image: nothing
    };
    for (const Swipe& s : swipes) {
        UIView* v = guide->view().get();
        driver.swipe(v->convertPoint(s.from, nullptr), v->convertPoint(s.to, nullptr));
        driver.advanceClock(1);
        EXPECT_EQ(guide->Page(), s.page) << s.from.x << "," << s.from.y << " -> " << s.to.x << "," << s.to.y;
    }
    EXPECT_EQ(guide->title(), NSString("image help1.png"));
    driver.tapAt(CGPointMake(200, 300));  // a tap without movement
    EXPECT_EQ(guide->Page(), 0);
    for (int i = 0; i < 6; ++i) driver.swipe(CGPointMake(250, 320), CGPointMake(140, 320));
    EXPECT_EQ(guide->Page(), 6);
    driver.swipe(CGPointMake(250, 320), CGPointMake(140, 320));
    EXPECT_TRUE(guide->ended());
    EXPECT_TRUE(alertSays("感谢您支持本产品!"));
    const size_t shown = driver.window()->alertsShown();
    guide->touchesEnded({}, nullptr);
    EXPECT_EQ(driver.window()->alertsShown(), shown);
    EXPECT_FALSE(guide->view()->superview());
}

TEST(GuidePage, OneSetBeforeLoadingStaysWithinTheImages)
{
    NXUITestDriver driver;
    for (int page : {-3, 0, 4, 6, 7, 100}) {
        auto guide = UIViewController::init<PushImageViewController>();
        guide->setPage(page);
        guide->view();
        EXPECT_EQ(guide->Page(), std::clamp(page, 0, 6)) << page;
    }
}

}  // namespace

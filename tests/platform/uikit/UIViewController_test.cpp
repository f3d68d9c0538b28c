#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSTimer.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIBarStyle.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIViewController.h"

namespace {

std::vector<std::string>* journal = nullptr;

class Screen : public UIViewController {
public:
    std::string name;
    void viewDidLoad() override { log("load"); }
    void viewWillAppear(bool) override { log("willAppear"); }
    void viewDidAppear(bool) override { log("didAppear"); }
    void viewWillDisappear(bool) override { log("willDisappear"); }
    void viewDidDisappear(bool) override { log("didDisappear"); }
    void log(const char* what) { if (journal) journal->push_back(name + "." + what); }
};

std::shared_ptr<Screen> screen(const std::string& name)
{
    auto s = UIViewController::init<Screen>();
    s->name = name;
    s->setTitle(NSString(name));
    return s;
}

struct Journal : ::testing::Test {
    std::vector<std::string> lines;
    void SetUp() override { journal = &lines; }
    void TearDown() override { journal = nullptr; }
};

}  // namespace

using NavigationAppearance = Journal;

TEST_F(NavigationAppearance, PushAndPopCallTheScreensInOrder)
{
    NXUITestDriver driver;
    auto a = screen("A"), b = screen("B"), c = screen("C");
    auto nav = UINavigationController::initWithRootViewController(a);
    EXPECT_TRUE(lines.empty());  // nothing loads before the view is needed
    driver.show(nav);
    EXPECT_EQ(lines, (std::vector<std::string>{"A.load", "A.willAppear", "A.didAppear"}));
    lines.clear();
    nav->pushViewController(b, true);
    // Animated, the did- calls come once the new screen has slid into place.
    EXPECT_EQ(lines, (std::vector<std::string>{"A.willDisappear", "B.load", "B.willAppear"}));
    driver.letTransitionsEnd();
    EXPECT_EQ(lines, (std::vector<std::string>{"A.willDisappear", "B.load", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(b->navigationController(), nav.get());
    EXPECT_EQ(nav->navigationBar()->topItem()->title, "B");
    lines.clear();
    nav->pushViewController(c, false);
    lines.clear();
    auto popped = nav->popToRootViewControllerAnimated(true);
    ASSERT_EQ(popped.size(), 2u);
    EXPECT_EQ(popped[0], b);
    driver.letTransitionsEnd();
    EXPECT_EQ(lines, (std::vector<std::string>{"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);  // the root stays
    EXPECT_EQ(c->navigationController(), nullptr);
}

TEST_F(NavigationAppearance, BackButtonPopsAndCustomItemsShowInTheBar)
{
    NXUITestDriver driver;
    auto a = screen("Home"), b = screen("Detail");
    auto nav = UINavigationController::initWithRootViewController(a);
    driver.show(nav);
    nav->pushViewController(b, true);
    auto* back = driver.buttonWithTitle("Home");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(driver.tap(back));
    EXPECT_EQ(nav->topViewController(), a);

    struct Target : NSObject {
        int taps = 0;
        void edit(const id&) { ++taps; }
    };
    auto target = std::make_shared<Target>();
    a->navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::initWithTitle("Edit", UIBarButtonItemStyleBordered, target, NX_SEL(Target, edit)));
    nav->pushViewController(b, false);
    nav->popViewControllerAnimated(false);
    EXPECT_TRUE(driver.tap(driver.buttonWithTitle("Edit")));
    EXPECT_EQ(target->taps, 1);
}

// The back button is as wide as its title allows; a title that would reach
// the bar's own title gives way to "Back".
TEST_F(NavigationAppearance, TheBackButtonFitsItsTitleOrSaysBack)
{
    const struct {
        const char* previous;
        const char* shown;
    } cases[] = {{"Home", "Home"}, {"Records", "Records"}, {"Statistics", "Back"}, {"Family location settings", "Back"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.previous);
        NXUITestDriver driver;
        auto nav = UINavigationController::initWithRootViewController(screen(c.previous));
        driver.show(nav);
        nav->pushViewController(screen("Detail"), false);
        driver.layout();
        auto* back = driver.buttonWithTitle(c.shown);
        ASSERT_NE(back, nullptr);
        const UILabel* title = back->titleLabel();
        EXPECT_LE(sizeWithFont(back->currentTitle(), title->font).width, back->bounds().size.width);
        EXPECT_TRUE(driver.tap(back));
        EXPECT_EQ(nav->viewControllers().size(), 1u);
    }
}

TEST_F(NavigationAppearance, TabsSwitchScreensAndHideTheBarForPushedScreens)
{
    NXUITestDriver driver;
    auto a = screen("A"), b = screen("B");
    auto tabs = UITabBarController::init();
    auto navA = UINavigationController::initWithRootViewController(a);
    tabs->setViewControllers({navA, UINavigationController::initWithRootViewController(b)});
    driver.show(tabs);
    EXPECT_EQ(lines, (std::vector<std::string>{"A.load", "A.willAppear", "A.didAppear"}));
    lines.clear();
    tabs->setSelectedIndex(1);
    EXPECT_EQ(lines, (std::vector<std::string>{"A.willDisappear", "B.load", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    tabs->setSelectedIndex(7);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_EQ(tabs->tabBar()->frame().origin.x, 0);
    tabs->setSelectedIndex(0);
    auto pushed = screen("P");
    pushed->setHidesBottomBarWhenPushed(true);
    navA->pushViewController(pushed, true);
    EXPECT_LT(tabs->tabBar()->frame().origin.x, 0);
    EXPECT_EQ(navA->view()->frame().size.height, 480 - 20);
    navA->popViewControllerAnimated(true);
    EXPECT_EQ(tabs->tabBar()->frame().origin.x, 0);
    EXPECT_EQ(a->tabBarController(), tabs.get());
    EXPECT_NE(tabs->moreNavigationController(), nullptr);
}

TEST_F(NavigationAppearance, ModalPresentationCoversAndReturns)
{
    NXUITestDriver driver;
    auto a = screen("A"), m = screen("M");
    driver.show(a);
    lines.clear();
    a->presentModalViewController(m, true);
    EXPECT_EQ(lines, (std::vector<std::string>{"M.load", "A.willDisappear", "M.willAppear"}));
    driver.letTransitionsEnd();
    EXPECT_EQ(lines, (std::vector<std::string>{"M.load", "A.willDisappear", "M.willAppear", "A.didDisappear", "M.didAppear"}));
    EXPECT_EQ(m->view()->frame(), UIScreen::mainScreen().applicationFrame());  // below the status bar
    lines.clear();
    m->dismissModalViewControllerAnimated(true);  // asked of the presented one, as screens do
    EXPECT_EQ(lines, (std::vector<std::string>{"A.willAppear", "M.willDisappear"}));
    EXPECT_EQ(a->modalViewController(), nullptr);
    EXPECT_EQ(m->view()->window(), driver.window()) << "held until it has slid away";
    driver.letTransitionsEnd();
    EXPECT_EQ(lines, (std::vector<std::string>{"A.willAppear", "M.willDisappear", "M.didDisappear", "A.didAppear"}));
    EXPECT_EQ(m->view()->window(), nullptr);
    lines.clear();
    a->presentModalViewController(m, false);
    m->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(lines, (std::vector<std::string>{"A.willDisappear", "M.willAppear", "M.didAppear", "A.didDisappear", "A.willAppear",
                                               "M.willDisappear", "M.didDisappear", "A.didAppear"}))
        << "without animation, at once";
}

// An animated presentation slides the screen up from the bottom of the
// screen over the one presenting it, and its dismissal slides it back down,
// each step on the display's refresh, eased at both ends. The platform
// documents the way (UIModalTransitionStyle.coverVertical: up from the
// bottom, back down on dismissal) but no duration: it takes a push's time,
// kNXTransitionSeconds, the 0.35 s measured on the phone.
TEST_F(NavigationAppearance, APresentationSlidesUpFromTheBottomAndADismissalSlidesBackDown)
{
    NXUITestDriver driver;
    auto a = screen("A"), m = screen("M");
    driver.show(a);
    const auto top = [&] { return m->view()->convertPoint(CGPointMake(0, 0), nullptr).y; };
    const struct {
        const char* name;
        std::function<void()> change;
        std::vector<CGFloat> tops;  // the screen's top edge at 0, 1/3 and 2/3 of the slide
        std::function<bool()> atRest;
    } cases[] = {
        // Eased as a push: a third of the time covers 0.232 of the way, two
        // thirds 0.768; the way is the screen's height below the status bar.
        {"presentation", [&] { a->presentModalViewController(m, true); }, {480, 373, 127}, [&] { return top() == 20; }},
        {"dismissal", [&] { m->dismissModalViewControllerAnimated(true); }, {20, 127, 373}, [&] { return !m->view()->window(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        driver.advanceClock(0.001);
        for (size_t third = 0; third < c.tops.size(); ++third) {
            EXPECT_EQ(m->view()->window(), driver.window()) << "at third " << third;
            EXPECT_NEAR(top(), c.tops[third], 1) << "at third " << third;
            EXPECT_EQ(a->view()->window(), driver.window()) << "the screen under it shows";
            driver.advanceClock(7.0 / 60);
        }
        EXPECT_TRUE(c.atRest()) << "in place, or gone, at the end";
        EXPECT_FALSE(driver.window()->transitionRunning());
    }
}

// While a screen slides in or out, a finger reaches nothing, not even the
// screen coming; once it rests, the screen in front takes the tap. A change
// without animation does not slide.
TEST_F(NavigationAppearance, ATouchWhileAScreenSlidesReachesNothing)
{
    // Each screen is one button that counts its taps.
    std::map<std::string, int> taps;
    auto target = std::make_shared<NSObject>();
    auto tappable = [&](const std::string& name) {
        auto s = screen(name);
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(0, 0, 320, 400));
        button->addTarget(target, SEL{"tapped", [&taps, name](NSObject*, const id&) { ++taps[name]; }}, UIControlEventTouchUpInside);
        s->view()->addSubview(button);
        return s;
    };
    using Change = void (*)(UINavigationController&, UIViewController& root, const std::shared_ptr<UIViewController>& other,
                            bool animated);
    const struct {
        const char* name;
        Change change;
        const char* inFront;
    } cases[] = {
        {"push", [](auto& nav, auto&, const auto& other, bool animated) { nav.pushViewController(other, animated); }, "B"},
        {"pop",
         [](auto& nav, auto&, const auto& other, bool animated) {
             nav.pushViewController(other, false);
             nav.popViewControllerAnimated(animated);
         },
         "A"},
        {"presentation", [](auto&, auto& root, const auto& other, bool animated) { root.presentModalViewController(other, animated); },
         "B"},
        {"dismissal",
         [](auto&, auto& root, const auto& other, bool animated) {
             root.presentModalViewController(other, false);
             other->dismissModalViewControllerAnimated(animated);
         },
         "A"},
    };
    const CGPoint middle = CGPointMake(160, 240);
    for (const auto& c : cases) {
        for (const bool animated : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (animated ? " animated" : " at once"));
            NXUITestDriver driver;
            taps.clear();
            auto a = tappable("A");
            auto nav = UINavigationController::initWithRootViewController(a);
            driver.show(nav);
            c.change(*nav, *a, tappable("B"), animated);
            driver.advanceClock(kNXTransitionSeconds - 0.01);
            EXPECT_EQ(driver.tapAtWithoutWaiting(middle), !animated);
            EXPECT_EQ(taps[c.inFront], animated ? 0 : 1);
            driver.advanceClock(0.01);
            EXPECT_TRUE(driver.tapAtWithoutWaiting(middle));
            EXPECT_EQ(taps[c.inFront], animated ? 1 : 2);
            EXPECT_EQ(taps.size(), 1u) << "only the screen in front is tapped";
        }
    }
}

// A push slides the new screen in from the right over the old one, a pop
// slides it back out over the one under it: each step on the display's
// refresh, eased at both ends, halfway in the middle, the old one taken away
// once the slide has ended.
TEST_F(NavigationAppearance, APushSlidesTheNewScreenInFromTheRightAndAPopSlidesItBack)
{
    NXUITestDriver driver;
    auto a = screen("A"), b = screen("B");
    auto nav = UINavigationController::initWithRootViewController(a);
    driver.show(nav);
    const auto left = [](const std::shared_ptr<Screen>& s) { return s->view()->convertPoint(CGPointMake(0, 0), nullptr).x; };
    // Popped, the screen slides out as its picture, the topmost of the
    // navigation controller's views.
    const auto pictureLeft = [&] { return nav->view()->subviews().back()->convertPoint(CGPointMake(0, 0), nullptr).x; };
    const struct {
        const char* name;
        std::function<void()> change;
        std::function<CGFloat()> moving;
        std::shared_ptr<Screen> still;
        std::vector<CGFloat> lefts;  // the moving screen's left edge at 0, 1/3 and 2/3 of the slide
    } cases[] = {
        // Eased in and out as the platform's curve (control points 0.42, 0
        // and 0.58, 1): a third of the time covers 0.232 of the way, two
        // thirds 0.768.
        {"push", [&] { nav->pushViewController(b, true); }, [&] { return left(b); }, a, {320, 246, 74}},
        {"pop", [&] { nav->popViewControllerAnimated(true); }, pictureLeft, a, {0, 74, 246}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // A third of the slide is 7 frames of the display's 60 a second;
        // the clock is looked at a moment after the frame.
        driver.advanceClock(0.001);
        for (size_t third = 0; third < c.lefts.size(); ++third) {
            EXPECT_NEAR(c.moving(), c.lefts[third], 1) << "at third " << third;
            EXPECT_EQ(left(c.still), 0);
            EXPECT_EQ(c.still->view()->window(), driver.window()) << "the screen under it shows";
            driver.advanceClock(7.0 / 60);
        }
        EXPECT_EQ(left(b), 0);
        EXPECT_FALSE(driver.window()->transitionRunning());
    }
    EXPECT_EQ(b->view()->window(), nullptr) << "popped, the screen leaves the window";
    EXPECT_EQ(nav->topViewController(), a);
}

// A new push while one slides ends the first where it was going.
TEST_F(NavigationAppearance, APushDuringASlideEndsTheFirstInPlace)
{
    NXUITestDriver driver;
    auto a = screen("A"), b = screen("B"), c = screen("C");
    auto nav = UINavigationController::initWithRootViewController(a);
    driver.show(nav);
    nav->pushViewController(b, true);
    driver.advanceClock(0.1);
    lines.clear();
    nav->pushViewController(c, true);
    EXPECT_EQ(lines, (std::vector<std::string>{"A.didDisappear", "B.didAppear", "B.willDisappear", "C.load", "C.willAppear"}));
    EXPECT_EQ(a->view()->window(), nullptr);
    EXPECT_EQ(b->view()->convertPoint(CGPointMake(0, 0), nullptr).x, 0);
    driver.letTransitionsEnd();
    EXPECT_EQ(b->view()->window(), nullptr);
    EXPECT_EQ(c->view()->convertPoint(CGPointMake(0, 0), nullptr).x, 0);
    EXPECT_TRUE(c->isVisible());
}

// Back slides the popped screen out whole, though nothing but the
// navigation controller held it: it hears did-disappear once it has left,
// and goes then.
TEST_F(NavigationAppearance, APoppedScreenSlidesAwayWholeAndGoesOnceItHasLeft)
{
    NXUITestDriver driver;
    auto a = screen("A");
    auto nav = UINavigationController::initWithRootViewController(a);
    driver.show(nav);
    std::weak_ptr<Screen> b;
    {
        auto pushed = screen("B");
        b = pushed;
        nav->pushViewController(pushed, true);
    }
    driver.letTransitionsEnd();
    lines.clear();
    ASSERT_TRUE(driver.tap(driver.buttonWithTitle("A")));  // the back button
    driver.advanceClock(kNXTransitionSeconds / 2);
    ASSERT_FALSE(b.expired()) << "the screen sliding away is gone";
    // Its picture, the topmost of the navigation controller's views, slides.
    const CGFloat left = nav->view()->subviews().back()->convertPoint(CGPointMake(0, 0), nullptr).x;
    EXPECT_TRUE(left > 100 && left < 220) << "halfway out, at " << left;
    EXPECT_EQ(lines, (std::vector<std::string>{"B.willDisappear", "A.willAppear"}));
    driver.letTransitionsEnd();
    EXPECT_EQ(lines, (std::vector<std::string>{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    EXPECT_TRUE(b.expired()) << "the popped screen stays after its slide";
}

// A push that comes while Back's slide runs (a reply's, on a timer) ends the
// pop where it was going, then slides its screen in for the whole slide's
// time, touches held until then: one transition at a time.
TEST_F(NavigationAppearance, APushDuringAPopsSlideEndsThePopAndSlidesInWhole)
{
    NXUITestDriver driver;
    auto a = screen("A"), c = screen("C");
    auto nav = UINavigationController::initWithRootViewController(a);
    driver.show(nav);
    std::weak_ptr<Screen> b;
    {
        auto pushed = screen("B");
        b = pushed;
        nav->pushViewController(pushed, true);
    }
    driver.letTransitionsEnd();
    ASSERT_TRUE(driver.tap(driver.buttonWithTitle("A")));  // the back button
    lines.clear();
    constexpr NSTimeInterval kPushAfter = 0.1;
    auto reply = NSTimer::scheduledTimerWithTimeInterval(kPushAfter, false, [&](NSTimer&) { nav->pushViewController(c, true); });
    driver.advanceClock(kPushAfter);
    EXPECT_EQ(lines, (std::vector<std::string>{"B.didDisappear", "A.didAppear", "A.willDisappear", "C.load", "C.willAppear"}));
    EXPECT_TRUE(b.expired()) << "the pop ended";
    EXPECT_NEAR(driver.window()->transitionTimeLeft(), kNXTransitionSeconds, 1e-6) << "the push slides for its whole time";
    EXPECT_EQ(a->view()->window(), driver.window()) << "the push slides over the screen the pop brought";
    // From the right edge: at most its first frame's step in (a frame of the
    // display's may fall at the very time of the push).
    EXPECT_NEAR(c->view()->convertPoint(CGPointMake(0, 0), nullptr).x, 320, 2);
    driver.letTransitionsEnd();
    EXPECT_EQ(c->view()->convertPoint(CGPointMake(0, 0), nullptr).x, 0);
    EXPECT_EQ(a->view()->window(), nullptr);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{a, c}));
}

// The driver's taps are a user's who waits for the screen to rest.
TEST_F(NavigationAppearance, TheDriversTapWaitsForTheSlideToEnd)
{
    NXUITestDriver driver;
    auto a = screen("A"), b = screen("B");
    auto nav = UINavigationController::initWithRootViewController(a);
    driver.show(nav);
    nav->pushViewController(b, true);
    const NSClock::Ticks before = NSClock::monotonicTicks();
    EXPECT_TRUE(driver.tap(driver.buttonWithTitle("A")));  // the back button
    EXPECT_EQ(NSClock::monotonicTicks() - before, NSClock::ticks(kNXTransitionSeconds));
    EXPECT_EQ(nav->topViewController(), a);
}

// A screen in the global namespace, as the application's are: its class name
// names its interface file.
struct LoginScreen : UIViewController {
    std::shared_ptr<UITextField> userName;
    int submits = 0;
    void submit(const id&) { ++submits; }
};

TEST(InterfaceFiles, ControllerViewComesFromTheFileNamedAfterItsClass)
{
    UINib::registerNib("LoginScreen", [](NSObject* owner) -> std::vector<id> {
        auto* self = static_cast<LoginScreen*>(owner);
        auto root = UIView::initWithFrame(CGRectMake(0, 0, 320, 460));
        self->userName = UITextField::initWithFrame(CGRectMake(20, 20, 280, 31));
        self->userName->setTag(101);
        root->addSubview(self->userName);
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(20, 80, 280, 40));
        button->setTitle("Go", UIControlStateNormal);
        button->addTarget(self->shared_from_this(), NX_SEL(LoginScreen, submit), UIControlEventTouchUpInside);
        root->addSubview(button);
        return {root};
    });
    NXUITestDriver driver;
    auto vc = UIViewController::init<LoginScreen>();
    EXPECT_EQ(vc->nibName(), "LoginScreen");
    driver.show(vc);
    EXPECT_EQ(vc->view()->viewWithTag(101), vc->userName.get());
    EXPECT_TRUE(driver.tap(driver.buttonWithTitle("Go")));
    EXPECT_EQ(vc->submits, 1);
    // A controller without a file gets a plain view of the application frame.
    auto plain = UIViewController::init();
    EXPECT_EQ(plain->view()->frame(), CGRectMake(0, 20, 320, 460));
    EXPECT_TRUE(UINib::loadNibNamed("NoSuchFile", nullptr).empty());
}

TEST(InterfaceFiles, MemoryWarningUnloadsOnlyViewsOffScreen)
{
    struct Counting : UIViewController {
        int unloads = 0;
        void viewDidUnload() override { ++unloads; }
    };
    NXUITestDriver driver;
    auto on = UIViewController::init<Counting>(), off = UIViewController::init<Counting>();
    driver.show(on);
    off->view();
    on->didReceiveMemoryWarning();
    off->didReceiveMemoryWarning();
    EXPECT_TRUE(on->isViewLoaded());
    EXPECT_FALSE(off->isViewLoaded());
    EXPECT_EQ(off->unloads, 1);
    EXPECT_EQ(on->unloads, 0);
}

// A screen's view laid inside another screen's view is a page of it: a
// warning leaves it while that page stays, and releases it once the page
// has gone.
TEST(InterfaceFiles, AViewLaidInsideAnotherScreensViewGoesOnlyWithIt)
{
    NXUITestDriver driver;
    auto page = UIViewController::init(), inner = UIViewController::init();
    page->view()->addSubview(inner->view());
    inner->didReceiveMemoryWarning();
    EXPECT_TRUE(inner->isViewLoaded());
    EXPECT_EQ(inner->view()->superview(), page->view().get());
    page->didReceiveMemoryWarning();
    EXPECT_FALSE(page->isViewLoaded());
    inner->didReceiveMemoryWarning();
    EXPECT_FALSE(inner->isViewLoaded());
}

TEST_F(NavigationAppearance, OnlyControllersThatAContainerOrTheWindowShowsHearTheirAppearance)
{
    NXUITestDriver driver;
    auto a = screen("A"), over = screen("Over"), inner = screen("Inner");
    auto nav = UINavigationController::initWithRootViewController(a);
    driver.show(nav);
    lines.clear();
    // A screen laid over another's view, and one it holds in turn: as on the
    // device, neither hears that it appears or goes.
    over->view()->addSubview(inner->view());
    a->view()->addSubview(over->view());
    over->view()->removeFromSuperview();
    EXPECT_EQ(lines, (std::vector<std::string>{"Over.load", "Inner.load"}));
    a->view()->addSubview(over->view());
    lines.clear();
    // What the containers show hears it, and the screen laid over it still not.
    auto b = screen("B");
    nav->pushViewController(b, false);
    EXPECT_EQ(lines, (std::vector<std::string>{"A.willDisappear", "B.load", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    nav->popViewControllerAnimated(false);
    lines.clear();
    // The navigation controller's view leaving the window takes the shown screen with it.
    nav->view()->removeFromSuperview();
    EXPECT_EQ(lines, (std::vector<std::string>{"A.willDisappear", "A.didDisappear"}));
    // Replacing the stack tells the screen that goes, though it is no longer held.
    driver.show(nav);
    lines.clear();
    nav->setViewControllers({b});
    EXPECT_EQ(lines, (std::vector<std::string>{"A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
}

TEST_F(NavigationAppearance, ATabShowsItsRootScreensItemAndTitlesSetLaterShowAtOnce)
{
    NXUITestDriver driver;
    auto home = screen("Home"), more = screen("More");
    auto homeNav = UINavigationController::initWithRootViewController(home);
    auto moreNav = UINavigationController::initWithRootViewController(more);
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(30, 30), false, 1);
    auto icon = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    // The root screen's item is the tab's; a title given to the navigation
    // controller is the item's title too, so the last one set shows.
    home->tabBarItem()->image = icon;
    home->tabBarItem()->title = "Home";
    more->tabBarItem()->title = "More details";
    moreNav->setTitle("More");
    EXPECT_EQ(homeNav->tabBarItem(), home->tabBarItem());
    EXPECT_EQ(homeNav->tabBarItem()->image, icon);
    EXPECT_EQ(homeNav->tabBarItem()->title, "Home");
    EXPECT_EQ(moreNav->tabBarItem()->title, "More");
    auto tabs = UITabBarController::init();
    tabs->setViewControllers({homeNav, moreNav});
    EXPECT_EQ(tabs->tabBar()->items.at(0)->title, "Home");
    // A navigation controller given an item of its own shows that one.
    moreNav->setTabBarItem(UITabBarItem::initWithTitle("Own", nullptr, 0));
    EXPECT_EQ(moreNav->tabBarItem()->title, "Own");

    driver.show(tabs);
    // A title, a title view and a button put on the shown item after the bar
    // was laid out show at the next layout pass.
    home->navigationItem()->title = "Which PC";
    driver.layout();
    EXPECT_NE(driver.viewWithText("Which PC"), nullptr);
    auto titleView = UILabel::initWithFrame(CGRectMake(0, 0, 200, 44));
    titleView->setText("Study PC");
    home->navigationItem()->titleView = titleView;
    struct Target : NSObject {
        void refresh(const id&) {}
    };
    auto target = std::make_shared<Target>();
    home->navigationItem()->rightBarButtonItem =
        UIBarButtonItem::initWithTitle("Refresh", UIBarButtonItemStyleBordered, target, NX_SEL(Target, refresh));
    driver.layout();
    EXPECT_EQ(titleView->superview(), homeNav->navigationBar());
    EXPECT_EQ(driver.viewWithText("Which PC"), nullptr);
    EXPECT_NE(driver.buttonWithTitle("Refresh"), nullptr);
}

// A memory warning as the device delivers it: the notification first, then
// every controller; those whose views are in no window release them, and the
// containers show their screens' new views when they come back.
TEST(MemoryWarning, ContainersShowTheirScreensNewViewsWhenTheyComeBack)
{
    struct Page : UIViewController {
        int loads = 0, unloads = 0;
        std::shared_ptr<UILabel> label;  // built with the view, gone with it
        void viewDidLoad() override
        {
            ++loads;
            label = UILabel::initWithFrame(CGRectMake(10, 10, 200, 30));
            label->setText("page");
            view()->addSubview(label);
        }
        void viewDidUnload() override
        {
            ++unloads;
            label.reset();
        }
    };
    NXUITestDriver driver;
    auto first = UIViewController::init<Page>(), second = UIViewController::init<Page>(), pushed = UIViewController::init<Page>();
    auto firstNav = UINavigationController::initWithRootViewController(first);
    auto secondNav = UINavigationController::initWithRootViewController(second);
    firstNav->navigationBar()->barStyle = UIBarStyleBlack;
    auto tabs = UITabBarController::init();
    tabs->setViewControllers({firstNav, secondNav});
    driver.show(tabs);
    tabs->setSelectedIndex(1);
    ASSERT_EQ(first->loads, 1);

    bool postedFirst = false;
    auto watcher = std::make_shared<NSObject>();
    NSNotificationCenter::defaultCenter()->addObserver(
        watcher.get(), SEL{"warned", [&](NSObject*, const id&) { postedFirst = first->isViewLoaded(); }},
        UIApplicationDidReceiveMemoryWarningNotification, nullptr);
    UIApplication::sharedApplication().receiveMemoryWarning();
    NSNotificationCenter::defaultCenter()->removeObserver(watcher.get());
    EXPECT_TRUE(postedFirst);
    EXPECT_FALSE(first->isViewLoaded());
    EXPECT_FALSE(firstNav->isViewLoaded());
    EXPECT_TRUE(second->isViewLoaded());  // on screen: kept
    EXPECT_EQ(second->unloads, 0);

    // The tab chosen again shows its bar, as set up, over the screen's new view.
    tabs->setSelectedIndex(0);
    driver.layout();
    EXPECT_EQ(first->loads, 2);
    ASSERT_NE(first->label, nullptr);
    EXPECT_TRUE(first->label->window());
    EXPECT_EQ(driver.viewWithText("page"), first->label.get());
    EXPECT_EQ(firstNav->navigationBar()->barStyle, UIBarStyleBlack);
    EXPECT_EQ(firstNav->navigationBar()->topItem(), first->navigationItem());

    // A screen pushed over another: the one below is released and comes back on Back.
    firstNav->pushViewController(pushed, false);
    UIApplication::sharedApplication().receiveMemoryWarning();
    EXPECT_EQ(first->unloads, 2);
    EXPECT_TRUE(pushed->isViewLoaded());
    firstNav->popViewControllerAnimated(false);
    EXPECT_EQ(first->loads, 3);
    EXPECT_TRUE(first->label->window());
    EXPECT_TRUE(first->isVisible());
}

// What a person left in a screen's controls survives a memory warning that
// releases the view under a pushed screen: the view built again on Back
// shows the same scroll offset, selected row, picker rows and segment,
// though the screen itself keeps none of them.
TEST(MemoryWarning, AReleasedViewComesBackWithWhatItsControlsShowed)
{
    struct Page : UIViewController, UITableViewDataSource, UIPickerViewDataSource, UIPickerViewDelegate {
        std::shared_ptr<UIScrollView> scroll;
        std::shared_ptr<UITableView> table;
        std::shared_ptr<UIPickerView> picker;
        std::shared_ptr<UISegmentedControl> segments;
        void viewDidLoad() override
        {
            scroll = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 100));
            scroll->setContentSize(CGSizeMake(320, 1000));
            view()->addSubview(scroll);
            // Nested in a plain view of its own.
            auto box = UIView::initWithFrame(CGRectMake(0, 100, 320, 100));
            table = UITableView::initWithFrame(CGRectMake(0, 0, 320, 100), UITableViewStylePlain);
            table->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(shared_from_this()));
            box->addSubview(table);
            view()->addSubview(box);
            picker = UIPickerView::initWithFrame(CGRectMake(0, 200, 320, 162));
            picker->dataSource = std::dynamic_pointer_cast<UIPickerViewDataSource>(shared_from_this());
            picker->delegate = std::dynamic_pointer_cast<UIPickerViewDelegate>(shared_from_this());
            view()->addSubview(picker);
            segments = UISegmentedControl::initWithItems({"Home", "School", "Away"});
            segments->setFrame(CGRectMake(10, 370, 300, 30));
            segments->setSelectedSegmentIndex(0);
            view()->addSubview(segments);
        }
        NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger) override { return 40; }
        std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath ip) override
        {
            auto cell = UITableViewCell::initWithStyle(UITableViewCellStyleDefault, "row");
            cell->textLabel()->setText(NSString::stringWithFormat("row %ld", static_cast<long>(ip.row)));
            return cell;
        }
        NSInteger numberOfComponentsInPickerView(UIPickerView*) override { return 2; }
        NSInteger pickerView_numberOfRowsInComponent(UIPickerView*, NSInteger) override { return 24; }
        NSString pickerView_titleForRow_forComponent(UIPickerView*, NSInteger row, NSInteger) override
        {
            return NSString::stringWithFormat("%ld", static_cast<long>(row));
        }
    };
    NXUITestDriver driver;
    auto page = UIViewController::init<Page>();
    auto nav = UINavigationController::initWithRootViewController(page);
    driver.show(nav);
    driver.layout();
    driver.drag(page->scroll.get(), CGPointMake(0, -300));
    driver.drag(page->table.get(), CGPointMake(0, -400));
    EXPECT_TRUE(driver.tapRow(page->table.get(), NSIndexPath::indexPathForRow(12, 0)));
    page->picker->pickRow(7, 0);
    page->picker->pickRow(19, 1);
    const CGRect segments = page->segments->convertRect(page->segments->bounds(), nullptr);
    ASSERT_TRUE(driver.tapAt(CGPointMake(CGRectGetMidX(segments) + 90, CGRectGetMidY(segments))));
    const CGPoint scrolled = page->scroll->contentOffset(), tableScrolled = page->table->contentOffset();
    ASSERT_NE(scrolled.y, 0);
    ASSERT_NE(tableScrolled.y, 0);
    ASSERT_EQ(page->segments->selectedSegmentIndex(), 2);
    // Watched, not held: a new view may take the released one's address.
    const std::weak_ptr<UIView> released = page->view();

    nav->pushViewController(UIViewController::init(), false);
    UIApplication::sharedApplication().receiveMemoryWarning();
    ASSERT_FALSE(page->isViewLoaded());
    nav->popViewControllerAnimated(false);
    driver.layout();

    ASSERT_TRUE(released.expired());
    ASSERT_NE(page->view(), nullptr);
    EXPECT_EQ(page->scroll->contentOffset(), scrolled);
    EXPECT_EQ(page->table->contentOffset(), tableScrolled);
    EXPECT_EQ(page->table->indexPathForSelectedRow(), NSIndexPath::indexPathForRow(12, 0));
    EXPECT_EQ(page->picker->selectedRowInComponent(0), 7);
    EXPECT_EQ(page->picker->selectedRowInComponent(1), 19);
    EXPECT_EQ(page->segments->selectedSegmentIndex(), 2);
}

// After a pop has slid back, the screen under it takes taps again, and the
// next push slides in as the first did.
TEST_F(NavigationAppearance, AfterAPopTheScreenUnderItTakesTapsAndTheNextPushComes)
{
    NXUITestDriver driver;
    auto a = screen("A");
    auto nav = UINavigationController::initWithRootViewController(a);
    driver.show(nav);
    int taps = 0;
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(a->view()->bounds());
    button->addTarget(button, SEL{"tapped", [&](NSObject*, const id&) {
                                      ++taps;
                                      nav->pushViewController(screen("B"), true);
                                  }},
                      UIControlEventTouchUpInside);
    a->view()->addSubview(button);
    for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE(visit);
        EXPECT_TRUE(driver.tapAt(CGPointMake(160, 240)));
        EXPECT_EQ(taps, visit + 1);
        driver.letTransitionsEnd();
        ASSERT_EQ(nav->viewControllers().size(), 2u);
        nav->popViewControllerAnimated(true);
        driver.letTransitionsEnd();
        EXPECT_EQ(a->view()->window(), driver.window());
    }
}

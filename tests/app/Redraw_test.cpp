// The window's frames draw only what changed: after each change a screen
// goes through, the frame drawn from the views' marks alone is, pixel for
// pixel, the frame a full drawing of the window gives. A change that forgets
// to mark what it alters leaves old pixels here.

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/HelpViewController.h"
#include "platform/testing/NXFrameDifference.h"
#include "tests/app/AppFixture.h"

namespace {

const CGSize kScreen{320, 480};
constexpr CGFloat kScale = 2;

class Redraw : public apptest::AppTest {
protected:
    // Where the frame drawn from the marks differs from a full drawing of
    // the window ("" when nowhere).
    std::string differenceFromFullFrame() { return NXFrameDifferenceFromFullDrawing(frame, driver.window(), kScreen, kScale); }

    NXFrame frame{kScreen, kScale};
};

TEST_F(Redraw, EveryChangeDrawsWhatAFullFrameDraws)
{
    launch();
    frame.draw(driver.window());
    LoginViewController* screen = nullptr;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"splash gives way to the login and its help offer",
         [&] {
             driver.advanceClock(3.0);
             driver.advanceClock(1.0);
             screen = login();
         }},
        {"help offer accepted: the alert goes, the help page comes", [&] {
             driver.pressAlertButton(0);
             driver.advanceClock(0.5);
         }},
        {"help page scrolled", [&] { driver.scrollTo(screen->helpScreen()->scrollView.get(), CGPointMake(2 * 320 + 40, 0)); }},
        {"help scrolled past its end and gone",
         [&] {
             driver.scrollTo(screen->helpScreen()->scrollView.get(), CGPointMake(6 * 320 + 101, 0));
             driver.advanceClock(1.5);
         }},
        {"label's text", [&] { screen->lblUserName->setText("Someone else"); }},
        {"button highlighted", [&] { screen->btnLogin->setHighlighted(true); }},
        {"view hidden", [&] { screen->btnResetPass->setHidden(true); }},
        {"view moved", [&] { screen->btnLogin->setCenter(CGPointMake(screen->btnLogin->center().x - 30, screen->btnLogin->center().y + 45)); }},
        {"subview removed", [&] { screen->btnSignUp->removeFromSuperview(); }},
        {"text typed into a field", [&] { driver.type(screen->userNameTextField.get(), "138"); }},
        {"status bar's minute", [&] { driver.advanceClock(60); }},
    };
    for (const auto& [name, change] : changes) {
        change();
        const NXFrame::Rect drawn = frame.draw(driver.window());
        EXPECT_FALSE(drawn.empty()) << name;
        EXPECT_EQ(differenceFromFullFrame(), "") << name;
        EXPECT_TRUE(frame.draw(driver.window()).empty()) << name << ": nothing changed since, nothing to draw";
    }
}

TEST_F(Redraw, AChangedButtonDrawsOnlyItsPart)
{
    launchToLogin();
    driver.pressAlertButton(1);
    frame.draw(driver.window());
    UIButton* button = login()->btnLogin.get();
    button->setHighlighted(true);
    const NXFrame::Rect drawn = frame.draw(driver.window());
    const CGRect shown = button->convertRect(button->bounds(), nullptr);
    EXPECT_GE(drawn.x, static_cast<int>(shown.origin.x * kScale) - 1);
    EXPECT_GE(drawn.y, static_cast<int>(shown.origin.y * kScale) - 1);
    EXPECT_LE(drawn.x + drawn.w, static_cast<int>(CGRectGetMaxX(shown) * kScale) + 1);
    EXPECT_LE(drawn.y + drawn.h, static_cast<int>(CGRectGetMaxY(shown) * kScale) + 1);
    EXPECT_EQ(differenceFromFullFrame(), "");
}

// The tab set a device's row brings is drawn whole by its first frame: no
// view moves or marks itself while that frame draws (the home's waiting box
// used to place its spinner as it drew), so a second frame before the clock
// moves has nothing to draw.
TEST_F(Redraw, TheTabSetsFirstFrameAfterATapOnADeviceLeavesNothingToDraw)
{
    EquipListViewController* list = chooser()->gameView();
    const auto& devices = list->list();
    const auto pc = std::find_if(devices.begin(), devices.end(), [](const auto& d) { return d->typeName() == NSString("PC-HOME-01"); });
    ASSERT_NE(pc, devices.end());
    frame.draw(driver.window());
    const auto row = NSIndexPath::indexPathForRow(static_cast<NSInteger>(pc - devices.begin()), 0);
    ASSERT_TRUE(driver.tap(list->tableView()->cellForRowAtIndexPath(row).get()));
    ASSERT_TRUE(customTabBarShows());
    EXPECT_FALSE(frame.draw(driver.window()).empty());
    const NXFrame::Rect again = frame.draw(driver.window());
    EXPECT_TRUE(again.empty()) << "drawn again: " << again.w << " x " << again.h << " at (" << again.x << ", " << again.y << ")";
    EXPECT_EQ(differenceFromFullFrame(), "");
}

}  // namespace

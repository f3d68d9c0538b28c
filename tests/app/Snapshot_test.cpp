// What the app shell's screens look like, with the shipped strings table.

#include "app/HelpViewController.h"
#include "app/RegistViewController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "tests/app/AppFixture.h"
#include "tools/snapshot/Snapshot.h"

namespace {

// Drives the app to a screen by taps and steps of the clock, then compares what is drawn with the
// stored picture of that name. Several pictures can come from one run, each starting where the
// last one ended, so a changed step also affects those after it. A mismatch is reported without
// stopping the test.
class AppSnapshot : public apptest::AppTest {
protected:
    AppSnapshot() : AppTest(true) {}
    void expectScreen(const char* name)
    {
        // Layout is done first, so that frames still waiting to be set are in place before the
        // window is drawn.
        driver.layout();
        EXPECT_TRUE(snapshot::viewMatchesExpected(driver.window(), std::string("tests/app/snapshots/") + name));
    }
};

TEST_F(AppSnapshot, SplashLoginHelpAndSignUp)
{
    launch();
    expectScreen("splash");
    driver.advanceClock(3.0);
    // The first three seconds end the splash; one more lets the login's offer of help come up and
    // settle.
    driver.advanceClock(1.0);
    expectScreen("help-offer");
    driver.pressAlertButton(0);
    driver.advanceClock(0.5);
    expectScreen("help-page");
    // Six widths of 320 are 1920, so the offset is 2021, 101 points beyond the start of the
    // seventh page. Scrolling that far closes the help, and the login is what the next picture
    // shows.
    driver.scrollTo(login()->helpScreen()->scrollView.get(), CGPointMake(6 * 320 + 101, 0));
    driver.advanceClock(1.5);
    expectScreen("login");
    driver.tap(login()->btnSignUp.get());
    driver.advanceClock(0.5);
    RegistViewController* form = login()->registScreen();
    driver.type(form->username.get(), "13912345678");
    driver.type(form->password.get(), "family8");
    ASSERT_TRUE(driver.tapAt(CGPointMake(60, 170)));  // between the fields, which ends typing
    driver.letTransitionsEnd();  // the keyboard slides away
    expectScreen("sign-up");
}

TEST_F(AppSnapshot, ChooserAndRenameSheet)
{
    launchToLogin();
    driver.pressAlertButton(1);
    EquipSelectController* chooser = logIn();
    expectScreen("chooser");
    auto cell = chooser->gameView()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    // The sheet answers a held press, not a tap, which would choose the device and leave the
    // chooser.
    ASSERT_TRUE(driver.pressAndHold(cell.get(), 1));
    expectScreen("rename-sheet");
}

// In edit mode each row's two lines stand aside for its delete control and
// end within the row's rounded face: a longer one is cut inside it.
TEST_F(AppSnapshot, ChooserInEditMode)
{
    launchToLogin();
    driver.pressAlertButton(1);
    EquipSelectController* chooser = logIn();
    ASSERT_TRUE(driver.tap(chooser->btnEdit.get()));
    driver.advanceClock(0.5);
    UITableView* table = chooser->gameView()->tableView();
    // Without edit mode the loop would measure the ordinary layout and could pass for the wrong
    // reason.
    ASSERT_TRUE(table->editing());
    for (NSInteger row = 0; row < table->numberOfRowsInSection(0); ++row) {
        auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        ASSERT_NE(cell, nullptr);
        for (const NSInteger tag : {EquipListViewController::kLine1Tag, EquipListViewController::kLine2Tag}) {
            UIView* line = cell->contentView()->viewWithTag(tag);
            // The line's frame is relative to the content view, which may itself be moved aside in
            // edit mode, so it is converted to the cell's space first. In a cell 300 wide, a line
            // starting at 50 may be 250 wide but not 251.
            const CGRect inRow = line->convertRect(line->bounds(), cell.get());
            EXPECT_TRUE(CGRectContainsRect(cell->bounds(), inRow))
                << "row " << row << " line " << tag << " ends at " << CGRectGetMaxX(inRow) << " of " << cell->bounds().size.width;
        }
    }
    expectScreen("chooser-editing");
}

TEST_F(AppSnapshot, TabBarWithIconsHighlightAndBadge)
{
    launchToLogin();
    driver.pressAlertButton(1);
    EXPECT_TRUE(driver.tapRow(logIn()->gameView()->tableView(), NSIndexPath::indexPathForRow(0, 0)));
    driver.advanceClock(1);
    Ulvo_UITabBar* tabs = app()->tabBarController.get();
    ASSERT_TRUE(customTabBarShows());
    // The highlight slides under the chosen button; a badge sits on it.
    ASSERT_TRUE(driver.tap(tabs->buttons()[2].get()));
    driver.advanceClock(1);
    EXPECT_EQ(tabs->slideBg()->frame(), tabs->buttons()[2]->frame());
    // A notification carries an object, so the badge's text travels in a box. The badge is then
    // looked for on button 2.
    NSNotificationCenter::defaultCenter()->postNotificationName("setBadge", std::make_shared<NSBox<NSString>>(NSString("3")));
    EXPECT_NE(driver.find<BadgeView>([&](BadgeView& b) { return b.superview() == tabs->buttons()[2].get(); }), nullptr);
    driver.layout();
    // Only the bar is compared here, so the content of the screen above it cannot change the
    // result.
    EXPECT_TRUE(snapshot::viewMatchesExpected(tabs->customTabBarView(), "tests/app/snapshots/tab-bar"));
}

}  // namespace

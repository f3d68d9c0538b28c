// The quarter-hour codec, the cell's tap rule and school-span masks, the
// chooser's result, and the week string's shapes.
#include <gtest/gtest.h>

#include "app/AddTimeViewCtrl.h"
#include "app/ProtectSettingViewController.h"
#include "app/TimeLimitViewController.h"
#include "pc/TimeHighSetting.h"
#include "platform/testing/NXUITestDriver.h"

using Grid = TimeLimitViewController;

// In a stat, each quarter of the hour is one bit, the first quarter being bit 1 and the fourth bit
// 8, and a set bit stands for a 0 in the text, a forbidden quarter.
TEST(TimeQuarter, HourStringsDecodeByTheirShape)
{
    // "0,1,1,0" has zeros in the first and fourth quarters, so 1 + 8 = 9. A lone "0" or "1" covers
    // the whole hour, while text of another length, such as "01" or "0,1,1", decodes as 0, all
    // open.
    struct Case { NSString text; unsigned stat; } cases[] = {
        {"0,1,1,0", 9}, {"0,0,0,0", 15}, {"1,1,1,1", 0}, {"0", 15}, {"1", 0}, {"01", 0},
        {"0110", 9},    {"0000", 15},    {"1111", 0},    {"", 0},   {NSString(), 15}, {"0,1,1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Grid::formatTimeSetFromString(c.text), c.stat) << c.text.description().str();
    // The second argument picks the written form: 1 gives four digits run together, 0 puts commas
    // between them.
    EXPECT_EQ(Grid::formatTimeSetFromInt(9, 1), NSString("0110"));
    EXPECT_EQ(Grid::formatTimeSetFromInt(0, 1), NSString("1111"));
    EXPECT_EQ(Grid::formatTimeSetFromInt(15, 1), NSString("0000"));
    EXPECT_EQ(Grid::formatTimeSetFromInt(9, 0), NSString("0,1,1,0"));
    EXPECT_EQ(Grid::formatTimeSetFromInt(9, 2), NSString(""));
}

TEST(TimeQuarter, WeekRepliesOfEveryShapeBecome168HoursAndGoBackIn839Characters)
{
    // Three shapes of reply: 168 fields of mixed length, 168 hours of four comma-separated digits
    // (672 fields), and only 100 single digits, even hours 0 and odd hours 1.
    std::string four, comma, hundred;
    for (int k = 0; k < 168; ++k) four += (k ? "," : "") + std::string(k == 5 ? "0110" : (k == 6 ? "0" : "1111"));
    for (int k = 0; k < 168; ++k) comma += (k ? "," : "") + std::string(k == 7 ? "0,1,1,0" : "1,1,1,1");
    for (int k = 0; k < 100; ++k) hundred += (k ? "," : "") + std::string(k % 2 ? "1" : "0");

    auto byFour = Grid::parseWeek(four);
    ASSERT_EQ(byFour.size(), 168u);
    // A field is kept as it came, so hour 6 stays a single "0" and only becomes 15 when decoded.
    EXPECT_EQ(byFour[5], NSString("0110"));
    EXPECT_EQ(byFour[6], NSString("0"));
    EXPECT_EQ(Grid::formatTimeSetFromString(byFour[6]), 15u);

    auto byComma = Grid::parseWeek(comma);
    ASSERT_EQ(byComma.size(), 168u);
    EXPECT_EQ(byComma[7], NSString("0,1,1,0"));
    const NSString week = Grid::weekString(byComma);
    // Each hour is written as four digits with a comma between hours: 168 * 4 + 167 = 839. Hour 7
    // therefore starts at 7 * 5 = 35.
    EXPECT_EQ(week.length(), 839u);
    EXPECT_EQ(week.substringWithRange(NSRange{35, 4}), NSString("0110"));

    auto byField = Grid::parseWeek(hundred);
    ASSERT_EQ(byField.size(), 168u);
    EXPECT_EQ(byField[0], NSString("0000"));
    EXPECT_EQ(byField[1], NSString("1111"));
    // Hour 120 lies past the 100 fields sent and comes out open. Repeating the even-hour pattern
    // would have given "0000".
    EXPECT_EQ(byField[120], NSString("1111"));

    for (const NSString& none : {NSString(), NSString("")}) {
        auto forbidden = Grid::parseWeek(none);
        ASSERT_EQ(forbidden.size(), 168u);
        EXPECT_EQ(forbidden[100], NSString("0,0,0,0"));
    }
}

TEST(TimeQuarter, TapRuleAndSchoolSpanMasks)
{
    NXUITestDriver driver;
    auto cell = CustomButton::initWithFrame(CGRectMake(0, 0, 80, 34));
    // Each row is a lock mask, a starting state and the state after each tap in turn. With nothing
    // locked, 0 goes to 15 and back, but a mixed 5 clears to 0 first. With all four locked, 3
    // stays 3. A second tap from 15 gives 14 under lock 14, yet 0 under locks 8 and 6.
    struct Tap { unsigned lock, from; std::vector<unsigned> after; } taps[] = {
        {0, 0, {15, 0}}, {0, 5, {0}}, {8, 8, {15, 0}}, {14, 14, {15, 14}}, {6, 6, {15, 0}}, {15, 3, {3}},
    };
    for (const auto& t : taps) {
        // One cell serves all rows, so both lock and state are set afresh here; within a row the
        // taps build on each other.
        cell->setButtonEditableState(t.lock);
        cell->setButtonState(t.from);
        for (unsigned expected : t.after) {
            cell->setAllEditableButtonState();
            EXPECT_EQ(cell->stat(), expected) << "lock " << t.lock << " from " << t.from;
        }
    }
    // Locked quarters paint amber whatever their state.
    cell->setButtonEditableState(1);
    cell->setButtonState(0);
    // Quarter views count from 0, so lock 1 is view 0, which carries no image, while the unlocked
    // view 1 does.
    EXPECT_FALSE(cell->quarterView(0)->image);
    EXPECT_TRUE(cell->quarterView(1)->image);

    // With true the mask runs from the quarter holding the minute to the hour's end, with false
    // from the hour's start up to the minute. At 15 that is 14 and 1, as a span ending on the
    // boundary leaves the next quarter out; at 16 it is 14 and 3. Minutes 0, 60 and -1 give the
    // whole hour both ways.
    struct Minute { int minute; unsigned up, down; } minutes[] = {
        {0, 15, 15}, {1, 15, 1},  {14, 15, 1}, {15, 14, 1}, {16, 14, 3}, {29, 14, 3},  {30, 12, 3},
        {31, 12, 7}, {44, 12, 7}, {45, 8, 7},  {46, 8, 15}, {59, 8, 15}, {60, 15, 15}, {-1, 15, 15},
    };
    for (const auto& m : minutes) {
        EXPECT_EQ(CustomButton::getStatByMinute(m.minute, true), m.up) << m.minute;
        EXPECT_EQ(CustomButton::getStatByMinute(m.minute, false), m.down) << m.minute;
    }
}

namespace {

// Results pile up across choosers, so back() would still show the previous one if a chooser
// reported nothing; the tests below expect a different value each time.
struct ChooserResult : CustomAlertViewDelegate {
    std::vector<unsigned> results;
    void CustomAlertView_buttonClicked(CustomAlertView*, unsigned stat) override { results.push_back(stat); }
};

}  // namespace

TEST(TimeQuarter, ChooserReturnsTheSelectedQuartersAndKeepsLockedOnes)
{
    NXUITestDriver driver;
    auto delegate = std::make_shared<ChooserResult>();
    // The local owner ends on return, so the raw pointer is good only while the shown alert is
    // kept alive elsewhere; it is not used after OK.
    auto open = [&](unsigned stat, unsigned lock) {
        auto chooser = CustomAlertView::init(nullptr);
        chooser->mdelegate = delegate;
        chooser->editableState = lock;
        chooser->setButtonSelectedWithState(stat);
        chooser->show();
        return chooser.get();
    };
    // Buttons 1 to 4 are the quarters and 5 is OK. Stat 5 is 1 + 4, so the first and third start
    // selected.
    auto* chooser = open(5, 0);
    EXPECT_TRUE(chooser->quarterButton(1)->selected());
    EXPECT_FALSE(chooser->quarterButton(2)->selected());
    EXPECT_TRUE(driver.tap(chooser->quarterButton(5)));
    EXPECT_EQ(delegate->results.back(), 5u);
    EXPECT_EQ(driver.visibleAlert(), nullptr);

    chooser = open(5, 0);
    EXPECT_TRUE(driver.tap(chooser->quarterButton(1)));
    EXPECT_TRUE(driver.tap(chooser->quarterButton(5)));
    // Deselecting the first quarter takes its bit away: 5 - 1 = 4.
    EXPECT_EQ(delegate->results.back(), 4u);

    // A locked quarter does not toggle and shows amber.
    chooser = open(0, 1);
    // The tap itself lands, hence true; it is the chooser that leaves the quarter as it was.
    EXPECT_TRUE(driver.tap(chooser->quarterButton(1)));
    EXPECT_FALSE(chooser->quarterButton(1)->selected());
    EXPECT_NE(chooser->quarterButton(1)->currentBackgroundImage(), nullptr);
    EXPECT_TRUE(driver.tap(chooser->quarterButton(4)));
    EXPECT_TRUE(driver.tap(chooser->quarterButton(5)));
    // Only the fourth quarter's bit comes back: the lock mask 1 is not mixed into the result.
    EXPECT_EQ(delegate->results.back(), 8u);

    // The grid gone while its chooser is open: OK only closes it.
    chooser = open(3, 0);
    delegate.reset();
    EXPECT_TRUE(driver.tap(chooser->quarterButton(5)));
    EXPECT_EQ(driver.visibleAlert(), nullptr);
}

TEST(TimeQuarter, ProtectModeAndDayNames)
{
    // The first argument is the network cut, the second the screen lock: 0 is cut only, 1 lock
    // only, 2 both.
    EXPECT_EQ(ProtectSettingViewController::cmdTypeFor(true, false), 0);
    EXPECT_EQ(ProtectSettingViewController::cmdTypeFor(false, true), 1);
    EXPECT_EQ(ProtectSettingViewController::cmdTypeFor(true, true), 2);
    // The expected text is built with the same name function, so the check holds whatever the
    // names are.
    EXPECT_EQ(TimeHighSetting::dayNames("1,7", &TimeHighSetting::getDateStrByIndex),
              NSString::stringWithFormat("%@,%@", TimeHighSetting::getDateStrByIndex(1), TimeHighSetting::getDateStrByIndex(7)));
    // A day number without a name is shown as it came, never dropped or crashed on.
    EXPECT_EQ(TimeHighSetting::dayNames("9,,2", &TimeHighSetting::getDateStrByIndex),
              NSString::stringWithFormat("9,%@", TimeHighSetting::getDateStrByIndex(2)));
    EXPECT_EQ(TimeHighSetting::dayNames("", &TimeHighSetting::getDateStrByIndex), NSString(""));
}

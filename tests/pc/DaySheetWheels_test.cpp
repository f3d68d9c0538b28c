// The record list's day sheet chosen through the picker's wheels.
#include <gtest/gtest.h>

#include "app/ScreenKit.h"
#include "pc/RecordListView.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIPickerView.h"
#include "tests/pc/PCRecordFixture.h"

namespace {

// Drives the record list as a finger would: it loads the screen, taps the sheet's day wheel,
// confirms, then checks that the date label changed and that the newest request carries the
// label's date.
class DaySheetWheels : public PCRecordFixture {};

TEST_F(DaySheetWheels, TheDayBeforeIsTappedOnTheSheetsDayWheelAndAsked)
{
    auto screen = UIViewController::init<RecordListView>();
    auto nav = UINavigationController::initWithRootViewController(screen);
    driver->show(nav);
    ASSERT_TRUE(driver->pumpUntil([&] { return !sent("RQUrlAccess").empty() && !sent("RQGameAccess").empty(); }, 10));
    ASSERT_TRUE(NSThread::joinDetachedThreads(10));
    // The predicate is never true, so this just runs the main loop for 0.05 s, letting what the
    // joined workers left there run before the label is read.
    driver->pumpUntil([] { return false; }, 0.05);
    const NSString shown = screen->dateLabel->text();
    ASSERT_TRUE(driver->tapBarButtonItem(screen->navigationItem()->leftBarButtonItem.get()));  // the calendar
    auto* picker = driver->find<UIDatePicker>();
    ASSERT_NE(picker, nullptr);
    UIPickerView* wheels = picker->wheels();
    const CGRect day = wheels->rectForComponent(1);
    // Subtracting 44 aims above the wheel's middle: a middle at y 108 is tapped at 64. The nil
    // view converts to window coordinates.
    ASSERT_TRUE(driver->tapAt(wheels->convertPoint(CGPointMake(CGRectGetMidX(day), CGRectGetMidY(day) - 44), nullptr)));
    driver->advanceClock(1);
    driver->pressAlertButton(0);
    EXPECT_NE(screen->dateLabel->text(), shown);
    // Loading already sent one, so a count of two shows the pick asked again.
    ASSERT_TRUE(driver->pumpUntil([&] { return sent("RQUrlAccess").size() >= 2; }, 10));
    const std::string asked = sent("RQUrlAccess").back().message;
    EXPECT_NE(asked.find("<DataDate>" + screen->dateLabel->text().str() + "</DataDate>"), std::string::npos);
    ASSERT_TRUE(NSThread::joinDetachedThreads(10));
}

}  // namespace

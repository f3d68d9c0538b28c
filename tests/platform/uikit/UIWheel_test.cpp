// The mouse wheel as the window sends it: a scroll event to the view under
// the pointer, going up the responder chain to what scrolls there.

#include <gtest/gtest.h>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIViewController.h"

namespace {

struct Rows : UIPickerViewDataSource, UIPickerViewDelegate {
    NSInteger numberOfComponentsInPickerView(UIPickerView*) override { return 1; }
    NSInteger pickerView_numberOfRowsInComponent(UIPickerView*, NSInteger) override { return 50; }
    NSString pickerView_titleForRow_forComponent(UIPickerView*, NSInteger row, NSInteger) override
    {
        return NSString::stringWithFormat("%ld", static_cast<long>(row));
    }
};

}  // namespace

// Over a label in a list, the list scrolls 40 points a notch (away from the
// person shows what lies above); a scroll view that does not scroll lets the
// wheel go on to the one holding it, through a controller's view on the
// way; over a picker, its wheel turns a row a notch; over what nothing
// scrolls, nothing moves.
TEST(Wheel, ANotchGoesToTheViewUnderThePointerAndUpToWhatScrolls)
{
    NXUITestDriver driver;
    auto list = UIScrollView::initWithFrame(CGRectMake(0, 20, 320, 200));
    list->setContentSize(CGSizeMake(320, 2000));
    auto label = UILabel::initWithFrame(CGRectMake(0, 0, 320, 2000));
    auto controller = UIViewController::init();
    auto still = UIScrollView::initWithFrame(CGRectMake(0, 0, 320, 2000));
    still->scrollEnabled = false;
    controller->view()->setFrame(CGRectMake(0, 0, 320, 2000));
    controller->view()->addSubview(still);
    still->addSubview(label);
    list->addSubview(controller->view());
    auto rows = std::make_shared<Rows>();
    auto picker = UIPickerView::initWithFrame(CGRectMake(0, 240, 320, 216));
    picker->dataSource = rows;
    picker->delegate = rows;
    driver.window()->addSubview(list);
    driver.window()->addSubview(picker);
    picker->selectRow(10, 0, false);
    list->setContentOffset(CGPointMake(0, 400), false);

    EXPECT_TRUE(driver.turnWheel(CGPointMake(160, 100), CGPointMake(0, 2)));
    EXPECT_EQ(list->contentOffset().y, 320);
    EXPECT_EQ(still->contentOffset().y, 0);
    EXPECT_TRUE(driver.turnWheel(CGPointMake(160, 100), CGPointMake(0, -3)));
    EXPECT_EQ(list->contentOffset().y, 440);

    const CGPoint wheel = picker->convertPoint(CGPointMake(160, 108), nullptr);
    EXPECT_TRUE(driver.turnWheel(wheel, CGPointMake(0, -2)));
    driver.advanceClock(2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 12);
    EXPECT_TRUE(driver.turnWheel(wheel, CGPointMake(0, 1)));
    driver.advanceClock(2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 11);

    EXPECT_TRUE(driver.turnWheel(CGPointMake(160, 470), CGPointMake(0, 1)));
    EXPECT_EQ(list->contentOffset().y, 440);
    EXPECT_EQ(picker->selectedRowInComponent(0), 11);
}

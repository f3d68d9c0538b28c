/*
 * Wraps a one-segment control in a bar button item, so that the tint goes on the control and a tap
 * reaches the target as its value-changed event.
 */
#include "ui/UIBarButtonItemTint.h"

#include <algorithm>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UIStringDrawing.h"

std::shared_ptr<UIBarButtonItem> barButtonItemWithTint(const std::shared_ptr<UIColor>& tint, const NSString& title,
                                                       const id& target, SEL selector)
{
    auto control = UISegmentedControl::initWithItems({title});
    // A momentary segment does not stay selected, so tapping it again sends the action again.
    control->momentary = true;
    control->segmentedControlStyle = UISegmentedControlStyleBar;
    control->tintColor = tint;
    // As the platform sizes a bar-style control: 30 high, as wide as its title.
    const CGFloat width = title.isNil() ? 0 : sizeWithFont(title, UIFont::boldSystemFontOfSize(12)).width;
    // A title 60 wide gives 80; one 10 wide, or nil, gives the minimum of 44.
    control->setFrame(CGRectMake(0, 0, std::max<CGFloat>(width + 20, 44), 30));
    control->addTarget(target, std::move(selector), UIControlEventValueChanged);
    return UIBarButtonItem::initWithCustomView(control);
}

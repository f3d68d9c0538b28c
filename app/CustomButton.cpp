/*
 * Draws one hour of the grid as four quarter images under a single clear button. Two masks hold
 * its state, with bit 0 for the first quarter: stat_ marks forbidden quarters and editableStat_
 * locked ones. A tap or a long press changes nothing here but is reported to the delegate with the
 * present mask, and the setters redraw the cell.
 */
#include "app/CustomButton.h"

#include <bit>

#include "app/ScreenKit.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UIImage.h"

std::shared_ptr<UIColor> quarterLockColor() { return UIColor::colorWithRed(1, 0.81, 0, 1); }

NSString quarterImageName(int quarter, bool forbidden)
{
    // Only the outer quarters have images of their own: quarter 2 forbidden gives
    // "TimeHour_midle_down".
    const char* part = quarter == 0 ? "left" : (quarter == 3 ? "right" : "midle");
    return NSString::stringWithFormat("TimeHour_%s%s", part, forbidden ? "_down" : "");
}

std::shared_ptr<CustomButton> CustomButton::initWithFrame(CGRect frame)
{
    auto cell = UIView::initWithFrame<CustomButton>(frame);
    cell->initUI();
    return cell;
}

void CustomButton::initUI()
{
    setBackgroundColor(UIColor::clearColor());
    const CGFloat w = bounds().size.width, h = bounds().size.height;
    for (int i = 0; i < 4; ++i) {
        quarters_[i] = UIImageView::initWithFrame(CGRectMake(w * i / 4, 0, w / 4, h));
        addSubview(quarters_[i]);
    }
    btn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    btn_->setFrame(CGRectMake(0, 0, w, h));
    btn_->setBackgroundColor(UIColor::clearColor());
    btn_->addTarget(shared_from_this(), NX_SEL(CustomButton, btnClicked), UIControlEventTouchUpInside);
    btn_->addGestureRecognizer(
        UILongPressGestureRecognizer::initWithTarget<UILongPressGestureRecognizer>(shared_from_this(), NX_SEL(CustomButton, btnLongPress)));
    addSubview(btn_);
    setButtonState(0);
    setButtonEditableState(0);
}

void CustomButton::setButtonState(unsigned stat)
{
    stat_ = stat;
    for (int i = 0; i < 4; ++i) {
        // The lock colour hides whether a quarter is forbidden, but stat_ still keeps its bit.
        // Each branch clears what the other one sets, so nothing of the old look remains.
        if (editableStat_ & (1u << i)) {
            quarters_[i]->setImage(nullptr);
            quarters_[i]->setBackgroundColor(quarterLockColor());
        } else {
            quarters_[i]->setBackgroundColor(nullptr);
            quarters_[i]->setImage(UIImage::imageNamed(quarterImageName(i, stat_ & (1u << i))));
        }
    }
}

void CustomButton::setButtonEditableState(unsigned editableStat)
{
    editableStat_ = editableStat;
    setButtonState(stat_);
}

void CustomButton::setAllEditableButtonState()
{
    // The mask 15 cuts the inverted bits down to the four quarters.
    const unsigned free = ~editableStat_ & 15u;
    if (free == 0) return;
    unsigned next;
    // A single free quarter is flipped. With nothing locked, a mask of 0 becomes 15, and 5 becomes
    // 0.
    if (std::popcount(free) == 1)
        next = stat_ ^ free;
    else
        next = (stat_ & free) ? 0u : (stat_ | free);
    setButtonState(next);
}

// With up, gives the quarter holding the minute and those after it; otherwise the quarters needed
// to reach the minute. Minute 20 gives 14 or 3, and the boundary 15 gives 14 or 1. A minute
// outside the hour gives 15.
unsigned CustomButton::getStatByMinute(int minute, bool up)
{
    NX_LOG("getStatByMinute min %i isUp %i", minute, up ? 1 : 0);
    if (minute < 0 || minute >= 60) return 15;
    if (up) {
        if (minute < 15) return 15;
        if (minute < 30) return 14;
        if (minute < 45) return 12;
        return 8;
    }
    if (minute == 0) return 15;
    if (minute <= 15) return 1;
    if (minute <= 30) return 3;
    if (minute <= 45) return 7;
    return 15;
}

void CustomButton::btnClicked(const id&)
{
    auto d = delegate();
    if (d && editableStat_ != 15) d->CustomButton_Clicked(this, stat_);
}

void CustomButton::btnLongPress(const id& recognizer)
{
    auto* press = dynamic_cast<UIGestureRecognizer*>(recognizer.get());
    // The recognizer reports later stages of the same press too; acting on the first alone gives
    // one call per press.
    if (!press || press->state() != UIGestureRecognizerStateBegan) return;
    auto d = delegate();
    if (d && editableStat_ != 15) d->CustomButton_LongPressed(this, stat_);
}

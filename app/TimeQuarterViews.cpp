/*
 * Shows one hour as four quarters, lets the user pick which are forbidden, and adds a plain popup
 * panel. A cell keeps a mask of forbidden quarters and one of locked quarters, and repaints from
 * both when either is set. A tap or long press doesn't change the cell itself but hands its mask
 * to the delegate. The chooser holds the choice as the selected state of its buttons, which OK
 * gathers into a mask. Each view is created first and filled in afterwards, because the filling
 * registers it as a target through shared_from_this().
 */
#include "app/TimeQuarterViews.h"

#include <bit>

#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UIImage.h"
#include "ui/UIImageCategories.h"

std::shared_ptr<UIColor> quarterLockColor() { return UIColor::colorWithRed(1, 0.81, 0, 1); }

// Quarters 1 and 2 share a picture, and quarter 3 forbidden gives TimeHour_right_down. The
// spelling midle is part of the image names that CustomAlertView::build() also writes out, so both
// places must change together.
NSString quarterImageName(int quarter, bool forbidden)
{
    const char* part = quarter == 0 ? "left" : (quarter == 3 ? "right" : "midle");
    return NSString::stringWithFormat("TimeHour_%s%s", part, forbidden ? "_down" : "");
}

// ---- Hour cell ---------------------------------------------------------------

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
    // The pictures must exist before setButtonState() runs below, as it paints through these
    // pointers. A cell 40 wide gets them at 0, 10, 20 and 30.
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
    // Added last, so that the clear button lies over the pictures and takes touches for the whole
    // hour.
    addSubview(btn_);
    setButtonState(0);
    setButtonEditableState(0);
}

void CustomButton::setButtonState(unsigned stat)
{
    stat_ = stat;
    for (int i = 0; i < 4; ++i) {
        // Each branch undoes the other's paint, or amber and picture would mix after a lock
        // change. With lock mask 1 and mask 3, quarter 0 is amber and quarter 1 shows its _down
        // picture, while stat_ still holds both bits.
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
    const unsigned free = ~editableStat_ & 15u;
    if (free == 0) return;
    unsigned next;
    // With lock mask 7, free is 8 and only that bit flips. With lock mask 1, free is 14: mask 0
    // becomes 14, and mask 4 becomes 0.
    if (std::popcount(free) == 1)
        next = stat_ ^ free;
    else
        next = (stat_ & free) ? 0u : (stat_ | free);
    setButtonState(next);
}

// A quarter that the span covers only in part counts whole: minute 20 gives 14 (quarters 1 to 3)
// for a start and 3 (quarters 0 and 1) for an end. A start at 15 leaves out quarter 0 and an end
// at 15 takes only quarter 0, hence < in one half and <= in the other. A minute outside 0 to 59
// gives the whole hour, as does an end at 0.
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
    // The recognizer also reports later states of the same press; acting on the began state alone
    // gives one message for each press.
    if (!press || press->state() != UIGestureRecognizerStateBegan) return;
    auto d = delegate();
    if (d && editableStat_ != 15) d->CustomButton_LongPressed(this, stat_);
}

// ---- Quarter chooser -------------------------------------------------------------

std::shared_ptr<CustomAlertView> CustomAlertView::init(const std::shared_ptr<UIAlertViewDelegate>& delegate)
{
    auto chooser = UIAlertView::initWithTitle<CustomAlertView>(NSString(), "\n\n\n\n", delegate, NSString(), {});
    chooser->build();
    return chooser;
}

static std::shared_ptr<UILabel> chooserLabel(CGRect frame, const NSString& text, CGFloat size)
{
    auto label = whiteLabel(frame, size);
    label->setText(text);
    label->textAlignment = UITextAlignmentCenter;
    return label;
}

void CustomAlertView::build()
{
    CGRect f = frame();
    f.size.height = 170;  // room for the panel below the (empty) title
    setFrame(f);

    auto panel = UIView::initWithFrame(CGRectMake(1, 0, 280, 168));
    panel->setBackgroundColor(UIColor::blackColor());
    panel->layer()->cornerRadius = 10;
    panel->setAlpha(0.75);
    // The buttons and labels go beside the panel and not into it, so its alpha doesn't fade them
    // and quarterButton() finds the buttons among the direct subviews.
    addSubview(panel);

    const char* titles[] = {"15", "30", "45", "60"};
    for (int tag = 1; tag <= 4; ++tag) {
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        b->setFrame(CGRectMake(10 + 66 * (tag - 1), 55, 66, 40));
        b->setTag(tag);
        b->setTitle(titles[tag - 1], UIControlStateNormal);
        b->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
        b->titleLabel()->font = UIFont::systemFontOfSize(14);
        b->setBackgroundImage(UIImage::imageNamed(quarterImageName(tag - 1, false)), UIControlStateNormal);
        b->setBackgroundImage(UIImage::imageNamed(quarterImageName(tag - 1, true)), UIControlStateSelected);
        b->addTarget(shared_from_this(), NX_SEL(CustomAlertView, buttonClicked), UIControlEventTouchUpInside);
        addSubview(b);
    }

    auto ok = UIButton::buttonWithType(UIButtonTypeCustom);
    ok->setFrame(CGRectMake(80, 128, 120, 30));
    ok->setTag(kOkTag);
    ok->setBackgroundImage(UIImage::imageNamed("button_vesk"), UIControlStateNormal);
    ok->setTitle(L("calertview_ok"), UIControlStateNormal);
    ok->addTarget(shared_from_this(), NX_SEL(CustomAlertView, okClicked), UIControlEventTouchUpInside);
    addSubview(ok);

    addSubview(chooserLabel(CGRectMake(0, 15.5, 280, 25), L("calertview_selectminrange"), 16));
    addSubview(chooserLabel(CGRectMake(10, 100, 140, 22), L("calertview_quarter"), 13));
    addSubview(chooserLabel(CGRectMake(180, 100, 30, 22), L("calertview_allow"), 10));
    auto allowed = UIImageView::initWithImage(UIImage::imageNamed("TimeHour_midle"));
    allowed->setFrame(CGRectMake(150, 102, 30, 15));
    addSubview(allowed);
    addSubview(chooserLabel(CGRectMake(242, 100, 30, 22), L("calertview_forbidden"), 10));
    auto forbidden = UIImageView::initWithImage(UIImage::imageNamed("TimeHour_midle_down"));
    forbidden->setFrame(CGRectMake(212, 102, 30, 15));
    addSubview(forbidden);
}

UIButton* CustomAlertView::quarterButton(int tag) const
{
    for (const auto& v : subviews())
        if (v->tag() == tag)
            if (auto* b = dynamic_cast<UIButton*>(v.get())) return b;
    return nullptr;
}

void CustomAlertView::paintLocked(UIButton* button)
{
    // Only the background for the button's present state is replaced, so setSelected() has to come
    // before this call.
    auto state = button->selected() ? UIControlStateSelected : UIControlStateNormal;
    button->setBackgroundImage(createImageWithColor(quarterLockColor()), state);
}

// Mask 5 selects buttons 1 and 3 and deselects 2 and 4. Set editableState first, since it decides
// here which buttons turn amber.
void CustomAlertView::setButtonSelectedWithState(unsigned stat)
{
    for (int tag = 1; tag <= 4; ++tag) {
        UIButton* b = quarterButton(tag);
        if (!b) continue;
        b->setSelected(stat & (1u << (tag - 1)));
        if (editableState & (1u << (tag - 1))) paintLocked(b);
    }
}

void CustomAlertView::setButtonSelectedAtIndex(int tag)
{
    // The range test keeps out the OK button, tag 5, and keeps the shift below valid.
    UIButton* b = tag >= 1 && tag <= 4 ? quarterButton(tag) : nullptr;
    if (!b) return;
    b->setSelected(true);
    if (editableState & (1u << (tag - 1))) paintLocked(b);
}

void CustomAlertView::buttonClicked(const id& sender)
{
    auto* b = dynamic_cast<UIButton*>(sender.get());
    if (!b || b->tag() < 1 || b->tag() > 4) return;
    // A tap on a locked quarter leaves its selection alone, so okClicked() still reports the state
    // it was given.
    if (editableState & (1u << (b->tag() - 1)))
        paintLocked(b);
    else
        b->setSelected(!b->selected());
}

void CustomAlertView::okClicked(const id&)
{
    // Holds the chooser in case dismissal drops the last other reference, since its buttons and
    // this are used afterwards.
    auto keep = self();
    dismissWithClickedButtonIndex(0, true);
    auto d = mdelegate.lock();
    if (!d) return;
    // Locked quarters count like free ones: buttons 1 and 4 selected give 1 + 8 = 9.
    unsigned stat = 0;
    for (int tag = 1; tag <= 4; ++tag)
        if (UIButton* b = quarterButton(tag); b && b->selected()) stat |= 1u << (tag - 1);
    NX_LOG("state:%i", stat);
    d->CustomAlertView_buttonClicked(this, stat);
}

// ---- Popup panel ------------------------------------------------------------

std::shared_ptr<TimeLimitQuarterView> TimeLimitQuarterView::initWithFrame(CGRect frame)
{
    auto panel = UIView::initWithFrame<TimeLimitQuarterView>(frame);
    panel->initUI();
    return panel;
}

void TimeLimitQuarterView::initUI()
{
    // If the image is missing, the background stays as it was.
    if (auto pattern = UIImage::imageNamed("TimeHourBg")) setBackgroundColor(UIColor::colorWithPatternImage(pattern));
    struct { const char* key; CGFloat x; SEL action; } buttons[] = {
        {"timelimitquarterview_ok", 10, NX_SEL0(TimeLimitQuarterView, btnOkClicked)},
        {"timelimitquarterview_cancel", 180, NX_SEL0(TimeLimitQuarterView, btnCancelClicked)},
    };
    for (auto& button : buttons) {
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        b->setFrame(CGRectMake(button.x, 215, 100, 40));
        b->setBackgroundImage(UIImage::imageNamed("button_vesk"), UIControlStateNormal);
        b->titleLabel()->font = UIFont::boldSystemFontOfSize(15);
        b->setTitle(L(button.key), UIControlStateNormal);
        b->addTarget(shared_from_this(), button.action, UIControlEventTouchUpInside);
        addSubview(b);
    }
}

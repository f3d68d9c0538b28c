/*
 * Puts a panel with four quarter buttons, an OK button and a legend into an otherwise empty alert.
 * The caller sets editableState first and then the selection, because the setters paint the locked
 * quarters as they go. Taps only switch the buttons' selected state; OK closes the box, gathers
 * that state into a mask and passes it to mdelegate, which is separate from the alert's own
 * delegate.
 */
#include "app/CustomAlertView.h"

#include "app/CustomButton.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UIImage.h"
#include "ui/UIImageCategories.h"

std::shared_ptr<CustomAlertView> CustomAlertView::init(const std::shared_ptr<UIAlertViewDelegate>& delegate)
{
    // The message is only blank lines, as the content is drawn by build. That runs as a second
    // step because the button targets need shared_from_this, which works only once a shared
    // pointer owns the object.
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
    // The buttons and labels are added beside the panel, not inside it, so they stay fully opaque.
    panel->setAlpha(0.75);
    addSubview(panel);

    const char* titles[] = {"15", "30", "45", "60"};
    for (int tag = 1; tag <= 4; ++tag) {
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        // Four widths of 66 from x = 10 end at 274, within the 280 of the panel.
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
    // From here on the legend: the plain middle image stands for allowed, the "_down" one for
    // forbidden.
    addSubview(chooserLabel(CGRectMake(180, 100, 30, 22), L("calertview_allow"), 10));
    auto allowed = UIImageView::initWithImage(UIImage::imageNamed("TimeHour_midle"));
    allowed->setFrame(CGRectMake(150, 102, 30, 15));
    addSubview(allowed);
    addSubview(chooserLabel(CGRectMake(242, 100, 30, 22), L("calertview_forbidden"), 10));
    auto forbidden = UIImageView::initWithImage(UIImage::imageNamed("TimeHour_midle_down"));
    forbidden->setFrame(CGRectMake(212, 102, 30, 15));
    addSubview(forbidden);
}

// Looks through the direct subviews and skips a view that has the tag but is not a button; gives
// null when none fits.
UIButton* CustomAlertView::quarterButton(int tag) const
{
    for (const auto& v : subviews())
        if (v->tag() == tag)
            if (auto* b = dynamic_cast<UIButton*>(v.get())) return b;
    return nullptr;
}

// Paints the background for the button's present state only, so it has to be called after the
// selection is set.
void CustomAlertView::paintLocked(UIButton* button)
{
    auto state = button->selected() ? UIControlStateSelected : UIControlStateNormal;
    button->setBackgroundImage(createImageWithColor(quarterLockColor()), state);
}

void CustomAlertView::setButtonSelectedWithState(unsigned stat)
{
    for (int tag = 1; tag <= 4; ++tag) {
        UIButton* b = quarterButton(tag);
        if (!b) continue;
        // Bit tag - 1 belongs to each button: a mask of 5 selects tags 1 and 3, "15" and "45", and
        // clears the other two.
        b->setSelected(stat & (1u << (tag - 1)));
        if (editableState & (1u << (tag - 1))) paintLocked(b);
    }
}

// Adds one quarter to the selection and leaves the others as they are; a tag outside 1 to 4 is
// ignored.
void CustomAlertView::setButtonSelectedAtIndex(int tag)
{
    UIButton* b = tag >= 1 && tag <= 4 ? quarterButton(tag) : nullptr;
    if (!b) return;
    b->setSelected(true);
    if (editableState & (1u << (tag - 1))) paintLocked(b);
}

void CustomAlertView::buttonClicked(const id& sender)
{
    auto* b = dynamic_cast<UIButton*>(sender.get());
    if (!b || b->tag() < 1 || b->tag() > 4) return;
    // A set bit in editableState means locked, despite the name: such a quarter keeps its
    // selection and is only painted again.
    if (editableState & (1u << (b->tag() - 1)))
        paintLocked(b);
    else
        b->setSelected(!b->selected());
}

void CustomAlertView::okClicked(const id&)
{
    // Closing the box may drop its last owner, and the buttons are still read below.
    auto keep = self();
    dismissWithClickedButtonIndex(0, true);
    auto d = mdelegate.lock();
    if (!d) return;
    unsigned stat = 0;
    // The reverse of setButtonSelectedWithState: with tags 2 and 3 selected the mask is 2 + 4 = 6.
    for (int tag = 1; tag <= 4; ++tag)
        if (UIButton* b = quarterButton(tag); b && b->selected()) stat |= 1u << (tag - 1);
    NX_LOG("state:%i", stat);
    d->CustomAlertView_buttonClicked(this, stat);
}

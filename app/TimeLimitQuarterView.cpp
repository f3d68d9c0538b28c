/*
 * Builds a small popup panel with a patterned background and an OK and a Cancel button, laid out
 * at fixed points, where each button's action leads back to the panel itself.
 */
#include "app/TimeLimitQuarterView.h"

#include "app/ScreenKit.h"
#include "platform/uikit/UIImage.h"

std::shared_ptr<TimeLimitQuarterView> TimeLimitQuarterView::initWithFrame(CGRect frame)
{
    auto panel = UIView::initWithFrame<TimeLimitQuarterView>(frame);
    // The buttons take `shared_from_this()` as their target, so they can only be added once a
    // shared pointer owns the panel.
    panel->initUI();
    return panel;
}

void TimeLimitQuarterView::initUI()
{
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

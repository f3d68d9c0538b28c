#pragma once
#include <memory>
#include <vector>

#include "platform/uikit/NXShown.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIBarStyle.h"
#include "platform/uikit/UIView.h"

// A bar showing bar button items as views laid out from the left.
class UIToolbar : public UIView {
public:
    static std::shared_ptr<UIToolbar> initWithFrame(CGRect frame) { return UIView::initWithFrame<UIToolbar>(frame); }
    NXShown<UIToolbar, UIBarStyle> barStyle{this, UIBarStyleDefault};
    NXShown<UIToolbar, std::shared_ptr<UIColor>> tintColor{this, nullptr};
    // A navigation controller lays its content out under a translucent bar.
    bool translucent() const { return translucent_; }
    void setTranslucent(bool t);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    // A vertical gradient in the bar style's colours (the tint's, when set).
    void drawRect(CGRect rect) override;

private:
    std::vector<std::shared_ptr<UIBarButtonItem>> items_;
    bool translucent_ = false;
};

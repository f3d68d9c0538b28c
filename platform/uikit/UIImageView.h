#pragma once
// A picture placed in the view by its content mode.

#include <memory>

#include "platform/uikit/NXShown.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

class UIImageView : public UIView {
public:
    UIImageView() { setUserInteractionEnabled(false); }
    static std::shared_ptr<UIImageView> initWithImage(std::shared_ptr<UIImage> image);
    static std::shared_ptr<UIImageView> initWithFrame(CGRect frame) { return UIView::initWithFrame<UIImageView>(frame); }
    NXShown<UIImageView, std::shared_ptr<UIImage>> image{this, nullptr};
    NXShown<UIImageView, std::shared_ptr<UIImage>> highlightedImage{this, nullptr};
    NXShown<UIImageView, bool> highlighted{this, false};
    // Drawn again even when the image is the one shown (its pixels changed).
    void setImage(std::shared_ptr<UIImage> i) { image = std::move(i); setNeedsDisplay(); }
    // The image placed by the content mode.
    void drawRect(CGRect rect) override;
};

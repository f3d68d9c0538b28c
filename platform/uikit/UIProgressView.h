#pragma once
// A track filled up to how far something has come.

#include "platform/uikit/UIView.h"

enum UIProgressViewStyle : NSInteger { UIProgressViewStyleDefault = 0, UIProgressViewStyleBar = 1 };

class UIProgressView : public UIView {
public:
    static std::shared_ptr<UIProgressView> initWithProgressViewStyle(UIProgressViewStyle style);
    UIProgressViewStyle progressViewStyle = UIProgressViewStyleDefault;
    float progress() const { return progress_; }
    // Kept within 0 .. 1.
    void setProgress(float p) { progress_ = p < 0 ? 0 : (p > 1 ? 1 : p); setNeedsDisplay(); }
    // A rounded track filled up to the progress.
    void drawRect(CGRect rect) override;

private:
    float progress_ = 0;
};

#pragma once
// Text in one or more lines, drawn in the label's font, colours and alignment.

#include <memory>

#include "platform/uikit/NXShown.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UIView.h"

class UILabel : public UIView {
public:
    UILabel() { setUserInteractionEnabled(false); }
    static std::shared_ptr<UILabel> initWithFrame(CGRect frame) { return UIView::initWithFrame<UILabel>(frame); }
    NSString text() const { return text_; }
    virtual void setText(const NSString& t) { text_ = t; setNeedsDisplay(); }
    NXShown<UILabel, std::shared_ptr<UIFont>> font{this, UIFont::systemFontOfSize(17)};
    NXShown<UILabel, std::shared_ptr<UIColor>> textColor{this, UIColor::blackColor()};
    NXShown<UILabel, std::shared_ptr<UIColor>> highlightedTextColor{this, nullptr};
    // Drawn first, offset by shadowOffset, when set.
    NXShown<UILabel, std::shared_ptr<UIColor>> shadowColor{this, nullptr};
    NXShown<UILabel, CGSize> shadowOffset{this, CGSizeMake(0, -1)};
    NXShown<UILabel, UITextAlignment> textAlignment{this, UITextAlignmentLeft};
    NXShown<UILabel, UILineBreakMode> lineBreakMode{this, UILineBreakModeTailTruncation};
    NXShown<UILabel, NSInteger> numberOfLines{this, 1};
    // A one-line label whose text is wider than it draws the text smaller,
    // down to minimumFontSize (0: as small as it takes), before cutting it.
    NXShown<UILabel, bool> adjustsFontSizeToFitWidth{this, false};
    NXShown<UILabel, CGFloat> minimumFontSize{this, 0};
    NXShown<UILabel, bool> highlighted{this, false};
    // The text centred vertically, in as many lines as numberOfLines allows
    // (0: as many as fit).
    void drawRect(CGRect rect) override;

private:
    NSString text_;
};

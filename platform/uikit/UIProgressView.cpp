#include "platform/uikit/UIProgressView.h"

std::shared_ptr<UIProgressView> UIProgressView::initWithProgressViewStyle(UIProgressViewStyle style)
{
    auto v = UIView::initWithFrame<UIProgressView>(CGRectMake(0, 0, 150, 9));
    v->progressViewStyle = style;
    return v;
}

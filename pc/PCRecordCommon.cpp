#include "pc/PCRecordCommon.h"

#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "pc/RequestTimeSelect.h"
#include "protocol/AnalysisReturnMessage.h"
#include "protocol/GetCapture.h"
#include "protocol/Internet.h"
#include "protocol/Constant.h"
#include "protocol/ServiceConfig.h"

std::shared_ptr<UILabel> titleLabel(const NSString& text)
{
    auto label = whiteLabel(CGRectMake(0, 0, 200, 44), 12);
    label->textAlignment = UITextAlignmentCenter;
    label->setText(text);
    return label;
}

std::shared_ptr<UILabel> addLabel(UIView* parent, CGRect frame, CGFloat size, std::shared_ptr<UIColor> color)
{
    auto l = UILabel::initWithFrame(frame);
    l->font = UIFont::systemFontOfSize(size);
    l->textColor = std::move(color);
    l->setBackgroundColor(UIColor::clearColor());
    parent->addSubview(l);
    return l;
}

bool inRecordDayWindow(const NSString& day)
{
    // The service's day runs on the service's clock: a login before the
    // service's midnight has the next day after it, whatever the parent's
    // clock says.
    const auto days = RequestTimeSelect::daysBefore(day, Constant::serverDay());
    return days && *days >= 0 && *days < RequestTimeSelect::kWindowDays;
}

bool namesOwnDomain(const NSString& text)
{
    return text.isNil() || text.rangeOfString(ServiceConfig::ownDomain()).location != NSNotFound;
}

NSString clockPartOfVisit(const NSString& visitedTime)
{
    return visitedTime.length() < 10 ? visitedTime : visitedTime.substringFromIndex(10);
}

bool sameRecord(const id& a, const id& b)
{
    if (auto x = std::dynamic_pointer_cast<InternetMessage>(a)) {
        auto y = std::dynamic_pointer_cast<InternetMessage>(b);
        return y && x->url() == y->url() && x->visitedTime() == y->visitedTime() && x->count() == y->count();
    }
    if (auto x = std::dynamic_pointer_cast<GameMessage>(a)) {
        auto y = std::dynamic_pointer_cast<GameMessage>(b);
        return y && x->gameName() == y->gameName() && x->procName() == y->procName() &&
               x->visitedTime() == y->visitedTime() && x->number() == y->number();
    }
    if (auto x = std::dynamic_pointer_cast<AnalysisMessage>(a)) {
        auto y = std::dynamic_pointer_cast<AnalysisMessage>(b);
        return y && x->type() == y->type() && x->num() == y->num();
    }
    if (auto x = std::dynamic_pointer_cast<CaptureMessage>(a)) {
        auto y = std::dynamic_pointer_cast<CaptureMessage>(b);
        return y && x->picName() == y->picName() && x->picPath() == y->picPath() && x->captureTime() == y->captureTime();
    }
    return a == b;
}

NSString orText(const NSString& text, const char* key) { return text.isNil() || text == "" ? L(key) : text; }

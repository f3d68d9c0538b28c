#include "platform/uikit/NXKeyboardKey.h"

#include "platform/uikit/CoreGraphics.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr CGFloat kCornerRadius = 5;

// Characters in the phone's key size, the shift and delete arrows a little
// smaller, the keys with words in small bold.
std::shared_ptr<UIFont> fontFor(NXKeyboardKey::Kind kind)
{
    switch (kind) {
    case NXKeyboardKey::Kind::Character:
        return UIFont::systemFontOfSize(22);
    case NXKeyboardKey::Kind::Shift:
    case NXKeyboardKey::Kind::Delete:
        return UIFont::systemFontOfSize(20);
    default:
        return UIFont::boldSystemFontOfSize(15);
    }
}

}  // namespace

std::shared_ptr<NXKeyboardKey> NXKeyboardKey::key(Kind kind, const NSString& label, CGRect frame)
{
    auto key = UIView::initWithFrame<NXKeyboardKey>(frame);
    key->kind_ = kind;
    key->setBackgroundColor(UIColor::clearColor());
    key->label_ = UILabel::initWithFrame(key->bounds());
    key->label_->setBackgroundColor(UIColor::clearColor());
    key->label_->textAlignment = UITextAlignmentCenter;
    key->label_->textColor = UIColor::colorWithWhite(0.12, 1);
    key->label_->font = fontFor(kind);
    key->label_->setText(label);
    key->addSubview(key->label_);
    return key;
}

NSString NXKeyboardKey::label() const { return label_->text(); }

void NXKeyboardKey::setLabel(const NSString& label) { label_->setText(label); }

void NXKeyboardKey::layoutSubviews()
{
    // The label sits a point high on the face, over the face's shadow.
    label_->setFrame(CGRectMake(0, 0, bounds().size.width, bounds().size.height - 1));
}

void NXKeyboardKey::drawRect(CGRect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    const CGRect face = CGRectMake(0, 0, bounds().size.width, bounds().size.height - 1);
    // The shadow under the face's bottom edge.
    CGContextSetRGBFillColor(c, 0.29, 0.31, 0.34, 1);
    CGContextBeginPath(c);
    NXContextAddRoundedRect(c, CGRectOffset(face, 0, 1), kCornerRadius, kCornerRadius);
    CGContextFillPath(c);
    // Light grey; the keys that act a shade darker; held or on, darker still.
    const bool acts = kind_ != Kind::Character && kind_ != Kind::Space;
    const CGFloat white = highlighted() || selected() ? 0.62 : acts ? 0.78 : 0.96;
    CGContextSetRGBFillColor(c, white, white, white, 1);
    CGContextBeginPath(c);
    NXContextAddRoundedRect(c, face, kCornerRadius, kCornerRadius);
    CGContextFillPath(c);
}

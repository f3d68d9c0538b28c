#include "platform/uikit/UIButton.h"

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type)
{
    auto b = UIButton::initWithFrame(CGRectZero);
    b->type_ = type;
    return b;
}

template <class T>
T UIButton::forState(const std::map<NSUInteger, T>& m, UIControlState state)
{
    auto it = m.find(state);
    if (it != m.end()) return it->second;
    it = m.find(UIControlStateNormal);
    return it != m.end() ? it->second : T();
}

void UIButton::setTitle(const NSString& title, UIControlState state) { titles_[state] = title; refresh(); }
NSString UIButton::titleForState(UIControlState state) const { return forState(titles_, state); }
void UIButton::setTitleColor(std::shared_ptr<UIColor> color, UIControlState state) { titleColors_[state] = std::move(color); refresh(); }
std::shared_ptr<UIColor> UIButton::titleColorForState(UIControlState state) const { return forState(titleColors_, state); }
void UIButton::setImage(std::shared_ptr<UIImage> image, UIControlState state) { images_[state] = std::move(image); refresh(); }
std::shared_ptr<UIImage> UIButton::imageForState(UIControlState state) const { return forState(images_, state); }
void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state) { backgrounds_[state] = std::move(image); refresh(); }
std::shared_ptr<UIImage> UIButton::backgroundImageForState(UIControlState state) const { return forState(backgrounds_, state); }

UILabel* UIButton::titleLabel()
{
    if (!titleLabel_) {
        titleLabel_ = UILabel::initWithFrame(bounds());
        titleLabel_->textAlignment = UITextAlignmentCenter;
        titleLabel_->font = UIFont::boldSystemFontOfSize(15);
        titleLabel_->textColor = type_ == UIButtonTypeCustom ? UIColor::whiteColor() : UIColor::colorWithRed(0.22, 0.33, 0.53, 1);
        addSubview(titleLabel_);
        refresh();
    }
    return titleLabel_.get();
}

UIImageView* UIButton::imageView()
{
    if (!imageView_) {
        imageView_ = UIImageView::initWithFrame(bounds());
        addSubview(imageView_);
        refresh();
    }
    return imageView_.get();
}

// The label and image view show the current state's values.
void UIButton::refresh()
{
    setNeedsDisplay();
    setNeedsLayout();
    if (!titleLabel_ && !currentTitle().isNil()) titleLabel();
    if (!imageView_ && currentImage()) imageView();
    if (titleLabel_) {
        titleLabel_->setText(currentTitle());
        if (auto c = titleColorForState(static_cast<UIControlState>(state()))) titleLabel_->textColor = c;
    }
    if (imageView_) imageView_->image = currentImage();
}

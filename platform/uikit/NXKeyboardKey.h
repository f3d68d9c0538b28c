#pragma once
// A key of the phone's keyboard: a light grey face with rounded corners and
// a dark label, darker while a finger holds it or, for the shift key, while
// it is on (selected). What it does is its
// keyboard's: a tap sends touch-up-inside as any control's.

#include <memory>

#include "platform/uikit/UIControl.h"

class UILabel;

class NXKeyboardKey : public UIControl {
public:
    enum class Kind { Character, Space, Shift, Delete, Page, Return };

    static std::shared_ptr<NXKeyboardKey> key(Kind kind, const NSString& label, CGRect frame);

    Kind kind() const { return kind_; }
    NSString label() const;
    void setLabel(const NSString& label);

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;

private:
    Kind kind_ = Kind::Character;
    std::shared_ptr<UILabel> label_;
};

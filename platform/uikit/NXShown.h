#pragma once

#include <type_traits>
#include <utility>

// A public field of what a view or layer shows, assigned as the platform's
// properties are (`label->font = f`): an assignment that changes the value
// asks the owner to be drawn again (its setNeedsDisplay), so that the window
// never keeps the old pixels. Read as the value itself.
template <class Owner, class T>
class NXShown {
public:
    NXShown(Owner* owner, T value) : owner_(owner), value_(std::move(value)) {}
    NXShown(const NXShown&) = delete;
    NXShown& operator=(const NXShown& other) { return *this = other.value_; }
    NXShown& operator=(T value)
    {
        if (value == value_) return *this;
        value_ = std::move(value);
        owner_->setNeedsDisplay();
        return *this;
    }
    const T& get() const { return value_; }
    operator const T&() const { return value_; }
    const T& operator->() const { return value_; }
    explicit operator bool() const
        requires std::is_class_v<T> && std::is_constructible_v<bool, const T&>
    {
        return static_cast<bool>(value_);
    }
    // Values compared as the value's own type compares them (shared pointers
    // with nullptr or another pointer).
    friend bool operator==(const NXShown& a, const T& b)
        requires std::is_class_v<T>
    {
        return a.value_ == b;
    }

private:
    Owner* owner_;
    T value_;
};

#pragma once
// A hardware keyboard's keys as the responder chain sees them: a press of a
// key with the modifiers held, delivered to the first responder and passed up
// the chain when not handled. The desktop's Ctrl arrives as the phone
// keyboard's Command, as its editing shortcuts are Command ones.

#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/NSString.h"

// The keys' usage codes (the USB HID keyboard page) the system looks at.
enum UIKeyboardHIDUsage : NSInteger {
    UIKeyboardHIDUsageKeyboardA = 0x04,
    UIKeyboardHIDUsageKeyboardC = 0x06,
    UIKeyboardHIDUsageKeyboardV = 0x19,
    UIKeyboardHIDUsageKeyboardX = 0x1B,
    UIKeyboardHIDUsageKeyboardReturnOrEnter = 0x28,
    UIKeyboardHIDUsageKeyboardDeleteOrBackspace = 0x2A,
    UIKeyboardHIDUsageKeyboardTab = 0x2B,
    UIKeyboardHIDUsageKeyboardHome = 0x4A,
    UIKeyboardHIDUsageKeyboardDeleteForward = 0x4C,
    UIKeyboardHIDUsageKeyboardEnd = 0x4D,
    UIKeyboardHIDUsageKeyboardRightArrow = 0x4F,
    UIKeyboardHIDUsageKeyboardLeftArrow = 0x50,
};

enum UIKeyModifierFlags : NSInteger {
    UIKeyModifierShift = 1 << 17,
    UIKeyModifierControl = 1 << 18,
    UIKeyModifierAlternate = 1 << 19,
    UIKeyModifierCommand = 1 << 20,
};

class UIKey : public NSObject {
public:
    UIKey(UIKeyboardHIDUsage keyCode, NSInteger modifierFlags) : keyCode_(keyCode), modifierFlags_(modifierFlags) {}
    UIKeyboardHIDUsage keyCode() const { return keyCode_; }
    NSInteger modifierFlags() const { return modifierFlags_; }

private:
    UIKeyboardHIDUsage keyCode_;
    NSInteger modifierFlags_;
};

class UIPress : public NSObject {
public:
    explicit UIPress(std::shared_ptr<UIKey> key) : key_(std::move(key)) {}
    const std::shared_ptr<UIKey>& key() const { return key_; }

private:
    std::shared_ptr<UIKey> key_;
};

using NSSetOfPresses = std::vector<std::shared_ptr<UIPress>>;

class UIPressesEvent : public NSObject {
public:
    explicit UIPressesEvent(NSSetOfPresses presses) : presses_(std::move(presses)) {}
    const NSSetOfPresses& allPresses() const { return presses_; }

private:
    NSSetOfPresses presses_;
};

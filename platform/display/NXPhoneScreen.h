#pragma once
// The phone's screen in points, as the window shows it.

#include "platform/uikit/UIGeometry.h"

inline constexpr CGSize kNXPhoneScreen{320, 480};

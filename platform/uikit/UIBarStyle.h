#pragma once
// The bars' styles, and the face a bar of a style draws.

#include <memory>

#include "platform/foundation/NSObject.h"
#include "platform/uikit/UIGeometry.h"

class UIColor;

enum UIBarStyle : NSInteger { UIBarStyleDefault = 0, UIBarStyleBlack = 1, UIBarStyleBlackOpaque = 1, UIBarStyleBlackTranslucent = 2 };

// Draws a bar's face into the current context: a vertical gradient in the
// bar style's colours, or the tint's, see-through when translucent.
void NXDrawBarFace(CGRect bounds, UIBarStyle barStyle, const std::shared_ptr<UIColor>& tintColor, bool translucent);

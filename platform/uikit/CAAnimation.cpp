/*
 * Defines the text constants that name an animation's fill modes and a transition's types and
 * directions, compared by their text.
 */
#include "platform/uikit/CAAnimation.h"

const NSString kCAFillModeForwards = "forwards";
const NSString kCAFillModeBoth = "both";
const NSString kCATransitionFade = "fade";
const NSString kCATransitionPush = "push";
const NSString kCATransitionMoveIn = "moveIn";
const NSString kCATransitionFromLeft = "fromLeft";
const NSString kCATransitionFromRight = "fromRight";
const NSString kCATransitionFromTop = "fromTop";
const NSString kCATransitionFromBottom = "fromBottom";

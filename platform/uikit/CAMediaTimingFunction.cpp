/*
 * Defines the text constants that name the timing curves, compared by their text.
 */
#include "platform/uikit/CAMediaTimingFunction.h"

const NSString kCAMediaTimingFunctionEaseIn = "easeIn";
const NSString kCAMediaTimingFunctionEaseOut = "easeOut";
const NSString kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
const NSString kCAMediaTimingFunctionLinear = "linear";

#pragma once
// What the phone screens share besides the menus' parts (app/MenuParts.h).

#include <memory>

#include "platform/uikit/UIView.h"

// The service's "yyyy-MM-dd HH:mm:ss" written as "yyyy-MM-dd", as the service
// wrote it (no zone conversion); empty when it does not read.
NSString dayOf(const NSString& time);

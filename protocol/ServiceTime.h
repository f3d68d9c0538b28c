#pragma once
// The times the service writes, "yyyy-MM-dd HH:mm:ss" (at times its date
// alone), are its own clock's: a civil time with no zone. They are read and
// written as such, never through the parent's zone, so a time the parent's
// clocks skip or repeat (a change to or from summer time) still reads as the
// service wrote it.

#include <chrono>
#include <optional>

#include "platform/foundation/NSString.h"

// The civil time of a "yyyy-MM-dd HH:mm:ss" text; none for any other text.
std::optional<std::chrono::local_seconds> serviceTimeFromString(const NSString& text);
// The day a "yyyy-MM-dd..." text begins with (a date alone, or followed by a
// blank or "T"); none when it names no day.
std::optional<std::chrono::local_days> serviceDayFromString(const NSString& text);

// "yyyy-MM-dd", "HH:mm".
NSString serviceDayString(std::chrono::local_days day);
NSString serviceClockString(std::chrono::local_seconds time);

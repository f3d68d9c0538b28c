#pragma once
// A pointer event's time. SDL stamps an event when it reads it from the
// display, so a click read after a busy frame would look later than it
// was made (a double click two taps, a click a hold); the X server's own
// time of the event, told just before it, is taken where there is one.

#include <cstdint>
#include <optional>

#include "platform/foundation/NSObject.h"

struct SDL_SysWMmsg;

class NXServerTime {
public:
    // The window-manager message SDL hands on before the pointer event it carries.
    void note(const SDL_SysWMmsg* msg);
    NSTimeInterval seconds(uint32_t eventTimestamp) const { return (serverTime_ ? *serverTime_ : eventTimestamp) / 1000.0; }

private:
    std::optional<uint32_t> serverTime_;  // milliseconds, of the last pointer event the X server told
};

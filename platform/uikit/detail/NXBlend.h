#pragma once
// Premultiplied pixels laid over others as pixman's OVER lays them, to its
// rounding, in the widest lanes the processor has. Laying is right for every
// pixel, clear and opaque ones included (a clear one leaves what lies under
// it, an opaque one replaces it), so a caller that knows which pixels are
// which may copy instead where it is cheaper, and may let a short run of
// blended pixels reach over its neighbours to fill whole lanes.

#include <cstdint>

namespace nxblend {

// `count` pixels of `over` laid on as many of `under` into `out`, which may
// be `under` itself (not otherwise overlapping). The `spare` pixels after
// them may be laid too where that fills a lane (out of `over` on `under`
// into `out`, as the first `count`).
using LayOver = void (*)(uint32_t* out, const uint32_t* over, const uint32_t* under, int count, int spare);

// The widest way this processor has.
void layOver(uint32_t* out, const uint32_t* over, const uint32_t* under, int count, int spare);

// Each way by the pixels its lanes hold (1, 4 or 8), so that tests can hold
// every one against pixman; none where the processor lacks it.
LayOver layOverIn(int lanes);

}  // namespace nxblend

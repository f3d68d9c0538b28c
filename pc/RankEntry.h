#pragma once

#include "platform/foundation/NSString.h"

// One ranked site or program and its count.
struct RankEntry {
    NSString name;
    long long count = 0;
};

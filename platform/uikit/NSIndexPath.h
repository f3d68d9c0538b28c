#pragma once
// Where a row is: its section and its row in the section.

#include "platform/foundation/NSObject.h"

struct NSIndexPath {
    NSInteger section = 0;
    NSInteger row = 0;
    static NSIndexPath indexPathForRow(NSInteger row, NSInteger section) { return {section, row}; }
    auto operator<=>(const NSIndexPath&) const = default;
};

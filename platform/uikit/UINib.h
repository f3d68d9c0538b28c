#pragma once
// Interface files, registered by name.

#include <functional>
#include <vector>

#include "platform/foundation/NSString.h"

// An interface file is C++ code registered under the file's name: it creates
// the top-level objects, sets the owner's outlets (with their tags) and wires
// the actions.
class UINib {
public:
    using Builder = std::function<std::vector<id>(NSObject* owner)>;
    static void registerNib(const NSString& name, Builder builder);
    static bool exists(const NSString& name);
    // The top-level objects of the file; empty when there is no such file.
    static std::vector<id> loadNibNamed(const NSString& name, NSObject* owner);
};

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

// An owner's interface file, registered by its class: the file wires the
// owner's actions, which a class keeps out of public reach (a finger reaches
// them through its controls, never a caller by hand), so the class befriends
// its file (friend struct UINibFile<Owner>) as the platform's loader reaches
// any method by its name. The file is the specialised `registered`'s
// initialiser in the owner's source.
template <class Owner>
struct UINibFile {
    static const bool registered;
};

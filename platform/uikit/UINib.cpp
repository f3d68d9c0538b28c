/*
 * Maps interface file names to builder functions and runs the matching builder on request.
 */
#include "platform/uikit/UINib.h"

#include <map>

static std::map<NSString, UINib::Builder>& nibs()
{
    // Built on first call, so registrations made during static initialisation work in whatever
    // order the source files are initialised.
    static std::map<NSString, UINib::Builder> registry;
    return registry;
}

void UINib::registerNib(const NSString& name, Builder builder) { nibs()[name] = std::move(builder); }
bool UINib::exists(const NSString& name) { return nibs().count(name) != 0; }

std::vector<id> UINib::loadNibNamed(const NSString& name, NSObject* owner)
{
    auto it = nibs().find(name);
    if (it == nibs().end()) return {};
    auto builder = it->second;  // the builder may register further files
    return builder(owner);
}

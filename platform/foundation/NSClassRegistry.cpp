/*
 * Keeps a process-wide map from class names to factories, guarded by one lock for both registering
 * and lookup.
 */
#include "platform/foundation/NSClassRegistry.h"

#include <map>
#include <mutex>

namespace {

std::mutex& registryLock()
{
    static auto* lock = new std::mutex;  // never destroyed: threads still running at exit look up classes
    return *lock;
}

std::map<NSString, NXClassFactory>& classes()
{
    // Made on first use, so static initialisers in other source files can register in any order.
    static auto* map = new std::map<NSString, NXClassFactory>;
    return *map;
}

}  // namespace

void NXRegisterClass(const NSString& name, NXClassFactory make)
{
    std::lock_guard guard(registryLock());
    // A name registered again takes the later factory.
    classes()[name] = std::move(make);
}

NXClassFactory NSClassFromString(const NSString& name)
{
    std::lock_guard guard(registryLock());
    auto it = classes().find(name);
    return it == classes().end() ? NXClassFactory() : it->second;
}

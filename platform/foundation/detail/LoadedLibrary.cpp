#include "platform/foundation/detail/LoadedLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace nxloaded {

namespace {

[[noreturn]] void cannotLoad(const char* library, const char* what)
{
    std::fprintf(stderr, "%s cannot be loaded: %s\n", library, what ? what : "unknown error");
    std::abort();
}

}  // namespace

void* loadLibrary(const char* name)
{
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) cannotLoad(name, dlerror());
    return handle;
}

void* loadFunction(void* library, const char* libraryName, const char* function)
{
    void* found = dlsym(library, function);
    if (!found) cannotLoad(libraryName, dlerror());
    return found;
}

}  // namespace nxloaded

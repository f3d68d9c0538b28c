#include "platform/foundation/detail/LoadedLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace nxloaded {

namespace {

[[noreturn]] void cannotLoad(const char* library, const std::string& what)
{
    std::fprintf(stderr, "%s cannot be loaded: %s\n", library, what.c_str());
    std::abort();
}

std::string lastError()
{
    const char* what = dlerror();
    return what ? what : "unknown error";
}

std::string text(Version v)
{
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

}  // namespace

void* loadLibrary(const char* name)
{
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) cannotLoad(name, lastError());
    return handle;
}

void* loadFunction(void* library, const char* libraryName, const char* function)
{
    void* found = dlsym(library, function);
    if (!found) cannotLoad(libraryName, lastError());
    return found;
}

void requireVersion(const char* name, Version headers, Version found)
{
    if (Version{found.major, found.minor} < Version{headers.major, headers.minor})
        cannotLoad(name, "it is " + text(found) + ", older than the " + text(headers) + " this program was built with");
}

void failedToStart(const char* name)
{
    cannotLoad(name, "its start-up failed");
}

}  // namespace nxloaded

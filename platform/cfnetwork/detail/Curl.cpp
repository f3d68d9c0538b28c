#include "platform/cfnetwork/detail/Curl.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace nxcurl {

namespace {

// The library's name since its ABI last changed (2006).
constexpr const char* kLibrary = "libcurl.so.4";

[[noreturn]] void cannotLoad(const char* what)
{
    std::fprintf(stderr, "%s cannot be loaded: %s\n", kLibrary, what ? what : "unknown error");
    std::abort();
}

const Library* load()
{
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) cannotLoad(dlerror());
    // Never unloaded: handles it made may live until the process ends.
    auto* library = new Library;
#define NX_CURL_RESOLVE(name)                                                                                            \
    library->name = reinterpret_cast<decltype(library->name)>(dlsym(handle, "curl_" #name));                             \
    if (!library->name) cannotLoad(dlerror());
    NX_CURL_FUNCTIONS(NX_CURL_RESOLVE)
#undef NX_CURL_RESOLVE
    return library;
}

}  // namespace

const Library& curl()
{
    static const Library* const loaded = load();
    return *loaded;
}

}  // namespace nxcurl

#pragma once
// libpsl, the public suffix list, loaded the first time a cookie's domain is
// checked rather than with the program: it and the two libraries it brings
// (libidn2, libunistring) would be loaded before every start's first picture,
// though only a reply's cookies need them. Each member is the function of the
// same name: psl().psl_builtin() is psl_builtin().

#include <libpsl.h>

#include "platform/foundation/detail/LoadedLibrary.h"

namespace nxpsl {

// The library's soname since its first release (2014): the name the runtime
// package ships (the bare libpsl.so comes only with the development package).
inline constexpr const char* kLibrary = "libpsl.so.5";
static_assert(PSL_VERSION_MAJOR == 0, "these headers are not libpsl.so.5's");

#define NX_PSL_FUNCTIONS(X) X(psl_latest) X(psl_builtin) X(psl_is_public_suffix2)

struct Library {
    static constexpr const char* kSoname = kLibrary;
    static constexpr nxloaded::Version kHeaders{PSL_VERSION_MAJOR, PSL_VERSION_MINOR, PSL_VERSION_PATCH};
    static nxloaded::Version versionOf(void* handle);
    explicit Library(void* handle);
    bool start() const { return true; }

    NX_PSL_FUNCTIONS(NX_LOADED_FUNCTION)
};

// libpsl, loaded by the first call on any thread.
const Library& psl();

}  // namespace nxpsl

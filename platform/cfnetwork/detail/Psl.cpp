#include "platform/cfnetwork/detail/Psl.h"

#include <cstdio>

namespace nxpsl {

nxloaded::Version Library::versionOf(void* handle)
{
    auto getVersion =
        reinterpret_cast<decltype(&::psl_get_version)>(nxloaded::loadFunction(handle, kLibrary, "psl_get_version"));
    nxloaded::Version version;
    std::sscanf(getVersion(), "%u.%u.%u", &version.major, &version.minor, &version.patch);  // "0.21.2"
    return version;
}

Library::Library(void* handle)
{
#define NX_PSL_LOAD(name) NX_LOAD_FUNCTION(*this, handle, kLibrary, name)
    NX_PSL_FUNCTIONS(NX_PSL_LOAD)
#undef NX_PSL_LOAD
}

const Library& psl()
{
    return nxloaded::loaded<Library>();
}

}  // namespace nxpsl

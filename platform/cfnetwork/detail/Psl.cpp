#include "platform/cfnetwork/detail/Psl.h"

namespace nxpsl {

namespace {

const Library* load()
{
    void* handle = nxloaded::loadLibrary(kLibrary);
    auto* library = new Library;
#define NX_PSL_LOAD(name) NX_LOAD_FUNCTION(*library, handle, kLibrary, name)
    NX_PSL_FUNCTIONS(NX_PSL_LOAD)
#undef NX_PSL_LOAD
    return library;
}

}  // namespace

const Library& psl()
{
    static const Library* const loaded = load();
    return *loaded;
}

}  // namespace nxpsl

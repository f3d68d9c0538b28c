#include "platform/cfnetwork/detail/Curl.h"

#include "platform/foundation/detail/LoadedLibrary.h"

namespace nxcurl {

namespace {

const Library* load()
{
    void* handle = nxloaded::loadLibrary(kLibrary);
    auto* library = new Library;
#define NX_CURL_RESOLVE(name)                                                                                            \
    library->name = reinterpret_cast<decltype(library->name)>(nxloaded::loadFunction(handle, kLibrary, "curl_" #name));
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

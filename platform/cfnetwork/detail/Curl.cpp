/*
 * Resolves libcurl's functions from the loaded library by name, "curl_" plus the member's name,
 * and publishes the finished table for curl() to read.
 */
#include "platform/cfnetwork/detail/Curl.h"

namespace nxcurl {

namespace {

void* function(void* handle, const char* name)
{
    return nxloaded::loadFunction(handle, kLibrary, name);
}

}  // namespace

nxloaded::Version Library::versionOf(void* handle)
{
    auto versionInfo = reinterpret_cast<decltype(&::curl_version_info)>(function(handle, "curl_version_info"));
    const unsigned number = versionInfo(CURLVERSION_NOW)->version_num;  // 0xXXYYZZ
    // For example, 0x080500 splits into 8, 5 and 0.
    return {number >> 16, (number >> 8) & 0xff, number & 0xff};
}

Library::Library(void* handle)
{
#define NX_CURL_RESOLVE(name) this->name = reinterpret_cast<decltype(this->name)>(function(handle, "curl_" #name));
    NX_CURL_FUNCTIONS(NX_CURL_RESOLVE)
#undef NX_CURL_RESOLVE
}

bool Library::start() const
{
    return global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

const Library& load()
{
    const Library& library = nxloaded::loaded<Library>();
    // The release store pairs with the acquire load in curl(), so a thread that sees the pointer
    // also sees the members filled in.
    gLoaded.store(&library, std::memory_order_release);
    return library;
}

}  // namespace nxcurl

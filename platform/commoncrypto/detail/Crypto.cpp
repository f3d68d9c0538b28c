#include "platform/commoncrypto/detail/Crypto.h"

namespace nxcrypto {

nxloaded::Version Library::versionOf(void* handle)
{
    nxloaded::Version version;
#define NX_CRYPTO_VERSION(part)                                                                                         \
    version.part = reinterpret_cast<decltype(&::OPENSSL_version_##part)>(                                               \
        nxloaded::loadFunction(handle, kLibrary, "OPENSSL_version_" #part))();
    NX_CRYPTO_VERSION(major) NX_CRYPTO_VERSION(minor) NX_CRYPTO_VERSION(patch)
#undef NX_CRYPTO_VERSION
    return version;
}

Library::Library(void* handle)
{
#define NX_CRYPTO_LOAD(name) NX_LOAD_FUNCTION(*this, handle, kLibrary, name)
    NX_CRYPTO_FUNCTIONS(NX_CRYPTO_LOAD)
#undef NX_CRYPTO_LOAD
}

const Library& crypto()
{
    return nxloaded::loaded<Library>();
}

}  // namespace nxcrypto

#include "platform/commoncrypto/detail/Crypto.h"

#include <openssl/opensslv.h>

namespace nxcrypto {

namespace {

// The soname is OpenSSL 3.0's, whose headers these are.
static_assert(OPENSSL_VERSION_MAJOR == 3);

const Library* load()
{
    void* handle = nxloaded::loadLibrary(kLibrary);
    auto* library = new Library;
#define NX_CRYPTO_LOAD(name) NX_LOAD_FUNCTION(*library, handle, kLibrary, name)
    NX_CRYPTO_FUNCTIONS(NX_CRYPTO_LOAD)
#undef NX_CRYPTO_LOAD
    return library;
}

}  // namespace

const Library& crypto()
{
    static const Library* const loaded = load();
    return *loaded;
}

}  // namespace nxcrypto

#pragma once
// OpenSSL's libcrypto, loaded the first time a cipher, digest, encoding or
// random number is needed rather than with the program: its three and a half
// thousand relocations would be spent before every start's first picture,
// though only signing in and the network's authentication use it. Each member
// is the function of the same name: crypto().EVP_Digest(...) is EVP_Digest(...).

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/opensslv.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include "platform/foundation/detail/LoadedLibrary.h"

namespace nxcrypto {

// The library's soname since OpenSSL 3.0, as the runtime package ships it.
inline constexpr const char* kLibrary = "libcrypto.so.3";
static_assert(OPENSSL_VERSION_MAJOR == 3, "these headers are not libcrypto.so.3's");

#define NX_CRYPTO_FUNCTIONS(X)                                                                                          \
    X(OPENSSL_cleanse)                                                                                                  \
    X(EVP_CIPHER_fetch) X(EVP_des_ede3_ecb) X(EVP_des_ede3_cbc)                                                         \
    X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_free) X(EVP_CIPHER_CTX_set_padding)                                          \
    X(EVP_CipherInit_ex) X(EVP_CipherUpdate) X(EVP_CipherFinal_ex)                                                      \
    X(EVP_Digest) X(EVP_md5) X(EVP_sha256) X(EVP_MD_fetch) X(EVP_MD_free) X(HMAC)                                       \
    X(OSSL_LIB_CTX_new) X(OSSL_LIB_CTX_free) X(OSSL_PROVIDER_load)                                                      \
    X(RAND_bytes) X(EVP_EncodeBlock) X(EVP_DecodeBlock)

struct Library {
    static constexpr const char* kSoname = kLibrary;
    static constexpr nxloaded::Version kHeaders{OPENSSL_VERSION_MAJOR, OPENSSL_VERSION_MINOR, OPENSSL_VERSION_PATCH};
    static nxloaded::Version versionOf(void* handle);
    explicit Library(void* handle);
    // OpenSSL 3 starts itself on its first call.
    bool start() const { return true; }

    NX_CRYPTO_FUNCTIONS(NX_LOADED_FUNCTION)
};

// libcrypto, loaded by the first call on any thread.
const Library& crypto();

}  // namespace nxcrypto

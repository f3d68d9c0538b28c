#pragma once
// libcurl, loaded the first time a URL is parsed or a request made rather
// than with the program: it and what it brings (some thirty libraries: TLS,
// Kerberos, LDAP, SSH, HTTP/2) take several milliseconds to load, which every
// start would spend before its first picture though nothing needs them until
// later. Each member is libcurl's function of the same name without its
// prefix: curl().easy_init() is curl_easy_init(). Options are set through
// setOption (detail/CurlOption.h), which passes each as the type curl.h gives it.

#include <curl/curl.h>

#include <atomic>

#include "platform/foundation/detail/LoadedLibrary.h"

namespace nxcurl {

// The library's soname since its ABI last changed (7.16, 2006), as the runtime
// package ships it; curl 8 kept it.
inline constexpr const char* kLibrary = "libcurl.so.4";
static_assert(LIBCURL_VERSION_MAJOR == 7 || LIBCURL_VERSION_MAJOR == 8, "these headers are not libcurl.so.4's");

#define NX_CURL_FUNCTIONS(X)                                                                                              \
    X(global_init)                                                                                                      \
    X(free)                                                                                                             \
    X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo) X(easy_perform) X(easy_pause) X(easy_strerror)           \
    X(multi_init) X(multi_cleanup) X(multi_setopt) X(multi_add_handle) X(multi_remove_handle) X(multi_socket_action)     \
    X(multi_info_read)                                                                                                  \
    X(share_init) X(share_cleanup) X(share_setopt)                                                                      \
    X(url) X(url_cleanup) X(url_get) X(url_set)

struct Library {
    static constexpr const char* kSoname = kLibrary;
    static constexpr nxloaded::Version kHeaders{LIBCURL_VERSION_MAJOR, LIBCURL_VERSION_MINOR, LIBCURL_VERSION_PATCH};
    static nxloaded::Version versionOf(void* handle);
    explicit Library(void* handle);
    // libcurl's global start-up, which must come before any other call and
    // not run beside one on another thread: the loader runs it once, first.
    bool start() const;

#define NX_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    NX_CURL_FUNCTIONS(NX_CURL_MEMBER)
#undef NX_CURL_MEMBER
};

// The library once loaded (null before), and its loading: what curl() is
// made of.
inline std::atomic<const Library*> gLoaded{nullptr};
const Library& load();

// libcurl, loaded and started by the first call on any thread. Inline: a
// request makes some thirty calls through it, and once loaded it is a look
// at one pointer.
inline const Library& curl()
{
    if (const Library* library = gLoaded.load(std::memory_order_acquire)) return *library;
    return load();
}

}  // namespace nxcurl

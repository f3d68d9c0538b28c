#pragma once
// libcurl, loaded the first time a URL is parsed or a request made rather
// than with the program: it and what it brings (some thirty libraries: TLS,
// Kerberos, LDAP, SSH, HTTP/2) take several milliseconds to load, which every
// start would spend before its first picture though nothing needs them until
// later. Each member is libcurl's function of the same name without its
// prefix: curl().easy_init() is curl_easy_init().

#include <curl/curl.h>

namespace nxcurl {

// The library's soname since its ABI last changed (2006), as the runtime
// package ships it.
inline constexpr const char* kLibrary = "libcurl.so.4";

#define NX_CURL_FUNCTIONS(X)                                                                                              \
    X(global_init)                                                                                                      \
    X(free)                                                                                                             \
    X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo) X(easy_perform) X(easy_pause) X(easy_strerror)           \
    X(multi_init) X(multi_cleanup) X(multi_setopt) X(multi_add_handle) X(multi_remove_handle) X(multi_socket_action)     \
    X(multi_info_read)                                                                                                  \
    X(share_init) X(share_cleanup) X(share_setopt)                                                                      \
    X(url) X(url_cleanup) X(url_get) X(url_set)

struct Library {
#define NX_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    NX_CURL_FUNCTIONS(NX_CURL_MEMBER)
#undef NX_CURL_MEMBER
};

// libcurl, loaded by the first call on any thread. One that cannot be loaded
// ends the process with a line on stderr, as it would have kept the program
// from starting had it been linked.
const Library& curl();

}  // namespace nxcurl

#pragma once
// A Debian library loaded the first time one of its functions is needed rather
// than with the program: every library linked to the program is loaded and
// relocated before main, which each start would spend before its first
// picture though only a later screen needs it. A library's header lists its
// functions once (an X-macro of their names) and keeps a table of pointers,
// typed as the library's own header declares them (libcrypto's, for one):
//
//     #define NX_CRYPTO_FUNCTIONS(X) X(EVP_Digest) X(EVP_md5)
//     struct Library { NX_CRYPTO_FUNCTIONS(NX_LOADED_FUNCTION) };
//
// and fills it once, on the first call on any thread, with loadLibrary and
// loadFunction (for each name, NX_LOAD_FUNCTION). A library whose functions
// share a prefix may leave it out of its members' names and load them with
// loadFunction itself.

namespace nxloaded {

// The library of that name (its soname), loaded now and never unloaded: what
// it hands out may live until the process ends. One that cannot be loaded ends
// the process with a line on stderr, as it would have kept the program from
// starting had it been linked.
void* loadLibrary(const char* name);

// The function of that name in a library loadLibrary returned; one that is
// missing ends the process the same way.
void* loadFunction(void* library, const char* libraryName, const char* function);

}  // namespace nxloaded

// A member of a library's table: the function of that name, its type the
// header's.
#define NX_LOADED_FUNCTION(name) decltype(&::name) name = nullptr;

// Fills the table's member of that name from the library `handle`, loaded as
// `libraryName`.
#define NX_LOAD_FUNCTION(table, handle, libraryName, name)                                                              \
    (table).name = reinterpret_cast<decltype((table).name)>(nxloaded::loadFunction(handle, libraryName, #name));

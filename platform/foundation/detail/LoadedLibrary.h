#pragma once
// A Debian library loaded the first time one of its functions is needed rather
// than with the program: every library linked to the program is loaded and
// relocated before main, which each start would spend before its first
// picture though only a later screen needs it. A library's header lists its
// functions once (an X-macro of their names) and describes itself in a table
// of pointers, typed as the library's own header declares them (libcrypto's,
// for one):
//
//     #define NX_CRYPTO_FUNCTIONS(X) X(EVP_Digest) X(EVP_md5)
//     struct Library {
//         static constexpr const char* kSoname = "libcrypto.so.3";
//         static constexpr nxloaded::Version kHeaders{OPENSSL_VERSION_MAJOR, OPENSSL_VERSION_MINOR};
//         static nxloaded::Version versionOf(void* handle);  // what the library says it is
//         explicit Library(void* handle);                    // each name, NX_LOAD_FUNCTION
//         bool start() const { return true; }                // the library's own start-up
//         NX_CRYPTO_FUNCTIONS(NX_LOADED_FUNCTION)
//     };
//
// and nxloaded::loaded<Library>() loads it once, on the first call on any
// thread: by its soname (the name the runtime package ships; the bare name
// comes only with the development package), refused when it is older than the
// headers the program was built with (whose functions and options it may
// lack), then its table filled and its start-up run before any other call (one
// that fails ends the process too). A library whose functions share a prefix may leave it
// out of its members' names and load them with loadFunction itself.

#include <compare>

namespace nxloaded {

// A library's version as its headers and the library itself tell it.
struct Version {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    friend constexpr auto operator<=>(const Version&, const Version&) = default;
};

// The library of that name (its soname), loaded now and never unloaded: what
// it hands out may live until the process ends. One that cannot be loaded ends
// the process with a line on stderr, as it would have kept the program from
// starting had it been linked.
void* loadLibrary(const char* name);

// The function of that name in a library loadLibrary returned; one that is
// missing ends the process the same way.
void* loadFunction(void* library, const char* libraryName, const char* function);

// Ends the process the same way when the library loaded as `name`, which says
// it is `found`, is a release older than its headers of `headers`: it may lack
// what they declare (a function, an option, a flag) and would fail later and
// quietly. Only major and minor releases add to what the headers declare; a
// release that breaks what older headers declare changes the soname, so a
// newer one under the same name serves.
void requireVersion(const char* name, Version headers, Version found);

// Ends the process the same way: the library loaded as `name` did not start.
[[noreturn]] void failedToStart(const char* name);

template <class Library>
const Library& loaded()
{
    static const Library* const library = [] {
        void* handle = loadLibrary(Library::kSoname);
        requireVersion(Library::kSoname, Library::kHeaders, Library::versionOf(handle));
        const auto* table = new Library(handle);
        if (!table->start()) failedToStart(Library::kSoname);
        return table;
    }();
    return *library;
}

}  // namespace nxloaded

// A member of a library's table: the function of that name, its type the
// header's.
#define NX_LOADED_FUNCTION(name) decltype(&::name) name = nullptr;

// Fills the table's member of that name from the library `handle`, loaded as
// `libraryName`.
#define NX_LOAD_FUNCTION(table, handle, libraryName, name)                                                              \
    (table).name = reinterpret_cast<decltype((table).name)>(nxloaded::loadFunction(handle, libraryName, #name));

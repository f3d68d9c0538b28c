// The libraries loaded when first needed are loaded by their sonames, the
// names their runtime packages ship: an unversioned name (libpsl.so) comes
// only with the development package, so a parent's machine without it would
// end at the first request. Each loader runs, and the name it loads by must
// be the soname the library its functions came from declares (whatever else
// loaded that library first, libcurl bringing libpsl and libcrypto).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <string>

#include "platform/cfnetwork/detail/Curl.h"
#include "platform/cfnetwork/detail/Psl.h"
#include "platform/commoncrypto/detail/Crypto.h"

namespace {

// The soname a loaded library declares ("" when none).
std::string sonameOf(const link_map& map)
{
    ElfW(Addr) strings = 0;
    const ElfW(Dyn)* soname = nullptr;
    for (const ElfW(Dyn)* d = map.l_ld; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_STRTAB) strings = d->d_un.d_ptr;
        if (d->d_tag == DT_SONAME) soname = d;
    }
    if (!strings || !soname) return {};
    // Where the dynamic linker has not moved the table's addresses to the
    // library's place, they are still relative to it.
    if (strings < map.l_addr) strings += map.l_addr;
    return reinterpret_cast<const char*>(strings + soname->d_un.d_val);
}

TEST(LoadedLibraries, EachIsLoadedByItsSoname)
{
    const struct {
        std::string loadedBy;
        const void* function;  // one the loader took from it
    } cases[] = {
        {nxcurl::kLibrary, reinterpret_cast<const void*>(nxcurl::curl().easy_init)},
        {nxpsl::kLibrary, reinterpret_cast<const void*>(nxpsl::psl().psl_builtin)},
        {nxcrypto::kLibrary, reinterpret_cast<const void*>(nxcrypto::crypto().EVP_Digest)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loadedBy);
        Dl_info info{};
        link_map* map = nullptr;
        ASSERT_NE(dladdr1(c.function, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP), 0);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(c.loadedBy, sonameOf(*map)) << map->l_name;
    }
}

}  // namespace

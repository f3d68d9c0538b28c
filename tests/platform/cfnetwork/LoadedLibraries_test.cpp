// The libraries loaded when first needed are loaded by their sonames, the
// names their runtime packages ship: an unversioned name (libpsl.so) comes
// only with the development package, so a parent's machine without it would
// end at the first request. Each loader runs, and the name it loads by must
// be the soname the library its functions came from declares (whatever else
// loaded that library first, libcurl bringing libpsl and libcrypto). Each is
// refused when it is older than the headers the program was built with.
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

// The library `Real` describes, as if its headers were `headers`.
template <class Real, nxloaded::Version headers>
struct BuiltWith {
    static constexpr const char* kSoname = Real::kSoname;
    static constexpr nxloaded::Version kHeaders = headers;
    static nxloaded::Version versionOf(void* handle) { return Real::versionOf(handle); }
    explicit BuiltWith(void*) {}
    bool start() const { return true; }
};

std::string text(nxloaded::Version v)
{
    return std::to_string(v.major) + "\\." + std::to_string(v.minor) + "\\." + std::to_string(v.patch);
}

template <class Real>
void expectRefusedWhenOlderThanItsHeaders()
{
    SCOPED_TRACE(Real::kSoname);
    const nxloaded::Version real = Real::versionOf(nxloaded::loadLibrary(Real::kSoname));
    EXPECT_EQ(real.major, Real::kHeaders.major);
    EXPECT_GE(real.minor, Real::kHeaders.minor);

    // A later patch release adds nothing the program could use.
    constexpr nxloaded::Version laterPatch{Real::kHeaders.major, Real::kHeaders.minor, Real::kHeaders.patch + 1};
    nxloaded::loaded<BuiltWith<Real, laterPatch>>();  // would end the test here

    // A minor or major release more may have added a function or an option.
    constexpr nxloaded::Version nextMinor{Real::kHeaders.major, Real::kHeaders.minor + 100, 0};
    constexpr nxloaded::Version nextMajor{Real::kHeaders.major + 1, 0, 0};
    using NextMinor = BuiltWith<Real, nextMinor>;
    using NextMajor = BuiltWith<Real, nextMajor>;
    const std::string refused = std::string(Real::kSoname) + " cannot be loaded: it is " + text(real) + ", older than the ";
    EXPECT_DEATH(nxloaded::loaded<NextMinor>(), refused + text(nextMinor) + " this program was built with");
    EXPECT_DEATH(nxloaded::loaded<NextMajor>(), refused + text(nextMajor) + " this program was built with");
}

TEST(LoadedLibraries, EachIsRefusedWhenOlderThanItsHeaders)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    expectRefusedWhenOlderThanItsHeaders<nxcurl::Library>();
    expectRefusedWhenOlderThanItsHeaders<nxpsl::Library>();
    expectRefusedWhenOlderThanItsHeaders<nxcrypto::Library>();
}

}  // namespace

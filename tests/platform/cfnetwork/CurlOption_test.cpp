// libcurl reads each option's value through "..." as the type curl.h gives
// the option, so the value must be passed as that type: whatever the caller
// holds (an int enumerator, an unsigned size), a number reaches it as a long
// or, for a _LARGE option, a curl_off_t; and a value of another kind (a
// number for a string, data for a callback) is refused when compiling.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "platform/cfnetwork/detail/CurlOption.h"

namespace {

using nxcurl::OptionTakes;
using nxcurl::passedAs;

size_t writeNothing(char*, size_t, size_t n, void*) { return n; }

TEST(CurlOption, EachValueIsPassedAsTheTypeCurlReadsItAs)
{
    static_assert(std::is_same_v<decltype(passedAs<CURLOPT_HTTP_VERSION>(CURL_HTTP_VERSION_1_0)), long>);
    static_assert(std::is_same_v<decltype(passedAs<CURLOPT_TIMEOUT>(10)), long>);
    static_assert(std::is_same_v<decltype(passedAs<CURLOPT_POSTFIELDSIZE_LARGE>(size_t{5})), curl_off_t>);
    static_assert(std::is_same_v<decltype(passedAs<CURLMOPT_MAXCONNECTS>(4u)), long>);
    static_assert(std::is_same_v<decltype(passedAs<CURLMOPT_SOCKETDATA>(nullptr)), void*>);
    static_assert(std::is_same_v<decltype(passedAs<CURLOPT_URL>("http://127.0.0.1/")), const char*>);

    static_assert(!OptionTakes<CURLOPT_URL, long>);
    static_assert(!OptionTakes<CURLOPT_NOSIGNAL, const char*>);
    static_assert(!OptionTakes<CURLOPT_NOSIGNAL, bool>);
    static_assert(!OptionTakes<CURLOPT_WRITEFUNCTION, void*>);
    static_assert(!OptionTakes<CURLOPT_WRITEDATA, decltype(&writeNothing)>);
    static_assert(!OptionTakes<CURLMOPT_SOCKETFUNCTION, long>);
    static_assert(!OptionTakes<CURLOPT_POSTFIELDSIZE_LARGE, const char*>);

    // And libcurl takes each kind so passed.
    CURL* easy = nxcurl::curl().easy_init();
    ASSERT_NE(easy, nullptr);
    EXPECT_EQ(nxcurl::setOption<CURLOPT_HTTP_VERSION>(easy, CURL_HTTP_VERSION_1_0), CURLE_OK);
    EXPECT_EQ(nxcurl::setOption<CURLOPT_POSTFIELDSIZE_LARGE>(easy, 5), CURLE_OK);
    EXPECT_EQ(nxcurl::setOption<CURLOPT_URL>(easy, "http://127.0.0.1/"), CURLE_OK);
    EXPECT_EQ(nxcurl::setOption<CURLOPT_WRITEFUNCTION>(easy, &writeNothing), CURLE_OK);
    nxcurl::curl().easy_cleanup(easy);
}

}  // namespace

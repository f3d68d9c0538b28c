#pragma once
// libcurl's options, each passed as the type curl.h gives it. curl_easy_setopt
// and curl_multi_setopt take the value through "...", where nothing converts
// it: an int given for a long option (an enumerator such as
// CURL_HTTP_VERSION_1_1 is an int) leaves libcurl reading a long of which only
// half was passed, and a long given for a _LARGE one reads a curl_off_t
// wherever the two differ. An option's number tells its type (curl.h's
// CURLOPTTYPE_* ranges, shared by the easy and the multi options), so
//
//     setOption<CURLOPT_HTTP_VERSION>(easy, CURL_HTTP_VERSION_1_1);
//
// passes a long, and a value that is none of the option's type (a number for
// a string, data for a callback) does not compile.

#include <type_traits>

#include "platform/cfnetwork/detail/Curl.h"

namespace nxcurl {

enum class OptionType { Long, Data, Function, Large, Blob };

constexpr OptionType optionType(long option)
{
    if (option >= CURLOPTTYPE_BLOB) return OptionType::Blob;
    if (option >= CURLOPTTYPE_OFF_T) return OptionType::Large;
    if (option >= CURLOPTTYPE_FUNCTIONPOINT) return OptionType::Function;
    if (option >= CURLOPTTYPE_OBJECTPOINT) return OptionType::Data;
    return OptionType::Long;
}

// Whether a value of type T can stand for an option of that type: a number
// for a number, a pointer to data (a string, a list, the handle's own data)
// for data, a function for a callback, a blob for a blob.
template <OptionType type, class T>
inline constexpr bool kTakes = [] {
    using Pointee = std::remove_pointer_t<T>;
    switch (type) {
    case OptionType::Long:
    case OptionType::Large: return (std::is_integral_v<T> || std::is_enum_v<T>) && !std::is_same_v<T, bool>;
    case OptionType::Data: return (std::is_pointer_v<T> && !std::is_function_v<Pointee>) || std::is_null_pointer_v<T>;
    case OptionType::Function: return std::is_pointer_v<T> && std::is_function_v<Pointee>;
    case OptionType::Blob: return std::is_same_v<std::remove_cv_t<Pointee>, curl_blob> && std::is_pointer_v<T>;
    }
    return false;
}();

template <auto option, class T>
concept OptionTakes = kTakes<optionType(option), T>;

// The value as libcurl reads the option: a long, a curl_off_t, or the pointer
// itself (none as a void pointer, not the integer nullptr may be).
template <auto option, class T>
    requires OptionTakes<option, T>
constexpr auto passedAs(T value)
{
    if constexpr (optionType(option) == OptionType::Long) return static_cast<long>(value);
    else if constexpr (optionType(option) == OptionType::Large) return static_cast<curl_off_t>(value);
    else if constexpr (std::is_null_pointer_v<T>) return static_cast<void*>(value);
    else return value;
}

template <CURLoption option, class T>
    requires OptionTakes<option, T>
CURLcode setOption(CURL* easy, T value)
{
    return curl().easy_setopt(easy, option, passedAs<option>(value));
}

template <CURLMoption option, class T>
    requires OptionTakes<option, T>
CURLMcode setOption(CURLM* multi, T value)
{
    return curl().multi_setopt(multi, option, passedAs<option>(value));
}

}  // namespace nxcurl

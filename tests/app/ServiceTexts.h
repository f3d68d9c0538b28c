#pragma once
// What a family's service sends in its text fields over months of use: a
// name in each script its devices, sites and programs are called by, and the
// pieces a test writes a reply from.

#include <cctype>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSString.h"
#include "protocol/XMLEscape.h"

namespace servicetexts {

struct Script {
    const char* name;
    std::string text;
};

inline std::string longName()
{
    std::string name = "The-very-long-name-of-a-family-computer";
    while (name.size() < 120) name += "-and-more";
    return name.substr(0, 120);
}

inline const std::vector<Script>& scripts()
{
    static const std::vector<Script> all = {
        {"Latin", "www.example.edu"},
        {"Chinese", "学习网站 百度知道"},
        {"Arabic", "مدرسة الأطفال"},
        {"Hebrew", "בית הספר שלנו"},
        {"emoji", "Chess 🧩♟️ 👨‍👩‍👧"},
        {"120 characters", longName()},
        {"markup and format specifiers", "<b>%@ %d %s %n &amp; {0}</b>"},
    };
    return all;
}

// The element NAME holding VALUE as the service escapes it.
inline std::string element(const char* name, const std::string& value)
{
    return std::string("<") + name + ">" + XMLEscapedString(NSString(value)).str() + "</" + name + ">";
}

// A value the service sends in every text field of a row; nothing: the
// fields left out.
using Sent = std::optional<std::string>;

// Each script, then the fields left out and sent empty: what, the value sent.
inline std::vector<std::pair<std::string, Sent>> sentValues()
{
    std::vector<std::pair<std::string, Sent>> values;
    for (const auto& s : scripts()) values.emplace_back(s.name, s.text);
    values.emplace_back("left out", std::nullopt);
    values.emplace_back("present and empty", "");
    return values;
}

// The elements of a row: the others as they are, then the value in each
// field (none when left out).
inline std::string fields(const std::vector<const char*>& names, const Sent& value, const std::string& others = "")
{
    std::string out = others;
    if (value)
        for (const char* name : names) out += element(name, *value);
    return out;
}

// A screen that shows a row of what the service sends: how the double is
// told to send a value, how the screen is opened afresh (which reads it
// again) and the texts it then shows of the row, and what those texts are
// for the value ("" when left out).
struct NamedRow {
    const char* screen;
    std::function<void(const Sent&)> serve;
    std::function<std::vector<NSString>()> open;
    std::function<std::vector<NSString>(const std::string& value)> shows;
};

// One screen of a test's table (its index there) and one value the service
// sends (an index into sentValues()): a test case of its own, so that the
// cases run side by side.
struct ScreenAndValue {
    std::size_t screen;
    std::size_t value;
};

// How a test run names the case (the screen by its index).
inline void PrintTo(const ScreenAndValue& c, std::ostream* out) { *out << "screen " << c.screen << ", " << sentValues()[c.value].first; }

// Every value on every one of the SCREENS.
inline std::vector<ScreenAndValue> everyScreenAndValue(std::size_t screens)
{
    std::vector<ScreenAndValue> cases;
    for (std::size_t screen = 0; screen < screens; ++screen)
        for (std::size_t value = 0; value < sentValues().size(); ++value) cases.push_back({screen, value});
    return cases;
}

// A test case's name from the WORDS that say what it checks: letters and
// digits kept, each space an underscore, everything else left out (a test
// name holds nothing else).
inline std::string caseName(std::initializer_list<std::string> words)
{
    std::string name;
    for (const std::string& word : words)
        for (const char c : " " + word)
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
            else if (c == ' ')
                name += '_';
    return name.empty() ? name : name.substr(1);
}

// The texts as a person reads them: one never set reads as an empty one.
inline std::vector<std::string> bytes(const std::vector<NSString>& texts)
{
    std::vector<std::string> out;
    for (const auto& t : texts) out.push_back(t.str());
    return out;
}

inline const char* const kRefusal = "<Code>1</Code><Desc>失败</Desc>";

}  // namespace servicetexts

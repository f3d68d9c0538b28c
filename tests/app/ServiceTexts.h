#pragma once
// What a family's service sends in its text fields over months of use: a
// name in each script its devices, sites and programs are called by, and the
// pieces a test writes a reply from.

#include <string>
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

inline const char* const kRefusal = "<Code>1</Code><Desc>失败</Desc>";

}  // namespace servicetexts

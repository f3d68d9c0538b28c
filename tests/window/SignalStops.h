#pragma once
// The stops of the tour's road in the window at which a signal comes: before
// the login, on the device chooser (with the log out question or a device's
// sheet open), and with a device chosen, on its screens, with a request on
// its way (the PC's home page, the phone's family numbers) or not; in the
// road's order, which the signal tests compare. The screen catalogue's rows
// (tools/tour/Screens.h) name the stops that picture their screens, and the
// signal tests run at the stops the rows name.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace windowtest {

enum class Stop {
    Splash,
    HelpOffer,
    Login,
    Chooser,
    Dialog,
    Sheet,
    PCHomeLoading,
    PCRecords,
    Captures,
    PCMap,
    PhoneHome,
    PhoneTime,
    FamilyNumbers,
    FamilyNumbersLoading,
    LocationMap,
};

inline constexpr std::array<const char*, static_cast<size_t>(Stop::LocationMap) + 1> kStopNames = {
    "Splash",   "HelpOffer", "Login",     "Chooser",       "Dialog",        "Sheet",
    "PCHomeLoading", "PCRecords", "Captures", "PCMap", "PhoneHome", "PhoneTime", "FamilyNumbers", "FamilyNumbersLoading", "LocationMap"};

inline const char* nameOf(Stop stop) { return kStopNames[static_cast<size_t>(stop)]; }

inline std::optional<Stop> stopNamed(const std::string& name)
{
    for (size_t i = 0; i < kStopNames.size(); ++i)
        if (name == kStopNames[i]) return static_cast<Stop>(i);
    return std::nullopt;
}

}  // namespace windowtest

#pragma once
// What is known of a screen, told once beside its own code: how a parent
// reaches it and the tour's stops that picture it, what it asks the
// service, its round trips, what it keeps over a memory warning, how it is
// left, the window's stops at which a signal ends the client on it and
// where the shell or a menu opens it (its tab, its menu row). A screen
// registers its facts with its class in its own source file
// (NX_SCREEN_FACTS), and the class's name comes from its type. The tour
// finds the screens of each stop it makes and takes what each keeps from
// here, the window's signal cases run at the stops named
// here, the requests an exchange sends are held to the sending screen's
// facts as the exchange records them (protocol/RequestWay.h), and the round
// trips' table of tests/app/ROUND-TRIPS.md is written from here.
//
// Plain data: reading it makes no view and sends nothing. Each screen's
// maker is kept with its facts, by its type: the shell builds its tab sets
// and app/'s menus make the PC's and the phone's screens from here, so
// neither includes them. A program that reads the facts of screens it
// references nowhere, or starts the shell, links their libraries whole.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/uikit/UIViewController.h"

// The window's stops at which a signal ends the client, in the road's
// order: before the login, on the device chooser (with the log out question
// or a device's sheet open), and with a device chosen, on its screens, with
// a request on its way (the PC's home page, the phone's family numbers) or
// not. One list gives both the stops and their names.
#define NX_SIGNAL_STOPS(stop)                                                                                    \
    stop(Splash) stop(HelpOffer) stop(Login) stop(Chooser) stop(Dialog) stop(Sheet) stop(PCHomeLoading)          \
        stop(PCRecords) stop(Captures) stop(PCMap) stop(PhoneHome) stop(PhoneTime) stop(FamilyNumbers)           \
            stop(FamilyNumbersLoading) stop(LocationMap)

#define NX_SIGNAL_STOP_VALUE(name) name,
enum class SignalStop { NX_SIGNAL_STOPS(NX_SIGNAL_STOP_VALUE) };
#undef NX_SIGNAL_STOP_VALUE

#define NX_SIGNAL_STOP_LISTED(name) SignalStop::name,
inline constexpr SignalStop kSignalStops[] = {NX_SIGNAL_STOPS(NX_SIGNAL_STOP_LISTED)};
#undef NX_SIGNAL_STOP_LISTED

#define NX_SIGNAL_STOP_NAME(name) #name,
inline constexpr const char* kSignalStopNames[] = {NX_SIGNAL_STOPS(NX_SIGNAL_STOP_NAME)};
#undef NX_SIGNAL_STOP_NAME

constexpr const char* nameOf(SignalStop stop) { return kSignalStopNames[static_cast<int>(stop)]; }

// A change the parent makes that the service keeps, and the test that sees
// it come back from the service.
struct RoundTrip {
    const char* action;
    const char* type;
    const char* test;
};

// The TYPEs a screen's exchanges send, or those of a view laid inside it
// that keeps an exchange of its own (the PC time tab's pages): a shared
// helper's request is sent by the screen that calls it.
struct SentBy {
    const std::type_info* sender;
    std::vector<const char*> types;
};
template <class Sender>
SentBy sentBy(std::vector<const char*> types)
{
    return {&typeid(Sender), std::move(types)};
}

// A control of a screen that sends when a parent taps it, listed once: its
// name (the road's tests name their cases by it), the class whose exchange
// sends it (the screen, or a view laid inside it that keeps an exchange of
// its own), the TYPE its tap sends, which the facts give that class, and
// the hold that keeps a second tap back while the request is on its way
// (the `SendHold` member's name), none where every tap goes and the newest
// answer counts (a switch).
struct SendingControl {
    const char* name;
    const std::type_info* sender;
    const char* type;
    const char* hold;
};
template <class Sender>
SendingControl sendingControl(const char* name, const char* type, const char* hold = nullptr)
{
    return {name, &typeid(Sender), type, hold};
}

// The tab sets the shell builds: the start set, under the login, and the
// PC's or the phone's once a device is chosen.
enum class TabSet { Start, PC, Phone };

// A screen the shell makes a tab of: the sets holding it, its place in each
// and what its tab shows.
struct Tab {
    std::vector<TabSet> sets;
    size_t place;  // from the left, the same in each of its sets
    const char* image;
    const char* itemTitle;
    const char* navigationTitle = nullptr;  // its navigation controller's title; none where null
    bool navigationTitleLast = false;       // given after the item's image and title
};

// The rows of the menus in app/ that open a screen of a library app/ does
// not include (the PC's, the phone's): the screen's facts name its row, and
// the menu makes whichever screen names it.
enum class MenuEntry { None, CareCapturedPictures, CareBlacklist, CareRelativesPosition, MoreInvitation };

struct ScreenFacts {
    // The tour's stops that picture it, as the screen the parent is on or
    // one laid inside it; a stop may picture a screen and the screens inside it.
    std::vector<const char*> stops = {};
    const char* reached = nullptr;  // how a parent comes to it, where the stops do not tell
    std::vector<SentBy> sends = {};
    // Its controls that send: the road's tests tap each of them.
    std::vector<SendingControl> sendingControls = {};
    std::vector<RoundTrip> roundTrips = {};
    const char* keeps = nullptr;  // what a memory warning, coming while the screen is left, must not lose
    // The stops whose screen shows what it does not keep, as `keeps` says:
    // left there, it comes back otherwise whatever warning came.
    std::vector<const char*> comesBackOtherwiseAt = {};
    // Why none of its stops can leave it for a memory warning; none where
    // the tour warns it at one of them.
    const char* notWarned = nullptr;
    // The test ("Suite.Name") that leaves it for a memory warning where the
    // tour has no stop to: a screen warned nowhere says why in `notWarned`.
    const char* warnedBy = nullptr;
    const char* leftBy = nullptr;  // how a parent leaves it
    // The window's stops at which a signal ends the client with the screen
    // in front or laid inside the one in front.
    std::vector<SignalStop> signalStops = {};
    // Why no window stop takes a signal at it, where none does.
    const char* noSignalStop = nullptr;
    // The tab sets it is a tab of, where and how: the shell builds each set
    // from the screens that say so, and the phone's memory-warning test
    // leaves and chooses again each tab of the PC's and the phone's sets.
    std::optional<Tab> tab = std::nullopt;
    // The row of a menu of app/ that opens it.
    MenuEntry menuEntry = MenuEntry::None;

    // Why no window stop takes a signal at a screen. The signal's stops take
    // a screen of each kind the client can be ended on; the end reads nothing
    // of the screen in front but the settings it kept.
    static constexpr const char* kInsideTheLogin = "laid inside the login, whose own stops take the signal";
    static constexpr const char* kATab = "a tab, as the homes, the phone's time and the PC's map, which take the signal, are";
    static constexpr const char* kOverATab =
        "shown over a tab, as the record list, the captures and the family numbers, which take the signal, are";
    static constexpr const char* kLaidInside = "laid inside a screen shown over a tab, and ends with it";
    static constexpr const char* kNoScreenOpensIt = "no screen of the client opens it: the window never shows it";
};

// Makes a new screen of one class, as the shell and the menus do.
using ScreenMaker = std::shared_ptr<UIViewController> (*)();

// A screen of the catalogue: its class, by type and by name, its facts and
// its maker, where it has one.
struct CataloguedScreen {
    const std::type_info* type;
    std::string name;
    ScreenFacts facts;
    ScreenMaker make = nullptr;

    bool sends(const std::string& sender, const std::string& type) const;
};

class ScreenCatalogue {
public:
    // Registers the class's facts, with its maker where it is a view
    // controller that can be made alone (not a view laid inside a screen,
    // nor the base of other screens); NX_SCREEN_FACTS does, at start.
    template <class Screen>
    static bool add(ScreenFacts facts)
    {
        ScreenMaker make = nullptr;
        if constexpr (std::is_base_of_v<UIViewController, Screen> && std::is_default_constructible_v<Screen>)
            make = [] { return std::shared_ptr<UIViewController>(UIViewController::init<Screen>()); };
        return add(typeid(Screen), std::move(facts), make);
    }
    static bool add(const std::type_info& screen, ScreenFacts facts, ScreenMaker make);
    // Every screen registered in the program, by name.
    static std::vector<CataloguedScreen> screens();
    // The screen of the class named, if registered.
    static std::optional<CataloguedScreen> named(const std::string& name);
    // The tabs of the set, by their places.
    static std::vector<CataloguedScreen> tabsOf(TabSet set);
    // A new screen of the class whose facts name the menu's row; nullptr
    // while the program holds none.
    static std::shared_ptr<UIViewController> openedFrom(MenuEntry entry);
    // The screens pictured at the tour's stop `name`, by name.
    static std::vector<CataloguedScreen> atStop(const std::string& name);
    // Whether a screen's facts say that the class (a screen or a view laid
    // inside one) sends the TYPE.
    static bool sends(const std::string& sender, const std::string& type);
    // The round trips' table of tests/app/ROUND-TRIPS.md, a line per change,
    // by screen.
    static std::string roundTripTable();
};

// NX_SCREEN_FACTS(FindPassViewController, {.stops = {"forgot-password"}, ...});
#define NX_SCREEN_FACTS(Class, ...) \
    static const bool nxScreenFacts_##Class = ScreenCatalogue::add<Class>(ScreenFacts __VA_ARGS__)

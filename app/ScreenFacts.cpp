/*
 * Keeps a process-wide list of screens and their facts, filled by registration and answered by
 * lookups. Access to the list is under one lock, and results are copies, so callers can use them
 * without holding it. Most lookups start from screens(), whose name order makes answers
 * independent of registration order.
 */
#include "app/ScreenFacts.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/uikit/UIView.h"

namespace {

struct Registered {
    std::mutex lock;
    std::vector<CataloguedScreen> screens;
};

// Filled at start by each screen's registration, whatever the order the
// libraries' files start in.
Registered& registered()
{
    static auto* all = new Registered;  // never destroyed: read until the program ends
    return *all;
}

}  // namespace

// Sender and type must match within the same entry: a type listed under another sender of this
// screen does not count.
bool CataloguedScreen::sends(const std::string& sender, const std::string& type) const
{
    return std::any_of(facts.sends.begin(), facts.sends.end(), [&](const SentBy& sent) {
        return NSStringFromClass(*sent.sender).str() == sender &&
               std::any_of(sent.types.begin(), sent.types.end(), [&](const char* t) { return type == t; });
    });
}

// The result is always true, which lets a registration initialise a static flag. A second
// registration of the same class is not refused and adds another entry.
bool ScreenCatalogue::add(const std::type_info& screen, ScreenFacts facts, ScreenMaker make)
{
    Registered& all = registered();
    std::lock_guard hold(all.lock);
    all.screens.push_back({&screen, NSStringFromClass(screen).str(), std::move(facts), make});
    return true;
}

std::vector<CataloguedScreen> ScreenCatalogue::screens()
{
    Registered& all = registered();
    std::vector<CataloguedScreen> screens;
    {
        // The lock covers only the copy; sorting works on the private list, so registration is not
        // held up.
        std::lock_guard hold(all.lock);
        screens = all.screens;
    }
    std::stable_sort(screens.begin(), screens.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return screens;
}

// Returns a copy of the first entry registered under exactly that name, or nullopt.
std::optional<CataloguedScreen> ScreenCatalogue::named(const std::string& name)
{
    Registered& all = registered();
    std::lock_guard hold(all.lock);
    const auto found = std::find_if(all.screens.begin(), all.screens.end(), [&](const auto& s) { return s.name == name; });
    if (found == all.screens.end()) return std::nullopt;
    return *found;
}

// Screens without a tab, or whose tab is not in the set, are left out. Stable sorting keeps name
// order among equal places: A at 2, B at 0 and C at 2 give B, A, C.
std::vector<CataloguedScreen> ScreenCatalogue::tabsOf(TabSet set)
{
    std::vector<std::pair<size_t, CataloguedScreen>> placed;
    for (CataloguedScreen& screen : screens())
        if (const auto& tab = screen.facts.tab; tab && std::find(tab->sets.begin(), tab->sets.end(), set) != tab->sets.end())
            placed.emplace_back(tab->place, std::move(screen));
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CataloguedScreen> tabs;
    for (auto& [place, screen] : placed) tabs.push_back(std::move(screen));
    return tabs;
}

// None is excluded explicitly, or asking for it would open the first screen marked None. If
// several screens share an entry, the first by name is made; with no match the result is null.
std::shared_ptr<UIViewController> ScreenCatalogue::openedFrom(MenuEntry entry)
{
    for (const CataloguedScreen& screen : screens())
        if (entry != MenuEntry::None && screen.facts.menuEntry == entry) return screen.make();
    return nullptr;
}

// Several screens may share a stop, so all matches are returned, in name order; an unknown stop
// gives an empty list.
std::vector<CataloguedScreen> ScreenCatalogue::atStop(const std::string& name)
{
    std::vector<CataloguedScreen> at;
    for (CataloguedScreen& screen : screens())
        if (std::any_of(screen.facts.stops.begin(), screen.facts.stops.end(), [&](const char* stop) { return name == stop; }))
            at.push_back(std::move(screen));
    return at;
}

bool ScreenCatalogue::sends(const std::string& sender, const std::string& type)
{
    const std::vector<CataloguedScreen> all = screens();
    return std::any_of(all.begin(), all.end(), [&](const CataloguedScreen& screen) { return screen.sends(sender, type); });
}

// Builds a Markdown table, ordered by screen name and then as each screen lists its trips. With no
// trips the header still stands. Cell text goes in unescaped, so it must not contain a vertical
// bar.
std::string ScreenCatalogue::roundTripTable()
{
    std::string table = "| action | TYPE | test |\n|---|---|---|\n";
    for (const CataloguedScreen& screen : screens())
        for (const RoundTrip& trip : screen.facts.roundTrips)
            table += std::string("| ") + trip.action + " | " + trip.type + " | " + trip.test + " |\n";
    return table;
}

// The screen catalogue lists every screen and every place a screen sends:
// a screen or a send with no row is one the road's taps, openings and
// leavings never reach, which is how controls that send stayed untested.
// Both are found in the screens' sources, as a newcomer adds them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "tests/app/ScreenCatalogue.h"
#include "tests/window/SignalStops.h"
#include "tools/tour/Screens.h"

namespace {

namespace fs = std::filesystem;

using Site = std::pair<std::string, std::string>;  // file, function

fs::path sourceDir()
{
    const char* source = std::getenv("NX_SOURCE_DIR");
    return source ? fs::path(source) : fs::path();
}

// Gives fn each header and source file of the screens' folders, with its lines.
template <class Fn>
void eachScreenSource(const fs::path& root, Fn&& fn)
{
    for (const char* folder : {"app", "appshell", "pc", "phone"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            fn(file, lines);
        }
    }
}

// The classes deriving, at any distance, from one of the platform's view
// controllers.
std::set<std::string> screenClasses(const fs::path& root)
{
    const std::regex declared(R"(^class (\w+)(?: final)?\s*:\s*public (\w+))");
    std::map<std::string, std::string> baseOf;
    eachScreenSource(root, [&](const std::string&, const std::vector<std::string>& lines) {
        std::smatch m;
        for (const std::string& line : lines)
            if (std::regex_search(line, m, declared)) baseOf[m[1]] = m[2];
    });
    const std::set<std::string> controllers = {"UIViewController", "UITableViewController", "UITabBarController",
                                               "UINavigationController"};
    std::set<std::string> screens;
    for (const auto& [name, base] : baseOf) {
        std::string at = base;
        for (int depth = 0; depth < 8 && !controllers.count(at) && baseOf.count(at); ++depth) at = baseOf[at];
        if (controllers.count(at)) screens.insert(name);
    }
    return screens;
}

// Each exchange's send and each call of a helper that sends, by file and
// the function it is written in (the last definition begun at the line's
// start before it), counted.
std::map<Site, int> sendSites(const fs::path& root)
{
    std::string helpers;
    for (const auto& [helper, why] : tour::sendHelpers())
        helpers += std::string(helpers.empty() ? "" : "|") + helper.function;
    const std::regex helperCall("\\b(" + helpers + ")\\(");
    const std::regex definition(R"(^[A-Za-z][^(;]*?(\w+(?:::~?\w+)*)\()");
    const std::regex notADefinition(R"(^(namespace|template|class|struct)\b)");
    std::map<Site, int> sites;
    eachScreenSource(root, [&](const std::string& file, const std::vector<std::string>& lines) {
        if (file == "app/Exchange.h") return;
        std::string function;
        std::smatch m;
        for (const std::string& line : lines) {
            if (std::regex_search(line, m, definition) && !std::regex_search(line, notADefinition) &&
                line.find_last_not_of(" \t") != std::string::npos && line[line.find_last_not_of(" \t")] != ';')
                function = m[1];
            if (line.find(".send(") != std::string::npos) ++sites[{file, function}];
            if (std::regex_search(line, m, helperCall) && function != m.str(1)) ++sites[{file, function}];
        }
    });
    return sites;
}

std::map<Site, int> cataloguedSites()
{
    std::map<Site, int> sites;
    for (const tour::Screen& screen : tour::screens())
        for (const tour::SendSite& s : screen.sends) ++sites[{s.file, s.function}];
    for (const auto& [s, why] : tour::sendHelpers()) ++sites[{s.file, s.function}];
    return sites;
}

std::string listed(const std::map<Site, int>& sites)
{
    std::string out;
    for (const auto& [site, count] : sites) out += "  " + site.first + " " + site.second + " x" + std::to_string(count) + "\n";
    return out;
}

TEST(ScreenCatalogue, EveryScreenClassHasARowOrAReason)
{
    const fs::path source = sourceDir();
    ASSERT_FALSE(source.empty()) << "NX_SOURCE_DIR is not set";
    const std::set<std::string> screens = screenClasses(source);
    ASSERT_TRUE(screens.count("LoginViewController")) << "the scan found no screens";

    std::set<std::string> rows;
    for (const tour::Screen& screen : tour::screens()) {
        EXPECT_TRUE(rows.insert(screen.screenClass).second) << screen.screenClass << " has two rows";
        EXPECT_TRUE(screens.count(screen.screenClass)) << screen.screenClass << ": no such screen class";
        EXPECT_TRUE((!screen.stops.empty() || screen.reached) && screen.keeps && screen.leftBy)
            << screen.screenClass << ": how it is reached, kept or left is missing";
        for (const char* stop : screen.comesBackOtherwiseAt)
            EXPECT_TRUE(std::find_if(screen.stops.begin(), screen.stops.end(), [&](const char* s) { return std::string(s) == stop; }) !=
                        screen.stops.end())
                << screen.screenClass << ": " << stop << " is none of its stops";
    }
    // The road's controls of a screen are added to its row, once.
    std::set<std::string> roads;
    for (const roadtest::ScreenRoad& road : roadtest::screenRoads()) {
        EXPECT_TRUE(roads.insert(road.screenClass).second) << road.screenClass << " has its controls listed twice";
        EXPECT_TRUE(rows.count(road.screenClass)) << road.screenClass << ": controls of a screen with no row";
    }
    for (const auto& [name, why] : tour::screensWithoutRow()) {
        EXPECT_TRUE(screens.count(name)) << name << ": no such screen class";
        EXPECT_FALSE(rows.count(name)) << name << " has a row and a reason for none";
    }
    for (const std::string& screen : screens)
        EXPECT_TRUE(rows.count(screen) || tour::screensWithoutRow().count(screen))
            << screen << " has no row in the catalogue";
}

// Each request the screens send in the app tests and on the tour is held to
// its own screen's row as the exchange's mark records it (AppFixture.h,
// tools/tour/SentRequests.h); a send that no run makes records nothing, so
// the sources are read for every send written.
TEST(ScreenCatalogue, EverySendOfAnExchangeHasARow)
{
    const fs::path source = sourceDir();
    ASSERT_FALSE(source.empty()) << "NX_SOURCE_DIR is not set";
    const std::map<Site, int> found = sendSites(source);
    ASSERT_TRUE(found.count({"app/LoginViewController.cpp", "LoginViewController::login"})) << "the scan found:\n"
                                                                                            << listed(found);
    EXPECT_EQ(listed(cataloguedSites()), listed(found)) << "a send with no row, or a row with no send";
}

// The names the tour's steps write in quotes, among them every stop's name
// (some given to a helper that makes the stop).
std::set<std::string> tourStops(const fs::path& root)
{
    const std::regex stop(R"re("([a-z0-9-]+)")re");
    std::set<std::string> stops;
    for (const auto& entry : fs::directory_iterator(root / "tools/tour")) {
        if (entry.path().extension() != ".cpp" || entry.path().filename() == "Screens.cpp") continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            for (std::sregex_iterator m(line.begin(), line.end(), stop), end; m != end; ++m) stops.insert((*m)[1]);
    }
    return stops;
}

// A screen reached at a stop the tour no longer makes is a screen no one
// looks at any more. The tour fails on it too, once it has run to its end;
// this finds a stop's name gone before that.
TEST(ScreenCatalogue, EveryStopNamedIsOneTheTourMakes)
{
    const fs::path source = sourceDir();
    ASSERT_FALSE(source.empty()) << "NX_SOURCE_DIR is not set";
    const std::set<std::string> stops = tourStops(source);
    ASSERT_TRUE(stops.count("login")) << "the scan found no stops";
    for (const tour::Screen& screen : tour::screens())
        for (const char* stop : screen.stops) EXPECT_TRUE(stops.count(stop)) << screen.screenClass << ": the tour makes no stop " << stop;
}

// A signal ends the client wherever it is: each screen is one the window's
// signal cases end the client on, or its row says why none does. The cases
// run at the stops the rows name, so a stop no row names would run no more.
TEST(ScreenCatalogue, EveryRowHasASignalStopOrSaysWhyNone)
{
    std::set<std::string> named;
    for (const tour::Screen& screen : tour::screens()) {
        EXPECT_NE(screen.signalStops.empty(), screen.noSignalStop == nullptr)
            << screen.screenClass << (screen.noSignalStop ? ": a signal stop and a reason for none" : ": no signal stop, and no reason for none");
        for (const char* stop : screen.signalStops) {
            EXPECT_TRUE(windowtest::stopNamed(stop)) << screen.screenClass << ": the window's signal table has no stop " << stop;
            named.insert(stop);
        }
    }
    for (const char* stop : windowtest::kStopNames) EXPECT_TRUE(named.count(stop)) << "no row pictures the window's stop " << stop;
}

// The tests the sources hold, as "Suite.Name".
std::set<std::string> testsWritten(const fs::path& root)
{
    const std::regex test(R"(^TEST(?:_F|_P)?\((\w+),\s*(\w+)\))");
    std::set<std::string> tests;
    for (const auto& entry : fs::recursive_directory_iterator(root / "tests")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
        std::ifstream in(entry.path());
        std::smatch m;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, m, test)) tests.insert(m.str(1) + "." + m.str(2));
    }
    return tests;
}

// A memory warning comes while any screen is left: each screen is left for
// one at a stop of the tour (which fails on a stop that does not, unless
// the row says why) or in a test the row names, or its row says why never.
TEST(ScreenCatalogue, EveryRowIsWarnedSomewhereOrSaysWhyNot)
{
    const fs::path source = sourceDir();
    ASSERT_FALSE(source.empty()) << "NX_SOURCE_DIR is not set";
    const std::set<std::string> tests = testsWritten(source);
    ASSERT_TRUE(tests.count("ScreenCatalogue.EveryRowIsWarnedSomewhereOrSaysWhyNot")) << "the scan found no tests";
    for (const tour::Screen& screen : tour::screens()) {
        if (screen.warnedBy) {
            EXPECT_TRUE(tests.count(screen.warnedBy)) << screen.screenClass << ": no test " << screen.warnedBy;
        }
        EXPECT_TRUE(!screen.stops.empty() || screen.warnedBy || screen.notWarned)
            << screen.screenClass << ": no stop and no test leaves it for a memory warning, and its row says not why";
    }
}

// The file readers keep holds the catalogue's round trips as they stand.
TEST(ScreenCatalogue, TheRoundTripsFileShowsTheCataloguesRoundTrips)
{
    const fs::path source = sourceDir();
    ASSERT_FALSE(source.empty()) << "NX_SOURCE_DIR is not set";
    std::ifstream in(source / "tests/app/ROUND-TRIPS.md");
    ASSERT_TRUE(in) << "no tests/app/ROUND-TRIPS.md";
    std::string line;
    while (std::getline(in, line) && line.find("tools/tour/Screens.cpp") == std::string::npos) {
    }
    ASSERT_TRUE(in) << "tests/app/ROUND-TRIPS.md no longer says where its round trips' table comes from";
    std::string table;
    while (std::getline(in, line) && !line.empty()) table += line + "\n";
    EXPECT_EQ(table, tour::roundTripTable()) << "the round trips' table in tests/app/ROUND-TRIPS.md should read:\n"
                                             << tour::roundTripTable();
}

// The holds of a second tap the screens declare, as "Class::member".
std::set<std::string> sendHolds(const fs::path& root)
{
    const std::regex opens(R"(^class (\w+))");
    const std::regex hold(R"(^\s*SendHold (\w+);)");
    std::set<std::string> holds;
    eachScreenSource(root, [&](const std::string&, const std::vector<std::string>& lines) {
        std::string owner;
        std::smatch m;
        for (const std::string& line : lines) {
            if (std::regex_search(line, m, opens))
                owner = m[1];
            else if (std::regex_search(line, m, hold))
                holds.insert(owner + "::" + m.str(1));
        }
    });
    return holds;
}

// A control that sends holds its second tap back: a hold no control of the
// catalogue takes is a control no tap of the road reaches.
TEST(ScreenCatalogue, EveryHoldOfASecondTapIsAControlsOrHasAReason)
{
    const fs::path source = sourceDir();
    ASSERT_FALSE(source.empty()) << "NX_SOURCE_DIR is not set";
    const std::set<std::string> holds = sendHolds(source);
    ASSERT_TRUE(holds.count("LoginViewController::sending_")) << "the scan found no holds";
    std::set<std::string> taken;
    for (const roadtest::Sender& s : roadtest::allSenders()) {
        if (!s.hold) continue;
        taken.insert(s.hold);
        EXPECT_TRUE(holds.count(s.hold)) << s.name << ": no such hold " << s.hold;
    }
    for (const auto& [hold, why] : roadtest::holdsWithoutSender()) EXPECT_TRUE(holds.count(hold)) << "no such hold " << hold;
    for (const std::string& hold : holds)
        EXPECT_TRUE(taken.count(hold) || roadtest::holdsWithoutSender().count(hold))
            << hold << ": no control of the catalogue takes it";
}

}  // namespace

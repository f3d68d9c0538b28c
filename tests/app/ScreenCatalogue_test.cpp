// The screen catalogue tells every screen the program makes and every hold
// of a second tap its exchanges take: a screen or a hold with none is one
// the road's taps, openings and leavings never reach, which is how controls
// that send stayed untested. Both are listed as the program starts, by the
// classes its code makes and the holds its exchanges name, whether or not a
// test makes them. What each screen sends is held to its facts where it is
// sent, as the exchange records it (tests/app/AppFixture.h, the tour).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/LoginViewController.h"
#include "app/ScreenFacts.h"
#include "app/WaitingViewController.h"
#include "exchange/SendHold.h"
#include "pc/HomeViewCtrl.h"
#include "pc/SwTimeLenSetting.h"
#include "pc/TimeHighSetting.h"
#include "platform/uikit/AddressBook.h"
#include "platform/uikit/MFMailComposeViewController.h"
#include "platform/uikit/MFMessageComposeViewController.h"
#include "platform/uikit/NXComposeViewController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableViewController.h"
#include "platform/uikit/UIView.h"
#include "protocol/RequestWay.h"
#include "tests/app/ScreenCatalogue.h"
#include "tools/tour/SentRequests.h"
#include "ui/NXAuthenticationDialog.h"
#include "ui/PixPhotoViewController.h"

namespace {

namespace fs = std::filesystem;

std::string className(const std::type_info& type) { return NSStringFromClass(type).str(); }

// The controllers of the platform and of the widgets (ui/), which screens
// make and lay over themselves, and the screens' own helpers written in one
// file alone (a screen is made from other files, by its header or its name).
bool notAScreen(const std::type_info& type)
{
    for (const std::type_info* own :
         {&typeid(UIViewController), &typeid(UINavigationController), &typeid(UITabBarController), &typeid(UITableViewController),
          &typeid(NXComposeViewController), &typeid(ABPeoplePickerNavigationController), &typeid(MFMailComposeViewController),
          &typeid(MFMessageComposeViewController), &typeid(NXAutorotatingViewController), &typeid(NXAuthenticationDialog),
          &typeid(PixPhotoViewController)})
        if (*own == type) return true;
    return className(type).starts_with("(anonymous namespace)::");
}

// Screen classes the program makes that have no facts, each with why.
const std::vector<std::pair<const std::type_info*, const char*>> kScreensWithoutFacts = {
    {&typeid(WaitingViewController), "no screen or host lays it: the client shows its waits with a HUD"},
};

TEST(ScreenCatalogue, EveryScreenClassTheProgramMakesHasFacts)
{
    std::set<std::string> made;
    for (const std::type_info* type : NXViewControllerClasses())
        if (!notAScreen(*type)) made.insert(className(*type));
    ASSERT_TRUE(made.count(className(typeid(LoginViewController)))) << "no screen class is listed";
    for (const auto& [type, why] : kScreensWithoutFacts) {
        EXPECT_TRUE(made.erase(className(*type))) << className(*type) << ": the program makes no such screen";
        EXPECT_FALSE(ScreenCatalogue::named(className(*type))) << className(*type) << " has facts and a reason for none";
    }
    for (const std::string& screen : made) EXPECT_TRUE(ScreenCatalogue::named(screen)) << screen << " has no facts";
}

TEST(ScreenCatalogue, EveryScreensFactsTellHowItIsReachedKeptAndLeft)
{
    std::set<std::string> named;
    for (const CataloguedScreen& screen : ScreenCatalogue::screens()) {
        const ScreenFacts& facts = screen.facts;
        EXPECT_TRUE(named.insert(screen.name).second) << screen.name << " has its facts told twice";
        EXPECT_TRUE((!facts.stops.empty() || facts.reached) && facts.keeps && facts.leftBy)
            << screen.name << ": how it is reached, kept or left is missing";
        for (const char* stop : facts.comesBackOtherwiseAt)
            EXPECT_TRUE(std::any_of(facts.stops.begin(), facts.stops.end(), [&](const char* s) { return std::string(s) == stop; }))
                << screen.name << ": " << stop << " is none of its stops";
    }
    ASSERT_TRUE(named.count(className(typeid(LoginViewController)))) << "no screen told its facts";
}

// The road's controls of a screen add to its facts, once.
TEST(ScreenCatalogue, EveryScreenOfTheRoadHasFactsAndIsListedOnce)
{
    std::set<std::string> roads;
    for (const roadtest::ScreenRoad& road : roadtest::screenRoads()) {
        const std::string name = className(*road.screen);
        EXPECT_TRUE(roads.insert(name).second) << name << " has its controls listed twice";
        EXPECT_TRUE(ScreenCatalogue::named(name)) << name << ": controls of a screen with no facts";
    }
}

// Each control that sends is listed once, in its screen's facts, with a TYPE
// the facts give the class that sends it; the road has steps to each, and
// none to a control the facts do not list.
TEST(ScreenCatalogue, EveryControlThatSendsIsListedOnceAndTheRoadReachesIt)
{
    std::set<std::string> names;
    for (const CataloguedScreen& screen : ScreenCatalogue::screens())
        for (const SendingControl& control : screen.facts.sendingControls) {
            EXPECT_TRUE(names.insert(control.name).second) << control.name << " is listed twice";
            EXPECT_TRUE(ScreenCatalogue::sends(className(*control.sender), control.type))
                << screen.name << "'s " << control.name << " sends " << control.type << ", which the facts do not give "
                << className(*control.sender);
            EXPECT_NE(roadtest::stepsTo(*screen.type, control.name), nullptr)
                << screen.name << "'s " << control.name << ": the road has no steps to it";
        }
    ASSERT_TRUE(names.count("login")) << "the login's control is not listed";
    for (const roadtest::ScreenRoad& road : roadtest::screenRoads()) {
        const auto facts = ScreenCatalogue::named(className(*road.screen));
        for (const roadtest::SenderSteps& steps : road.senders)
            EXPECT_TRUE(facts && std::any_of(facts->facts.sendingControls.begin(), facts->facts.sendingControls.end(),
                                             [&](const SendingControl& c) { return std::string(c.name) == steps.name; }))
                << className(*road.screen) << ": steps to " << steps.name << ", which its facts do not list";
    }
}

// What a screen sends is held to its facts where it is sent: a TYPE the
// facts give the class an exchange marks passes; one they do not give it,
// though they give it another class, is listed off the catalogue with the
// class and the TYPE, as is any TYPE sent by a class that is no screen's (a
// shared helper's own type).
TEST(ScreenCatalogue, ARequestOfATypeTheSendersFactsDoNotGiveItIsOffTheCatalogue)
{
    struct Sent {
        const std::type_info* sender;
        const char* type;
        bool given;
    };
    const Sent cases[] = {
        {&typeid(HomeViewCtrl), "ADCmd", true},          {&typeid(HomeViewCtrl), "UDTimeConfig", false},
        {&typeid(TimeHighSetting), "UDTimeConfig", true}, {&typeid(TimeHighSetting), "UDUserSetting", false},
        {&typeid(SwTimeLenSetting), "ADPeriod", false},   {&typeid(UIView), "UDTimeConfig", false},
    };
    tour::SentRequests sent;
    sent.listen();
    // Sent as an exchange sends, from a worker with its mark.
    std::thread([&] {
        for (const Sent& c : cases) {
            RequestWays::Mark mark(RequestWay::Exchange, *c.sender);
            RequestWays::sending(c.type);
        }
    }).join();
    sent.endStep("sends");
    EXPECT_TRUE(sent.outside().empty());
    for (const Sent& c : cases) {
        const std::string line = className(*c.sender) + " sent " + c.type + " from ";
        const bool off = std::any_of(sent.offCatalogue().begin(), sent.offCatalogue().end(),
                                     [&](const std::string& l) { return l.starts_with(line); });
        EXPECT_EQ(off, !c.given) << className(*c.sender) << " sending " << c.type;
    }
}

// A signal ends the client wherever it is: each screen is one the window's
// signal cases end the client on, or its facts say why none does. The cases
// run at the stops the screens name, so a stop none names would run no more.
TEST(ScreenCatalogue, EveryScreenHasASignalStopOrSaysWhyNone)
{
    std::set<SignalStop> named;
    for (const CataloguedScreen& screen : ScreenCatalogue::screens()) {
        const ScreenFacts& facts = screen.facts;
        EXPECT_NE(facts.signalStops.empty(), facts.noSignalStop == nullptr)
            << screen.name << (facts.noSignalStop ? ": a signal stop and a reason for none" : ": no signal stop, and no reason for none");
        named.insert(facts.signalStops.begin(), facts.signalStops.end());
    }
    for (const SignalStop stop : kSignalStops) EXPECT_TRUE(named.count(stop)) << "no screen is at the window's stop " << nameOf(stop);
}

// A memory warning comes while any screen is left: each screen is left for
// one at a stop of the tour (which fails on a stop that does not, unless
// the facts say why) or in a test its facts name (which checks that it is
// the one named), or its facts say why never.
TEST(ScreenCatalogue, EveryScreenIsWarnedSomewhereOrSaysWhyNot)
{
    for (const CataloguedScreen& screen : ScreenCatalogue::screens())
        EXPECT_TRUE(!screen.facts.stops.empty() || screen.facts.warnedBy || screen.facts.notWarned)
            << screen.name << ": no stop and no test leaves it for a memory warning, and its facts say not why";
}

// The shell builds each tab set, and app/'s menus open the screens of the
// libraries they do not include, from the screens' facts: a set's places
// are taken once each from the left, a menu's row opens one screen, and
// each screen they open is one the catalogue can make.
TEST(ScreenCatalogue, EachTabPlaceAndMenuRowOpensOneScreenItCanMake)
{
    for (const TabSet set : {TabSet::Start, TabSet::PC, TabSet::Phone}) {
        SCOPED_TRACE(static_cast<int>(set));
        const std::vector<CataloguedScreen> tabs = ScreenCatalogue::tabsOf(set);
        EXPECT_FALSE(tabs.empty());
        for (size_t place = 0; place < tabs.size(); ++place)
            EXPECT_EQ(tabs[place].facts.tab->place, place) << tabs[place].name << " is not in the place after the one before";
    }
    std::set<MenuEntry> rows;
    for (const CataloguedScreen& screen : ScreenCatalogue::screens()) {
        const bool opened = screen.facts.tab || screen.facts.menuEntry != MenuEntry::None;
        EXPECT_TRUE(!opened || screen.make) << screen.name << " is opened from a tab or a menu but cannot be made";
        if (screen.facts.menuEntry != MenuEntry::None) {
            EXPECT_TRUE(rows.insert(screen.facts.menuEntry).second) << screen.name << ": its menu row opens another screen";
        }
    }
}

// The file readers keep holds the catalogue's round trips as they stand.
TEST(ScreenCatalogue, TheRoundTripsFileShowsTheCataloguesRoundTrips)
{
    const char* source = std::getenv("NX_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "NX_SOURCE_DIR is not set";
    std::ifstream in(fs::path(source) / "tests/app/ROUND-TRIPS.md");
    ASSERT_TRUE(in) << "no tests/app/ROUND-TRIPS.md";
    std::string line;
    while (std::getline(in, line) && line.find("NX_SCREEN_FACTS") == std::string::npos) {
    }
    ASSERT_TRUE(in) << "tests/app/ROUND-TRIPS.md no longer says where its round trips' table comes from";
    std::string table;
    while (std::getline(in, line) && !line.empty()) table += line + "\n";
    EXPECT_EQ(table, ScreenCatalogue::roundTripTable()) << "the round trips' table in tests/app/ROUND-TRIPS.md should read:\n"
                                                        << ScreenCatalogue::roundTripTable();
}

bool isHold(const roadtest::Hold& road, const ListedHold& listed)
{
    return *road.screen == *listed.screen && road.member == listed.member;
}

std::string holdName(const ListedHold& hold) { return className(*hold.screen) + "::" + hold.member; }

// A screen of the catalogue, or a view laid inside one that sends through
// an exchange of its own.
bool ofTheCatalogue(const std::type_info& type)
{
    const std::string name = className(type);
    for (const CataloguedScreen& screen : ScreenCatalogue::screens())
        if (screen.name == name ||
            std::any_of(screen.facts.sends.begin(), screen.facts.sends.end(), [&](const SentBy& sent) { return *sent.sender == type; }))
            return true;
    return false;
}

// A control that sends holds its second tap back: a hold no control of the
// road takes is a control no tap of the road reaches.
TEST(ScreenCatalogue, EveryHoldOfASecondTapIsAControlsOrHasAReason)
{
    std::vector<const ListedHold*> holds;
    for (const ListedHold* hold : SendHolds::listed())
        if (ofTheCatalogue(*hold->screen)) holds.push_back(hold);
    const std::string login = className(typeid(LoginViewController)) + "::sending_";
    ASSERT_TRUE(std::any_of(holds.begin(), holds.end(), [&](const ListedHold* h) { return holdName(*h) == login; }))
        << "the login's hold is not listed";
    const auto listed = [&](const roadtest::Hold& road) {
        return std::any_of(holds.begin(), holds.end(), [&](const ListedHold* h) { return isHold(road, *h); });
    };
    std::vector<roadtest::Hold> taken;
    for (const roadtest::Sender& s : roadtest::allSenders()) {
        if (!s.hold.screen) continue;
        taken.push_back(s.hold);
        EXPECT_TRUE(listed(s.hold)) << s.name << ": no exchange takes a hold " << className(*s.hold.screen) << "::" << s.hold.member;
    }
    for (const auto& [hold, why] : roadtest::holdsWithoutSender()) {
        EXPECT_TRUE(listed(hold)) << "no exchange takes a hold " << className(*hold.screen) << "::" << hold.member;
        taken.push_back(hold);
    }
    for (const ListedHold* hold : holds)
        EXPECT_TRUE(std::any_of(taken.begin(), taken.end(), [&](const roadtest::Hold& road) { return isHold(road, *hold); }))
            << holdName(*hold) << ": no control of the catalogue takes it";
}

}  // namespace

#pragma once
// Every screen of the client, one row each: how a parent reaches it and the
// tour's stops that picture it, what it asks the service and from where in
// its source, its round trips, what it keeps over a memory warning and how
// it is left. The tour finds the row of each stop it makes (a stop with no
// row, or a row whose stops never came, fails it) and the memory warning at
// a stop takes what the row says. The road's tests (tests/app) add to a row,
// by its screen class, the controls that reach the service, and a screen
// class or a send site with no row fails the catalogue's own test. The
// window's signal cases are the stops the rows name.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tour {

// Where a request leaves: the source file and the function its exchange's
// send is written in. A function with two sends has two sites.
struct SendSite {
    const char* type;  // what it sends ("A or B" where the moment chooses)
    const char* file;
    const char* function;
};

// A change the parent makes that the service keeps, and the test that sees
// it come back from the service.
struct RoundTrip {
    const char* action;
    const char* type;
    const char* test;
};

// The device whose tab set holds a screen as one of its tabs.
enum class TabOf { None, PC, Phone };

struct Screen {
    const char* screenClass = nullptr;
    // The tour's stops that picture it, as the screen the parent is on or
    // one laid inside it; a stop may picture a screen and the screens inside it.
    std::vector<const char*> stops = {};
    const char* reached = nullptr;  // how a parent comes to it, where the stops do not tell
    std::vector<SendSite> sends = {};
    std::vector<RoundTrip> roundTrips = {};
    const char* keeps = nullptr;  // what a memory warning, coming while the screen is left, must not lose
    // The stops whose screen shows what it does not keep, as `keeps` says:
    // left there, it comes back otherwise whatever warning came.
    std::vector<const char*> comesBackOtherwiseAt = {};
    // Why none of its stops can leave it for a memory warning; none where
    // the tour warns it at one of them.
    const char* notWarned = nullptr;
    // The test ("Suite.Name") that leaves it for a memory warning where the
    // tour has no stop to: a row warned nowhere says why in `notWarned`.
    const char* warnedBy = nullptr;
    const char* leftBy = nullptr;  // how a parent leaves it
    // The window's stops (tests/window/SignalStops.h) at which a signal ends
    // the client with the screen in front or laid inside the one in front.
    std::vector<const char*> signalStops = {};
    // Why no window stop takes a signal at it, where none does.
    const char* noSignalStop = nullptr;
    // The tab set it is a tab of: the phone's memory-warning test leaves
    // and chooses again each tab of the rows that say so.
    TabOf tabOf = TabOf::None;
};

const std::vector<Screen>& screens();

// The rows that picture the stop `name`, in the catalogue's order.
std::vector<const Screen*> screensAtStop(const std::string& name);

// The screens' shared helpers that send, with what each is for: a helper's
// own send belongs to no one screen, and each call of it is a send of the
// screen that calls it, listed in that screen's row.
const std::vector<std::pair<SendSite, const char*>>& sendHelpers();

// Screen classes with no row, each with why.
const std::map<std::string, std::string>& screensWithoutRow();

// The round trips' table of tests/app/ROUND-TRIPS.md, a line per change,
// in the catalogue's order.
std::string roundTripTable();

}  // namespace tour

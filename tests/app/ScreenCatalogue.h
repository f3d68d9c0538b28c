#pragma once
// Every screen of the client, one row each: how a parent reaches it, what it
// asks the service and from where in its source, its controls that send and
// what each sends, what it keeps over a memory warning and how it is left.
// The road's tables (the taps, the double clicks, the openings, the
// leavings) and the round trips' list are made from these rows, so a screen
// or a control is written down once; a screen class or a send site with no
// row fails the catalogue's own test.

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "tests/app/Road.h"

namespace roadtest {

// A control that sends.
struct Sender {
    const char* name;
    const char* type;          // what the control sends
    UIView* (Road::*reach)();  // brings the screen, filled in, and gives the control
    bool composes = false;     // the control brings the SMS composer, whose SMS sent is then recorded
    size_t answers = 0;        // the alerts and composers the one request brings
    // Where the control is once its request was answered, with something to send again.
    enum Stays { Never, AfterAFailure, Always } stays = Always;
    void (Road::*send)(UIView* control) = &Road::tapOn;  // what the parent does with the control to send
    // A button that goes with its tap (a dialog's, a sheet's, an editor's
    // Done): opens it again from the screen in front, filled in as before,
    // and gives it. A double click is how such a button is tapped twice.
    UIView* (Road::*again)() = nullptr;
    bool waits = false;  // its request is answered before the tap returns
    // The hold that keeps its second tap back ("Class::member"); none where
    // the request is answered before the tap returns.
    const char* hold = nullptr;
};

// A button of a dialog that sends nothing.
struct DialogButton {
    const char* name;
    UIView* (Road::*reach)();  // brings the dialog and gives the button
    bool composes = false;     // the answer brings the SMS composer
};

// A control that opens the screen.
struct Opener {
    const char* name;
    UIView* (Road::*reach)();  // the screen with the control, which it gives
};

// The screen, asking the service for something, left while the reply is held.
struct Leaving {
    const char* name;
    const char* type;       // what the screen asks
    void (Road::*reach)();  // the way to the screen or to the control that asks, the exchanges on the way ended
    void (Road::*ask)();    // what the parent does that sends it
    void (Road::*leave)();
};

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

struct Screen {
    const char* screenClass = nullptr;
    const char* stop = nullptr;     // the tour's stop that shows it
    const char* reached = nullptr;  // how a parent comes to it, where the stop does not tell
    std::vector<Opener> openers = {};
    std::vector<SendSite> sends = {};
    std::vector<Sender> senders = {};
    std::vector<DialogButton> dialogButtons = {};
    std::vector<Leaving> leavings = {};
    std::vector<RoundTrip> roundTrips = {};
    const char* keeps = nullptr;   // what a memory warning, coming while the screen is left, must not lose
    const char* leftBy = nullptr;  // how a parent leaves it
};

const std::vector<Screen>& screenCatalogue();

// The screens' shared helpers that send, with what each is for: a helper's
// own send belongs to no one screen, and each call of it is a send of the
// screen that calls it, listed in that screen's row.
const std::vector<std::pair<SendSite, const char*>>& sendHelpers();

// A screen's holds of a second tap that no control of the catalogue takes, each with why.
const std::map<std::string, std::string>& holdsWithoutSender();

// Screen classes with no row, each with why.
const std::map<std::string, std::string>& screensWithoutRow();

// The round trips' table of tests/app/ROUND-TRIPS.md, a line per change,
// in the catalogue's order.
std::string roundTripTable();

// Every row's entries of one kind, in the catalogue's order.
std::vector<Sender> allSenders();
std::vector<DialogButton> allDialogButtons();
std::vector<Opener> allOpeners();
std::vector<Leaving> allLeavings();

std::ostream& operator<<(std::ostream& out, const Sender& s);
std::ostream& operator<<(std::ostream& out, const DialogButton& b);
std::ostream& operator<<(std::ostream& out, const Opener& o);
std::ostream& operator<<(std::ostream& out, const Leaving& l);

}  // namespace roadtest

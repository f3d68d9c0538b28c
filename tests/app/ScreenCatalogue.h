#pragma once
// The road's part of the screen catalogue (the screens' facts,
// app/ScreenFacts.h): for a screen, by its class, the steps to each of its
// controls that send (which its facts list, with what each sends and the
// hold it takes), the controls that open it, its dialogs' buttons and how it
// is left while a reply is held, each with the road's step that reaches it.
// The road's tables (the taps, the double clicks, the openings, the
// leavings) are made from these, so a control is written down once; a
// screen here with no facts, steps to a control its facts do not list, a
// control with no steps or a hold of a second tap no control takes fails
// the catalogue's own test.

#include <iosfwd>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "tests/app/Road.h"

namespace roadtest {

// A screen's hold of a second tap, by the class that keeps it and the member.
struct Hold {
    const std::type_info* screen = nullptr;
    const char* member = nullptr;
};
template <class Screen>
Hold heldBy(const char* member)
{
    return {&typeid(Screen), member};
}

// The road's steps to a control that sends, by the name its screen's facts
// give it (`sendingControls`, app/ScreenFacts.h), where its TYPE and hold are.
struct SenderSteps {
    const char* name;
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
};

// A control that sends, as its screen's facts list it, with the road's steps
// to it; a control the road has no steps to is reached by none
// (`Road::unreached`), which fails its cases.
struct Sender : SenderSteps {
    const std::type_info* screen = nullptr;  // the screen whose facts list it
    // What it sends, as the service double reads the TYPE (a trailing blank dropped).
    std::string type;
    // The hold that keeps its second tap back; none where every tap goes.
    Hold hold = {};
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

struct ScreenRoad {
    const std::type_info* screen = nullptr;  // the screen whose facts it adds to
    std::vector<Opener> openers = {};
    std::vector<SenderSteps> senders = {};
    std::vector<DialogButton> dialogButtons = {};
    std::vector<Leaving> leavings = {};
};

const std::vector<ScreenRoad>& screenRoads();

// A screen's holds of a second tap that no control of the catalogue takes, each with why.
const std::vector<std::pair<Hold, const char*>>& holdsWithoutSender();

// The road's steps to the control of the screen's facts so named, if any.
const SenderSteps* stepsTo(const std::type_info& screen, const std::string& control);

// Every control that sends, as the screens' facts list them, with the road's steps.
std::vector<Sender> allSenders();
// Every screen's entries of one kind, in the road's order.
std::vector<DialogButton> allDialogButtons();
std::vector<Opener> allOpeners();
std::vector<Leaving> allLeavings();

// A test case's name from an entry's words: each character other than a
// letter or digit becomes "_".
std::string caseName(std::string words);

std::ostream& operator<<(std::ostream& out, const Sender& s);
std::ostream& operator<<(std::ostream& out, const DialogButton& b);
std::ostream& operator<<(std::ostream& out, const Opener& o);
std::ostream& operator<<(std::ostream& out, const Leaving& l);

}  // namespace roadtest

#pragma once
// What belongs to the whole application rather than to one screen: the status
// bar, the network activity indicator, the navigation bars on screen, the
// waiting boxes and alerts still up, the keyboard and the root view's frame.
// A screen may change them while it shows; when it goes, the screens after it
// must find them as they were. The tour records them before and after every
// screen it visits and names the screen that left one changed.

#include <string>
#include <vector>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"

class NXUITestDriver;

namespace tour {

struct AppState {
    bool statusBarHidden = false;
    UIStatusBarStyle statusBarStyle = UIStatusBarStyleDefault;
    bool networkActivity = false;
    // One line per navigation controller on screen, every tab of a tab set
    // on screen among them: its first screen's class and whether its bar is
    // hidden.
    std::vector<std::string> navigationBars;
    // One line per waiting box or HUD on screen, with its text.
    std::vector<std::string> waitingBoxes;
    // The alert or sheet still showing, "" when none.
    std::string alert;
    // The field the keyboard is up for, "" when it is down.
    std::string keyboard;
    CGRect rootFrame = CGRectZero;
};

// The key window's application as it is now.
AppState recordAppState(NXUITestDriver& driver);

// What a screen left changed, one line each ("the status bar hidden, was
// shown"). Closing an alert, a box or the keyboard an earlier screen left up
// is no change. A screen that leads the user on to another (`movesOn`) hands
// over to that screen's navigation bars and to the alert or box it greets the
// user with; the rest must still be as it was.
std::vector<std::string> appStateChanges(const AppState& before, const AppState& after, bool movesOn);

}  // namespace tour

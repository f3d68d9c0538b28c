#pragma once
// How the person is told while a request is out and when it has ended: a
// waiting box over a screen or over the whole window, and a passing message.
//
// A request's box and its message are declared on its exchange
// (`Exchange::waiting`, `Exchange::saying`), which opens and closes them; a
// screen opens or closes no box itself. `flash` is also the one way to tell
// the person something no request caused (a field left empty).
//
// Main thread only.

#include <memory>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

class LoadingBoxView;
class ProgressHUD;
class UIActivityIndicatorView;

// Where a request's box and its message show: over the screen that sent it,
// or over the window (the screens laid over the login, a box that must stay
// while the screen beneath changes).
enum class ShownOver { Screen, Window };

// The view a screen's box and messages show over: a page its own, a
// controller its view.
inline UIView* viewOf(UIView& page) { return &page; }
inline UIView* viewOf(UIViewController& screen) { return screen.view().get(); }
// The key window.
UIView* keyWindow();

// A waiting box with the text (none: the spinner alone) over the view; none
// for no view. A box already there gives way to it at once, and the new one
// then shows without fading in, so requests that follow one another show one
// steady box.
std::shared_ptr<ProgressHUD> openWaitingBox(UIView* over, const NSString& text);
// Ends the box one request opened, and no other: a stale reply closing its
// own box never takes away the one of a request still on its way. Also turns
// the network activity indicator off. Nothing for no box.
void closeWaitingBox(const std::shared_ptr<ProgressHUD>& box, bool animated = true);

// A view of the screen's own that shows while requests are out: its loading
// box, a list's spinner. Each request that shows it holds what this gives
// (nothing for no view) until its reply has been taken; the view is started
// at every send and stopped once the last request holding it has answered,
// so a box that requests one reply sends after another show, or that two
// requests out at once show, stays up until the last of them is in. A
// request sent through a gate (its `ReplyGate`, or nothing) lets go of what
// the earlier requests through the same gate hold: their replies are stale,
// so the box waits for the newest alone. A view gone meanwhile is left alone.
using ShownWhileOut = std::shared_ptr<const void>;
ShownWhileOut showWhileOut(LoadingBoxView* box, const void* gate);
ShownWhileOut showWhileOut(UIActivityIndicatorView* spinner, const void* gate);
// A box that only marks the send: started and let fade at once, so it fades
// out while the request runs, and taken off the screen by the request's
// reply, whichever request sent it, so that an answer never shows under it.
ShownWhileOut fadeWhileOut(LoadingBoxView* box);

// A passing message, shown at once: a box over the view shows the text (any
// earlier one goes at once; one that follows none fades in first), stays
// fully shown `seconds` on the run loop's clock, never less than a person
// takes to read it (1.5 s), then fades; a newer box on the view takes its
// place sooner.
void flash(UIView* view, const NSString& text, NSTimeInterval seconds = 0);

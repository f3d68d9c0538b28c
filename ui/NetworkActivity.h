#pragma once
// The status bar's network activity indicator, as a screen, a HUD or a
// loading box turns it off when its own exchange has ended.
//
// Another exchange may still run then (the login's, while the home screen's
// failed load closes its box): the request engine shows the indicator while
// any of its streams is scheduled and hides it itself half a second after the
// last one leaves. So a screen's "off" is carried out only while no stream of
// the engine is scheduled; otherwise the engine's own hide ends it.

// On the main thread, which owns the status bar; from another thread the
// step is handed over there.
void networkActivityIndicatorOff();

#pragma once
// Calls every library may make but a screen, which leaves them to the one
// way made for it. The screens' libraries are compiled with
// NX_SCREEN_LIBRARY defined; there a call of a function declared
// NX_NOT_IN_SCREENS("...") does not compile, and the compiler's message is
// the text given, which names the way to use instead. Everywhere else the
// mark is nothing: the function is the same one, defined once.
//
// The mark is the compilers' `error` attribute: a hard error at the call
// itself, with our own words, on this one function only, so that a screen's
// own method of the same name is not touched. It is told for every call
// compiled into the library (an inline helper of a header that no screen
// calls is compiled into none, and is not refused).

#ifdef NX_SCREEN_LIBRARY
#define NX_NOT_IN_SCREENS(instead) __attribute__((error(instead)))
#else
#define NX_NOT_IN_SCREENS(instead)
#endif

// What a screen does instead, as the refusals name it (exchange/Exchange.h).
#define NX_SCREENS_SEND "a screen's request runs on its exchange's worker: Exchange(screen).send(request, step)"
#define NX_SCREENS_SOON \
    "a screen's step on the main loop's next pass goes through its exchange, which holds it weakly: " \
    "Exchange(screen).soon(step), or later() carried into a worker"
#define NX_SCREENS_AFTER \
    "a screen's later step goes through its exchange, which holds it weakly: Exchange(screen).after(seconds, step), " \
    "whose timer the screen keeps to stop it earlier"
#define NX_SCREENS_CANCEL \
    "a screen makes no delayed perform to cancel: it stops a later step by invalidating the timer " \
    "Exchange(screen).after(seconds, step) gave it"
#define NX_SCREENS_SPINNER \
    "a request's spinner turns while the request is out: Exchange(screen).waiting(spinner); one that turns for as " \
    "long as it shows, about no request, is turningSpinner (ui/TurningSpinner.h)"

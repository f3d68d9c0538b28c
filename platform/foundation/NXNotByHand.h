#pragma once
// Steps the platform takes for a finger, which a screen's test and the tour
// must leave to the finger: they touch through the test driver's touch path,
// so that a control covered, off screen or disabled is not reached anyway.
// Their programs are compiled with NX_BY_TOUCH defined; there a call of a
// function declared NX_NOT_BY_HAND("...") does not compile, and the
// compiler's message is the text given, the driver's way instead. Elsewhere
// (the platform, the driver, the platform's own tests) the mark is nothing.
// The mark is the compilers' `error` attribute, as NX_NOT_IN_SCREENS is
// (platform/foundation/NXNotInScreens.h).

#ifdef NX_BY_TOUCH
#define NX_NOT_BY_HAND(instead) __attribute__((error(instead)))
#else
#define NX_NOT_BY_HAND(instead)
#endif

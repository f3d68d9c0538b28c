#pragma once
// A debug check that a part kept by the main thread is used only there, as a
// sequence checker does: a worker touching it is a race the build stops at
// once. Nothing in a build without asserts.

#include <cassert>

#include "platform/foundation/NSThread.h"

inline void checkMainThread()
{
    assert(NSThread::isMainThread() && "used off the main thread");
}

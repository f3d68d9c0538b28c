#include "platform/display/NXDisplay.h"

#include <memory>

#include "platform/display/NXEndingSignals.h"
#include "platform/display/NXWindowDisplay.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NXHomeLock.h"
#include "platform/uikit/UIApplicationMain.h"

int NXWindowApplicationMain(int argc, char** argv)
{
    NXEndingSignals signals;
    auto display = std::make_shared<NXWindowDisplay>();
    if (!display->open()) return 1;
    // Only now a second thread: in a process that has one, every character
    // stdio reads takes a lock, and opening the window reads the input
    // method's Compose table (half a megabyte) a character at a time.
    signals.handOn();
    auto loop = NSRunLoop::mainRunLoop();
    loop->setWaiter(display);
    const int status = UIApplicationMain(argc, argv, NSString(), NSString());
    loop->setWaiter(nullptr);
    // The application has written its last below its home and its objects
    // have ended: the folder goes with the window, so that a start right
    // after the window closes is not refused while this process ends.
    NXLetHomeGo();
    return status;
}

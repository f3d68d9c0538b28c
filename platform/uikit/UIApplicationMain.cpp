/*
 * Starts, runs and ends the program around the shared application. Launching loads the interface
 * file, settles on a delegate and calls it; the main run loop then goes on until the terminated
 * flag is set. Both ways of ending meet in NXApplicationTerminate, which leaves the status for
 * UIApplicationMain to return.
 */
#include "platform/uikit/UIApplicationMain.h"

#include <atomic>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSClassRegistry.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UINib.h"

namespace {

std::atomic<bool> terminated{false};
std::atomic<int> exitStatus{0};

NSString mainInterfaceName()
{
    // A missing, non-string or empty entry gives "MainWindow".
    const PlistValue name = NSBundle::mainBundle()->infoDictionary().objectForKey("NSMainNibFile");
    return name.string() && name.string()->length() > 0 ? *name.string() : NSString("MainWindow");
}

}  // namespace

void NXApplicationLaunch(const NSString& delegateClassName)
{
    UIApplication& app = UIApplication::sharedApplication();
    const NSString nib = mainInterfaceName();
    if (UINib::exists(nib)) app.mainInterfaceObjects = UINib::loadNibNamed(nib, &app);
    if (!delegateClassName.isNil()) {
        if (auto make = NSClassFromString(delegateClassName)) {
            id made = make();
            // The application holds its delegate weakly, so this list is what keeps the new object
            // alive after launch.
            app.mainInterfaceObjects.push_back(made);
            // Replaces a delegate set by the interface file. An object of another type leaves it
            // null, and the launch throws below.
            app.delegate = std::dynamic_pointer_cast<UIApplicationDelegate>(made);
        }
    }
    auto delegate = app.delegate.lock();
    if (!delegate)
        throw NSException("NSInternalInconsistencyException", "no application delegate: neither the main interface file \"" +
                                                                  nib.str() + "\" nor a delegate class gives one");
    delegate->application_didFinishLaunchingWithOptions(&app, nullptr);
}

void NXApplicationTerminate(int status)
{
    // Stored before the flag, so that whoever sees terminated set also reads this status.
    exitStatus = status;
    terminated = true;
    NSRunLoop::mainRunLoop()->end();
}

void NXApplicationWillTerminate()
{
    UIApplication& app = UIApplication::sharedApplication();
    if (auto delegate = app.delegate.lock()) delegate->applicationWillTerminate(&app);
    // After the delegate's call, so that defaults it changes while ending are written too.
    NSUserDefaults::standardUserDefaults()->synchronize();
    NXApplicationTerminate(0);
}

int UIApplicationMain(int argc, char** argv, const NSString& principalClassName, const NSString& delegateClassName)
{
    // Cleared before the launch, not after it: an earlier run's end is forgotten, while a
    // terminate called during launch still counts.
    terminated = false;
    NXApplicationLaunch(delegateClassName);
    NSRunLoop::mainRunLoop()->runUntilDone([] { return terminated.load(); });
    // The application's objects (its window, screens and delegate, and so the
    // map views and the map engine) end here, on the main thread, while
    // everything they reach still stands: left to the process's exit, they
    // would end after statics their destructors use.
    UIApplication::sharedApplication().reset();
    return exitStatus;
}

#include "ui/NetworkActivity.h"

#include "http/NXHTTPRequest.h"
#include "http/NXNetworkActivity.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/UIApplication.h"

void networkActivityIndicatorOff()
{
    // Done on the main thread: a stream scheduled on another thread just
    // after the look hands its show to the main thread, which then runs after
    // this off and so is never overwritten by it.
    auto off = [] {
        if (NXNetworkActivity::isNetworkInUse()) return;
        UIApplication::sharedApplication().setNetworkActivityIndicatorVisible(false);
    };
    if (NSThread::isMainThread()) off();
    else NSRunLoop::mainRunLoop()->performBlock(off);
}

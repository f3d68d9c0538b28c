// The client: the application's main interface and delegate take over, shown
// in a desktop window. One client runs per home folder: a second start says
// so and leaves the folder alone.
#include "platform/display/NXDisplay.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NXHomeLock.h"

int main(int argc, char** argv)
{
    if (!NXTakeHomeForLife("client")) return 1;
    NXEndProcess(NXWindowApplicationMain(argc, argv));
}

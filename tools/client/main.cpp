// The client: the application's main interface and delegate take over, shown
// in a desktop window.
#include "platform/display/NXDisplay.h"

int main(int argc, char** argv) { return NXWindowApplicationMain(argc, argv); }

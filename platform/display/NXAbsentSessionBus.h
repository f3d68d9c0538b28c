#pragma once
// SDL's video start asks libdbus for the desktop's session bus (for input
// methods and the screen saver). Where no address is set and no bus listens
// in the user's runtime folder, libdbus forks to run dbus-launch, which
// finds a bus through the X server or starts one. Where dbus-launch is not
// installed, the child fails at once and no bus is found, but the fork has
// cost the start: after it, every page the process writes takes a
// copy-on-write fault, and the window's opening writes many.
//
// While it lives, a start that could find no bus by any of those ways is
// told at once that there is none (an address naming no transport); one
// that could find a bus is left alone. The environment is as it was again
// when it ends. Other threads may read the environment meanwhile (a
// program's own, started before its window opens): the array one of them
// walks is never changed nor freed.
class NXAbsentSessionBus {
public:
    // The program libdbus runs to find a bus (Debian's build of it; by its
    // name along the PATH where it is not there).
    static constexpr const char* kLauncher = "/usr/bin/dbus-launch";

    explicit NXAbsentSessionBus(const char* launcher = kLauncher);
    ~NXAbsentSessionBus();
    NXAbsentSessionBus(const NXAbsentSessionBus&) = delete;
    NXAbsentSessionBus& operator=(const NXAbsentSessionBus&) = delete;

private:
    char** before_ = nullptr;       // the environment it replaced
    char** withAddress_ = nullptr;  // the one it put in place, where none could be found
};

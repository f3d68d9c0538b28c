# The client's start to the first picture its window shows, and to the login
# taking a click past the splash, on an X server of the benchmark's own
# (Xvfb), against a bare SDL window program started the same way; goals 1.5x
# or less and 1 s or less past the splash. Then, logged in against the
# service double, a tap on a device row to the first changed pixels, beside
# the bare window's answer to a click; goals 16.7 ms at the median and 33 ms
# at the 95th percentile; and the frames a second the server shows while a
# finger drags the device chooser's list, goal 58 or more. The clicks, keys
# and drags come as the server's own input (XTest).
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
find_package(X11 REQUIRED)
add_executable(bare-window ${CMAKE_CURRENT_LIST_DIR}/BareWindow.cpp)
target_compile_options(bare-window PRIVATE ${NX_WARNINGS})
target_link_libraries(bare-window PRIVATE PkgConfig::SDL2)
nx_bench(bench_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/start_bench.cpp DEPS X11::X11 X11::Xtst servicedouble)
target_compile_definitions(bench_start PRIVATE NX_CLIENT_PROGRAM="$<TARGET_FILE:client>"
                                               NX_BARE_WINDOW_PROGRAM="$<TARGET_FILE:bare-window>")
add_dependencies(bench_start client bare-window)

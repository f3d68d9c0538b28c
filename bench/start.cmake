# The client's start to the first picture its window shows on an X server of
# the benchmark's own (Xvfb), against a bare SDL window program started the
# same way; goal 1.5x or less.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
find_package(X11 REQUIRED)
add_executable(bare-window ${CMAKE_CURRENT_LIST_DIR}/BareWindow.cpp)
target_compile_options(bare-window PRIVATE ${NX_WARNINGS})
target_link_libraries(bare-window PRIVATE PkgConfig::SDL2)
nx_bench(bench_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/start_bench.cpp DEPS X11::X11)
target_compile_definitions(bench_start PRIVATE NX_CLIENT_PROGRAM="$<TARGET_FILE:client>"
                                               NX_BARE_WINDOW_PROGRAM="$<TARGET_FILE:bare-window>")
add_dependencies(bench_start client bare-window)

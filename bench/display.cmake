# The window's frame with one button changed (only its part drawn and copied
# into the window's pixels) against a memcpy of the whole window's pixels;
# goal 2x. A full frame is reported beside them.
nx_bench(bench_display SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp DEPS platform_display)

# The window's frame with one button changed (only its part drawn, handed to
# SDL and presented) against a memcpy of the whole window's pixels; goal 2x.
nx_bench(bench_display SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp DEPS platform_display)

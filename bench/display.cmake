# The window's frame with one button changed (only its part drawn and handed
# to SDL) against a memcpy of the whole window's pixels; goal 2x. The frame
# presented and a full frame are reported beside them.
nx_bench(bench_display SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp DEPS platform_display)

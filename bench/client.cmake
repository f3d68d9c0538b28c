# The client launched against the doubles and driven as the tests drive it:
# a tap on a device row to its first frame against a full frame, a frame of
# a drag against a memcpy of the window, wake-ups at rest counted, and the
# memory held before the first screen.
nx_bench(bench_client SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_bench.cpp DEPS tourroad)
nx_link_whole(bench_client appshell app pc phone)
add_dependencies(bench_client resources)

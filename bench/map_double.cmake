# The heap and resident memory the map double's geography holds once read,
# and the time reading it takes.
nx_bench(bench_map_double SOURCES ${CMAKE_CURRENT_LIST_DIR}/map_double_bench.cpp DEPS mapdouble)

# One scroll frame of a table holding 5,000 rows against one holding 20.
nx_bench(bench_ui_tables SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_tables.cpp DEPS platform_uikit)

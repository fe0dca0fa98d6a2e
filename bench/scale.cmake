# The folder comparison and the large-file search at 10,000, 100,000 and 1,000,000 files.
add_executable(bench_scale ${CMAKE_CURRENT_LIST_DIR}/bench_scale.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench_large_tree.h)
target_link_libraries(bench_scale PRIVATE tavrendo_compare_core tavrendo_space_core)

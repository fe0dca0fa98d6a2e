# The disk map of the large-file finder: gathering, layout, repaint and memory.
add_executable(bench_disk_map ${CMAKE_CURRENT_LIST_DIR}/bench_disk_map.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench_large_tree.h)
target_link_libraries(bench_disk_map PRIVATE tavrendo_space_ui)

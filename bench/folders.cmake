# The folder comparison against its peers (diff -rq, sha256sum, a Python script), and the
# result table filled and painted offscreen.
add_executable(bench_folders ${CMAKE_CURRENT_LIST_DIR}/bench_folders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench_folder_trees.h)
target_link_libraries(bench_folders PRIVATE tavrendo_compare_core)
target_compile_definitions(bench_folders PRIVATE
    BENCH_PYTHON_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/folder_compare.py")

add_executable(bench_folder_table ${CMAKE_CURRENT_LIST_DIR}/bench_folder_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench_folder_trees.h)
target_link_libraries(bench_folder_table PRIVATE tavrendo_compare_ui)

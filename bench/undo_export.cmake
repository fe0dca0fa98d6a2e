# Undo of a 10,000-file batch against the batch itself, and the CSV export of 100,000
# comparison rows against Python's csv writer.
add_executable(bench_undo_export ${CMAKE_CURRENT_LIST_DIR}/bench_undo_export.cpp)
target_link_libraries(bench_undo_export PRIVATE tavrendo_compare_ui tavrendo_rename_ui)

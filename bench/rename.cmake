# Batch rename: preview and two-phase renaming of 10,000 files against a shell loop of mv.
add_executable(bench_rename ${CMAKE_CURRENT_LIST_DIR}/bench_rename.cpp)
target_link_libraries(bench_rename PRIVATE tavrendo_rename_ui)

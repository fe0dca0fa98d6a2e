# Long work: what progress and the stop flag cost, how fast "Annuler" brings a window back, and
# how long the event loop waits during a two-file comparison; the windows run offscreen.
add_executable(bench_long_work ${CMAKE_CURRENT_LIST_DIR}/bench_long_work.cpp)
target_link_libraries(bench_long_work PRIVATE tavrendo_fingerprint_ui tavrendo_compare_ui
    tavrendo_space_ui)

# The check of a long checksum list against `sha256sum -c`: peak memory and time.
add_executable(bench_list_check ${CMAKE_CURRENT_LIST_DIR}/bench_list_check.cpp)
target_link_libraries(bench_list_check PRIVATE tavrendo_fingerprint_core)

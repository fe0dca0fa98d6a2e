# The fingerprint, the two-file comparison and the large-file search against the system's tools.
add_executable(bench_filetools ${CMAKE_CURRENT_LIST_DIR}/bench_filetools.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench_large_tree.h)
target_link_libraries(bench_filetools PRIVATE tavrendo_compare_core tavrendo_space_core
    tavrendo_fingerprint_core
    OpenSSL::Crypto)

# Folder hashes: the SHA-256 of every file under a folder, two files at a time, against
# sha256sum over the same files, and one large file against the single-file fingerprint.
add_executable(bench_folder_hash ${CMAKE_CURRENT_LIST_DIR}/bench_folder_hash.cpp)
target_link_libraries(bench_folder_hash PRIVATE tavrendo_fingerprint_core)

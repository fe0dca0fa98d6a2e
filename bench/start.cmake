# From launching the program to its launcher's first paint, against an empty window of the same
# size made with the same Qt and nothing else; resident memory at that moment for both.
if(NOT WIN32)
    add_executable(bench_empty_window ${CMAKE_CURRENT_LIST_DIR}/bench_empty_window.cpp
        ${PROJECT_SOURCE_DIR}/src/app/start_trace.cpp)
    target_include_directories(bench_empty_window PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(bench_empty_window PRIVATE Qt6::Widgets)
    add_executable(bench_start ${CMAKE_CURRENT_LIST_DIR}/bench_start.cpp)
    add_dependencies(bench_start bench_empty_window tavrendo)
    target_compile_definitions(bench_start PRIVATE
        PROGRAM_PATH="$<TARGET_FILE:tavrendo>"
        EMPTY_WINDOW_PATH="$<TARGET_FILE:bench_empty_window>")
endif()

# The ping monitor: processor time while following 127.0.0.1, against the system's ping alone.
add_executable(bench_ping_monitor ${CMAKE_CURRENT_LIST_DIR}/bench_ping_monitor.cpp)
target_link_libraries(bench_ping_monitor PRIVATE tavrendo_system_ui)

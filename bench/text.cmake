# The text tool's transformations and counts on a 10 MB mixed-script text, beside ICU's own
# whole-string upper-casing; then the window's costs for that text (offscreen).
add_executable(bench_text ${CMAKE_CURRENT_LIST_DIR}/bench_text.cpp)
target_link_libraries(bench_text PRIVATE tavrendo_text_ui ICU::uc)

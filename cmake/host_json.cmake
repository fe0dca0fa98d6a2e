# nlohmann-json is headers only: a cross build without a target copy uses the build machine's,
# alone in a folder of its own so that no other host header reaches the target compiler.
find_path(TAVRENDO_HOST_JSON_INCLUDE nlohmann/json.hpp
    PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TAVRENDO_HOST_JSON_INCLUDE)
    message(FATAL_ERROR "nlohmann-json (3.10 or later) not found")
endif()
set(json_include ${CMAKE_BINARY_DIR}/host-json/include)
file(MAKE_DIRECTORY ${json_include})
if(NOT EXISTS ${json_include}/nlohmann)
    file(CREATE_LINK ${TAVRENDO_HOST_JSON_INCLUDE}/nlohmann ${json_include}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${json_include})

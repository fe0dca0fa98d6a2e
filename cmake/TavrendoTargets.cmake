# Each library of src/ sees only the folders it stands on. Its include root is a folder of the
# build tree that holds one link, to its own source folder; the roots of the libraries it links
# come with them. A header of a folder that a library does not link is then not found: a tool
# family reaching into another family, or a window header in a core library, does not build.
#
# Where the file system cannot make links (Windows without developer mode), every library
# includes from src/ directly; the Linux build keeps the rule.

function(tavrendo_include_root target folder)
    string(REPLACE "/" "-" root_name "${folder}")
    set(root "${PROJECT_BINARY_DIR}/include/${root_name}")
    set(link "${root}/${folder}")
    set(source "${PROJECT_SOURCE_DIR}/src/${folder}")
    if(NOT IS_SYMLINK "${link}")
        get_filename_component(parent "${link}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${source}" "${link}" RESULT failed SYMBOLIC)
        if(failed)
            message(STATUS "No links here (${failed}): ${target} includes from src/")
            target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
            return()
        endif()
    endif()
    target_include_directories(${target} PUBLIC "${root}")
endfunction()

# tavrendo_library(NAME FOLDER folder SOURCES files… LINKS targets… PRIVATE targets…)
# LINKS are what the library's headers need, and pass on to whatever links it; PRIVATE are what
# only its sources use (a static library still hands them to the final link, not their headers).
function(tavrendo_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "SOURCES;LINKS;PRIVATE")
    add_library(${name} STATIC ${arg_SOURCES})
    tavrendo_include_root(${name} "${arg_FOLDER}")
    target_link_libraries(${name} PUBLIC ${arg_LINKS})
    if(arg_PRIVATE)
        target_link_libraries(${name} PRIVATE ${arg_PRIVATE})
    endif()
endfunction()

cmake_minimum_required(VERSION 3.25)
# Makes the portable zip: the executable, the DLLs it loads (found by reading the imports of
# the executable and of the plugins), the `windows` platform plugin and one style, nothing
# else. Run by the portable_zip target with -D EXE= PLUGINS= DIRS= OUT= NAME= [OBJDUMP=]
# [STRIP=] (the compiler's runtime comes with its symbols) [ICU_STUB=] (the empty ICU data
# library that stands in for the real one).
set(stage_root "${OUT}/zip")
set(stage "${stage_root}/${NAME}")
file(REMOVE_RECURSE "${stage_root}")
file(MAKE_DIRECTORY "${stage}/platforms" "${stage}/styles")
file(COPY "${EXE}" DESTINATION "${stage}")
if(STRIP)
    get_filename_component(exe_name "${EXE}" NAME)
    execute_process(COMMAND "${STRIP}" --strip-unneeded "${stage}/${exe_name}")
endif()
file(COPY "${PLUGINS}/platforms/qwindows.dll" DESTINATION "${stage}/platforms")
file(COPY "${PLUGINS}/styles/qwindowsvistastyle.dll" DESTINATION "${stage}/styles")

if(OBJDUMP)
    # Reading Windows executables from another system.
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${OBJDUMP}")
endif()
# Every DLL of those folders by its lower-case name: the imports name them in any case, and
# a build machine other than Windows tells the cases apart.
set(known)
foreach(dir IN LISTS DIRS)
    file(GLOB dlls "${dir}/*.dll")
    foreach(dll IN LISTS dlls)
        get_filename_component(name "${dll}" NAME)
        string(TOLOWER "${name}" name)
        if(NOT DEFINED "dll_${name}")
            set("dll_${name}" "${dll}")
        endif()
    endforeach()
endforeach()
set(plugins "${PLUGINS}/platforms/qwindows.dll" "${PLUGINS}/styles/qwindowsvistastyle.dll")
set(libraries ${plugins})
set(extra)
foreach(round RANGE 8)
    file(GET_RUNTIME_DEPENDENCIES
        EXECUTABLES "${EXE}"
        LIBRARIES ${libraries}
        DIRECTORIES ${DIRS}
        PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
        POST_EXCLUDE_REGEXES "[Ss]ystem32" "[Ww]indows[/\\\\]"
        RESOLVED_DEPENDENCIES_VAR found
        UNRESOLVED_DEPENDENCIES_VAR system)
    set(more FALSE)
    set(left)
    foreach(name IN LISTS system)
        string(TOLOWER "${name}" name)
        if(DEFINED "dll_${name}")
            if(NOT "${dll_${name}}" IN_LIST extra)
                list(APPEND extra "${dll_${name}}")
                list(APPEND libraries "${dll_${name}}")
                set(more TRUE)
            endif()
        else()
            list(APPEND left "${name}")
        endif()
    endforeach()
    set(system ${left})
    if(NOT more)
        break()
    endif()
endforeach()
foreach(dll IN LISTS found extra)
    get_filename_component(name "${dll}" NAME)
    if(ICU_STUB AND name MATCHES "^icudt[0-9]+\\.dll$")
        file(COPY_FILE "${ICU_STUB}" "${stage}/${name}")
        continue()
    endif()
    file(COPY "${dll}" DESTINATION "${stage}")
    if(STRIP)
        execute_process(COMMAND "${STRIP}" --strip-unneeded "${stage}/${name}")
    endif()
endforeach()
list(JOIN system ", " system_text)
message(STATUS "Left to the system: ${system_text}")

file(REMOVE "${OUT}/${NAME}.zip")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${OUT}/${NAME}.zip" --format=zip "${NAME}"
    WORKING_DIRECTORY "${stage_root}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "The zip could not be written")
endif()
file(GLOB_RECURSE packed RELATIVE "${stage}" "${stage}/*")
file(SIZE "${OUT}/${NAME}.zip" size)
math(EXPR mib "${size} / 1048576")
list(JOIN packed "\n  " packed_text)
message(STATUS "${OUT}/${NAME}.zip: ${size} bytes (${mib} MiB)\n  ${packed_text}")

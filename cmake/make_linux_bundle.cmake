cmake_minimum_required(VERSION 3.25)
# Makes the Linux bundle: the executable, the libraries it and its platform plugin load that a
# desktop system does not already carry (Qt, ICU, OpenSSL's libcrypto and what they bring),
# the xcb platform plugin, a desktop entry and the icon, packed as NAME.tar.gz. The copies find
# each other through their run paths ($ORIGIN/lib for the executable). Run by the linux_bundle
# target with -D EXE= PLUGIN= (the xcb plugin) LOADED= (the libraries the program loads itself
# when it needs them, which no import names: libcrypto) OUT= NAME= PATCHELF= STRIP= ICON=
# DESKTOP=.
set(stage_root "${OUT}/bundle")
set(stage "${stage_root}/${NAME}")
file(REMOVE_RECURSE "${stage_root}")
file(MAKE_DIRECTORY "${stage}/lib" "${stage}/platforms")

if(NOT PATCHELF)
    message(FATAL_ERROR "patchelf is needed to make the bundle (Debian package patchelf)")
endif()

# What every desktop Linux system carries, and what must come from the system's own drivers
# (OpenGL, the X client libraries): left out, with all they load. libOpenGL, which Qt Gui
# needs, comes in a package of its own that a system with libgl1 may lack: it travels along.
set(system_libraries
    "^ld-linux" "^libc\\.so" "^libm\\.so" "^libdl\\.so" "^librt\\.so" "^libpthread\\.so"
    "^libresolv\\.so" "^libgcc_s\\.so" "^libstdc\\+\\+\\.so"
    "^libGL" "^libEGL\\.so" "^libX11" "^libXau\\.so" "^libXdmcp\\.so"
    "^libXext\\.so" "^libXrender\\.so" "^libxcb" "^libxkbcommon"
    "^libfontconfig\\.so" "^libfreetype\\.so" "^libexpat\\.so" "^libpng16\\.so" "^libz\\.so"
    "^libbrotli" "^libbz2\\.so" "^libglib-2\\.0\\.so" "^libdbus-1\\.so" "^libsystemd\\.so"
    "^liblzma\\.so" "^libzstd\\.so" "^liblz4\\.so" "^libgcrypt\\.so" "^libgpg-error\\.so"
    "^libcap\\.so" "^libpcre2-8\\.so" "^libbsd\\.so" "^libmd\\.so" "^libuuid\\.so")

set(plugin "${PLUGIN}")
foreach(library IN LISTS LOADED)
    if(NOT EXISTS "${library}")
        message(FATAL_ERROR "Not found on this machine: ${library}")
    endif()
endforeach()
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES "${EXE}"
    LIBRARIES "${plugin}" ${LOADED}
    PRE_EXCLUDE_REGEXES ${system_libraries}
    RESOLVED_DEPENDENCIES_VAR found
    UNRESOLVED_DEPENDENCIES_VAR missing)
if(missing)
    list(JOIN missing ", " missing_text)
    message(FATAL_ERROR "Not found on this machine: ${missing_text}")
endif()

function(copy_with_run_path file folder run_path)
    get_filename_component(name "${file}" NAME)
    # The real file under the name the loader asks for (the soname link's name).
    file(COPY_FILE "${file}" "${folder}/${name}" ONLY_IF_DIFFERENT)
    file(CHMOD "${folder}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    if(STRIP)
        execute_process(COMMAND "${STRIP}" --strip-unneeded "${folder}/${name}")
    endif()
    execute_process(COMMAND "${PATCHELF}" --set-rpath "${run_path}" "${folder}/${name}"
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "patchelf could not set the run path of ${name}")
    endif()
endfunction()

copy_with_run_path("${EXE}" "${stage}" "$ORIGIN/lib")
copy_with_run_path("${plugin}" "${stage}/platforms" "$ORIGIN/../lib")
# Under the name the program asks for (the soname), which LOADED gives.
foreach(library IN LISTS found LOADED)
    copy_with_run_path("${library}" "${stage}/lib" "$ORIGIN")
endforeach()
file(COPY_FILE "${ICON}" "${stage}/tavrendo.png")
file(COPY_FILE "${DESKTOP}" "${stage}/tavrendo.desktop")

file(REMOVE "${OUT}/${NAME}.tar.gz")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar czf "${OUT}/${NAME}.tar.gz" "${NAME}"
    WORKING_DIRECTORY "${stage_root}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "The archive could not be written")
endif()
file(GLOB_RECURSE packed RELATIVE "${stage}" "${stage}/*")
list(SORT packed)
file(SIZE "${OUT}/${NAME}.tar.gz" size)
math(EXPR mib "${size} / 1048576")
list(JOIN packed "\n  " packed_text)
message(STATUS "${OUT}/${NAME}.tar.gz: ${size} bytes (${mib} MiB)\n  ${packed_text}")

# What a Windows build needs beyond the compiler: the folders holding the DLLs the programs
# load (the SDK's, the compiler's runtime), the runner of the tests under Wine when the build
# is crossed from another system, and the portable zip.

# The compiler's own runtime (MinGW: libstdc++, libgcc, winpthread), found where it is.
set(TAVRENDO_RUNTIME_DIRS)
if(MINGW)
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
            OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE "${found}" AND EXISTS "${found}")
            get_filename_component(folder "${found}" DIRECTORY)
            list(APPEND TAVRENDO_RUNTIME_DIRS "${folder}")
        endif()
    endforeach()
    if(CMAKE_CROSSCOMPILING)
        list(APPEND TAVRENDO_RUNTIME_DIRS /usr/x86_64-w64-mingw32/lib)
    endif()
endif()
# Qt, OpenSSL and ICU: the bin folder of each prefix that holds Qt.
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT qt_core_dll)
    get_target_property(qt_core_dll Qt6::Core LOCATION)
endif()
get_filename_component(TAVRENDO_QT_BIN "${qt_core_dll}" DIRECTORY)
get_filename_component(TAVRENDO_QT_PLUGINS "${TAVRENDO_QT_BIN}/../plugins" ABSOLUTE)
list(APPEND TAVRENDO_RUNTIME_DIRS "${TAVRENDO_QT_BIN}")
if(OPENSSL_INCLUDE_DIR)
    get_filename_component(openssl_bin "${OPENSSL_INCLUDE_DIR}/../bin" ABSOLUTE)
    list(APPEND TAVRENDO_RUNTIME_DIRS "${openssl_bin}")
endif()
if(ICU_INCLUDE_DIR)
    get_filename_component(icu_bin "${ICU_INCLUDE_DIR}/../bin" ABSOLUTE)
    list(APPEND TAVRENDO_RUNTIME_DIRS "${icu_bin}")
endif()
list(REMOVE_DUPLICATES TAVRENDO_RUNTIME_DIRS)

# ICU's data library, replaced by an empty package in the zip: see icu_stub_data.cpp. The
# tests that reach ICU run a second time with it (tests/CMakeLists.txt).
set(TAVRENDO_ICU_STUB_DIR ${CMAKE_BINARY_DIR}/icu-stub)
if(icu_bin)
    file(GLOB icu_data_dlls "${icu_bin}/icudt*.dll")
    if(icu_data_dlls)
        list(GET icu_data_dlls 0 icu_data_dll)
        get_filename_component(icu_data_name "${icu_data_dll}" NAME_WE)
        add_library(icu_stub_data SHARED ${CMAKE_CURRENT_LIST_DIR}/icu_stub_data.cpp)
        set_target_properties(icu_stub_data PROPERTIES PREFIX "" OUTPUT_NAME ${icu_data_name} AUTOMOC OFF
            RUNTIME_OUTPUT_DIRECTORY ${TAVRENDO_ICU_STUB_DIR})
        target_compile_definitions(icu_stub_data PRIVATE
            TAVRENDO_ICU_DATA_ENTRY=${icu_data_name}_dat)
    endif()
endif()

if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    # Wine sees the build machine's root as drive Z:.
    function(tavrendo_wine_path out)
        set(result)
        foreach(path IN LISTS ARGN)
            string(REPLACE "/" "\\" path "Z:${path}")
            list(APPEND result "${path}")
        endforeach()
        set(${out} "${result}" PARENT_SCOPE)
    endfunction()
    tavrendo_wine_path(WINE_TEST_PATH ${TAVRENDO_RUNTIME_DIRS})
    tavrendo_wine_path(WINE_TEST_PLUGINS ${TAVRENDO_QT_PLUGINS})
    set(WINE_TEST_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()

# The portable zip: cmake --build <build> --target portable_zip
function(tavrendo_add_portable_zip)
    set(objdump)
    if(CMAKE_CROSSCOMPILING)
        set(objdump ${CMAKE_OBJDUMP})
    endif()
    set(strip)
    if(MINGW)
        set(strip ${CMAKE_STRIP})
    endif()
    set(stub)
    set(depends tavrendo)
    if(TARGET icu_stub_data)
        set(stub $<TARGET_FILE:icu_stub_data>)
        list(APPEND depends icu_stub_data)
    endif()
    set(name tavrendo-${PROJECT_VERSION}-windows-x64)
    add_custom_target(portable_zip
        COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:tavrendo> -D PLUGINS=${TAVRENDO_QT_PLUGINS}
            "-D DIRS=${TAVRENDO_RUNTIME_DIRS}" "-D LOADED=${TAVRENDO_CRYPTO_FILE}"
            -D OUT=${CMAKE_BINARY_DIR} -D NAME=${name}
            -D OBJDUMP=${objdump} -D STRIP=${strip} -D ICU_STUB=${stub}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/make_zip.cmake
        DEPENDS ${depends}
        COMMENT "Making ${name}.zip"
        VERBATIM)
endfunction()

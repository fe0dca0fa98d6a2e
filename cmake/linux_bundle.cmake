# The Linux bundle: cmake --build <build> --target linux_bundle writes
# tavrendo-{version}-linux-x64.tar.gz in the build folder (see make_linux_bundle.cmake).
function(tavrendo_add_linux_bundle)
    find_program(TAVRENDO_PATCHELF patchelf)
    if(NOT TARGET Qt6::QXcbIntegrationPlugin)
        find_package(Qt6QXcbIntegrationPlugin CONFIG QUIET PATHS ${Qt6Gui_DIR} NO_DEFAULT_PATH)
    endif()
    if(NOT TARGET Qt6::QXcbIntegrationPlugin)
        message(STATUS "No xcb platform plugin in this Qt: no linux_bundle target")
        return()
    endif()
    set(name tavrendo-${PROJECT_VERSION}-linux-x64)
    add_custom_target(linux_bundle
        COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:tavrendo> -D PLUGIN=$<TARGET_FILE:Qt6::QXcbIntegrationPlugin>
            "-D LOADED=${TAVRENDO_CRYPTO_FILE}"
            -D OUT=${CMAKE_BINARY_DIR} -D NAME=${name} -D PATCHELF=${TAVRENDO_PATCHELF}
            -D STRIP=${CMAKE_STRIP} -D ICON=${PROJECT_SOURCE_DIR}/src/ui/icons/tavrendo-256.png
            -D DESKTOP=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tavrendo.desktop
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/make_linux_bundle.cmake
        DEPENDS tavrendo
        COMMENT "Making ${name}.tar.gz"
        VERBATIM)
endfunction()

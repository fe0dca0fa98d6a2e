# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads) against a Windows
# SDK folder (Qt, OpenSSL, ICU) given as WIN_SDK_PREFIX; Qt's host tools (moc, rcc, uic) come
# from the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT WIN_SDK_PREFIX AND DEFINED ENV{WIN_SDK_PREFIX})
    set(WIN_SDK_PREFIX "$ENV{WIN_SDK_PREFIX}")
endif()
# try_compile projects configured by CMake itself see the same SDK.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WIN_SDK_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${WIN_SDK_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${WIN_SDK_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(QT_HOST_PATH /usr CACHE PATH "Where Qt's host tools are installed")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Their CMake packages")

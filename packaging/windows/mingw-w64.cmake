# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads). The libraries the
# programs need (Qt, libcurl, libsodium, Connector/C, GoogleTest) are found in the prefix that
# scripts/windows-toolchain fills, named by TAVELKO_WINDOWS_PREFIX; zlib in MinGW's own sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVELKO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVELKO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVELKO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVELKO_MINGW}-windres)
set(CMAKE_AR /usr/bin/${TAVELKO_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${TAVELKO_MINGW}-ranlib CACHE FILEPATH "")

if(DEFINED ENV{TAVELKO_WINDOWS_PREFIX})
  set(TAVELKO_WINDOWS_PREFIX $ENV{TAVELKO_WINDOWS_PREFIX} CACHE PATH "The prefix of scripts/windows-toolchain")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVELKO_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${TAVELKO_MINGW} ${TAVELKO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)


# Cross-build for 32-bit Windows on x86 with the i686 mingw-w64 compilers
# (the posix-threads variant, whose C++ library has std::thread and
# std::mutex). Programs built this way run under Wine on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TVKRMD_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TVKRMD_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TVKRMD_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TVKRMD_MINGW_PREFIX}-windres)
set(CMAKE_AR ${TVKRMD_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TVKRMD_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${TVKRMD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test executables and the test discovery run through Wine.
find_program(TVKRMD_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TVKRMD_WINE})

# Cross-builds the Windows program with Debian's mingw-w64 (the posix thread
# model, for std::thread and std::mutex):
#   cmake -S . -B build-windows -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Tests then run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LINKWEIR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LINKWEIR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LINKWEIR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LINKWEIR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LINKWEIR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One .exe that needs no DLL of the compiler's beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(LINKWEIR_WINE NAMES wine wine64)
if(LINKWEIR_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${LINKWEIR_WINE})
endif()

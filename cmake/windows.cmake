# The Windows build, cross-compiled with mingw-w64 (see
# cmake/mingw-w64-x86_64.cmake): the same src/ as on Linux (the Win32
# backend in src/platform/win32/ in place of Qt's and POSIX's), and what
# only Windows has: its compiler flags, the exe's resources, the installer,
# the tests under Wine and the benchmarks' peer. Included by the top-level
# CMakeLists.txt instead of the Linux build.

enable_language(RC)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>)
# The W calls throughout; the program's own names beside <windows.h>'s.
add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# The program goes in the installation folder itself.
set(CMAKE_INSTALL_BINDIR .)

add_subdirectory(src)

# The exe's icon, version and manifest.
set(LINKWEIR_VERSION_PARTS ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
if(PROJECT_VERSION_PATCH)
    list(APPEND LINKWEIR_VERSION_PARTS ${PROJECT_VERSION_PATCH})
else()
    list(APPEND LINKWEIR_VERSION_PARTS 0)
endif()
list(APPEND LINKWEIR_VERSION_PARTS 0)
list(JOIN LINKWEIR_VERSION_PARTS "," LINKWEIR_VERSION_COMMAS)
list(JOIN LINKWEIR_VERSION_PARTS "." LINKWEIR_FILE_VERSION)
set(LINKWEIR_ICO ${PROJECT_SOURCE_DIR}/data/icons/linkweir.ico)
set(LINKWEIR_MANIFEST ${CMAKE_BINARY_DIR}/generated/linkweir.manifest)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/linkweir.manifest.in ${LINKWEIR_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/linkweir.rc.in ${CMAKE_BINARY_DIR}/generated/linkweir.rc @ONLY)

set(LINKWEIR_RC ${CMAKE_BINARY_DIR}/generated/linkweir.rc)
set_target_properties(linkweir PROPERTIES WIN32_EXECUTABLE ON)
target_sources(linkweir PRIVATE ${LINKWEIR_RC})
set_source_files_properties(${LINKWEIR_RC} TARGET_DIRECTORY linkweir PROPERTIES
    OBJECT_DEPENDS "${LINKWEIR_ICO};${LINKWEIR_MANIFEST}")

if(LINKWEIR_BUILD_TESTS)
    enable_testing()
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/windows ${CMAKE_BINARY_DIR}/tests)
endif()

# `cpack` in the build folder makes the installer,
# linkweir-<version>-win64.exe (NSIS), from the template in cmake/windows/:
# the program in Program Files, a Start-menu entry and an uninstaller that
# takes both away, closing a running Linkweir first.
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/windows)
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Linkweir)
set(CPACK_PACKAGE_VENDOR "The Linkweir developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME linkweir-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Linkweir)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Linkweir)
set(CPACK_STRIP_FILES ON)
set(CPACK_NSIS_PACKAGE_NAME Linkweir)
set(CPACK_NSIS_DISPLAY_NAME Linkweir)
set(CPACK_NSIS_MUI_ICON ${LINKWEIR_ICO})
set(CPACK_NSIS_MUI_UNIICON ${LINKWEIR_ICO})
set(CPACK_NSIS_URL_INFO_ABOUT "${PROJECT_HOMEPAGE_URL}")
# The installer's own version information: the exe's four-part version, and
# the copyright line of data/copyright.
set(CPACK_LINKWEIR_FILE_VERSION ${LINKWEIR_FILE_VERSION})
file(STRINGS ${PROJECT_SOURCE_DIR}/data/copyright LINKWEIR_COPYRIGHT_LINE REGEX "^Copyright: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright: " "Copyright " CPACK_LINKWEIR_COPYRIGHT "${LINKWEIR_COPYRIGHT_LINE}")
# A 64-bit installer for a 64-bit program; it also runs where no 32-bit
# Windows layer is (Wine without wine32).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
include(CPack)

# The Windows benchmarks' peer, and the other program's side of their copies.
if(LINKWEIR_BUILD_BENCH)
    add_executable(bare_win32_listener WIN32 ${PROJECT_SOURCE_DIR}/bench/bare_win32_listener.cpp)
    target_link_options(bare_win32_listener PRIVATE -municode)
    add_executable(windows_copier ${PROJECT_SOURCE_DIR}/bench/windows_copier.cpp)
    target_link_options(windows_copier PRIVATE -municode)
endif()

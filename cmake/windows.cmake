# The Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake): the platform target
# of the portable platform sources and the Windows console host, static programs, and the
# tests run under wine in this build folder's own prefix.

# Windows 7 and later: the console and file calls used here are all there. Wide (UTF-16)
# calls throughout; the C library's thread-safe localtime_r.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE WIN32_LEAN_AND_MEAN
                        NOMINMAX _POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# Nothing but Windows' own DLLs: the C++ runtime, libgcc and winpthread are linked in.
set(PROGRAM_LINK_OPTIONS -static)
add_link_options(-static)

# The portable part of the platform (screen memory, code page 437, the console, the
# presenter interface, the key decoder, the DOS rules) and the Windows host beside it. The
# host is every file of platform/windows/.
set(PORTABLE_PLATFORM_SOURCES
  console.cpp cp437.cpp headless_presenter.cpp key_decoder.cpp program.cpp
  screen_memory.cpp
  dos_file_time.cpp dos_files.cpp dos_paths.cpp dos_program_update.cpp dos_read_at.cpp
  dos_text_files.cpp dos_name_letters.cpp)
list(TRANSFORM PORTABLE_PLATFORM_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/platform/)
file(GLOB WINDOWS_HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/windows/*.cpp)
add_library(platform STATIC ${PORTABLE_PLATFORM_SOURCES} ${WINDOWS_HOST_SOURCES})
target_include_directories(platform PUBLIC ${CMAKE_SOURCE_DIR})

# wine runs the tests (add_test) and the build's own checks; its prefix lives here, made
# once by the first test (wineboot) before the others start.
set(WINE_PREFIX_DIR ${CMAKE_BINARY_DIR}/wine-prefix)
set(WINE_ENVIRONMENT WINEPREFIX=${WINE_PREFIX_DIR} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
find_program(WINE_PROGRAM NAMES wine wine64 REQUIRED)
find_program(WINESERVER_PROGRAM NAMES wineserver REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${WINE_ENVIRONMENT} ${WINE_PROGRAM})

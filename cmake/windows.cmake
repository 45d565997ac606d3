# The Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake): static programs
# and the tests run under wine in this build folder's own prefix. The platform's host is
# platform/windows (platform/CMakeLists.txt).

# Windows 7 and later: the console and file calls used here are all there. Wide (UTF-16)
# calls throughout; the C library's thread-safe localtime_r.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE WIN32_LEAN_AND_MEAN
                        NOMINMAX _POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# Nothing but Windows' own DLLs: the C++ runtime, libgcc and winpthread are linked in.
set(PROGRAM_LINK_OPTIONS -static)
add_link_options(-static)

# wine runs the tests (add_test) and the build's own checks; its prefix lives here, made
# once by the first test (wineboot) before the others start. A build without the tests
# (a release's) needs no wine.
if(NOT DEFINED BUILD_TESTING OR BUILD_TESTING)
  set(WINE_PREFIX_DIR ${CMAKE_BINARY_DIR}/wine-prefix)
  set(WINE_ENVIRONMENT WINEPREFIX=${WINE_PREFIX_DIR} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
  find_program(WINE_PROGRAM NAMES wine wine64 REQUIRED)
  find_program(WINESERVER_PROGRAM NAMES wineserver REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR env ${WINE_ENVIRONMENT} ${WINE_PROGRAM})
endif()

# Each program's version resource (Explorer's Details tab): its own version, the
# release's, the licence. windres compiles it from cmake/version.rc.in.
enable_language(RC)
function(add_version_resource target program_version description)
  string(REPLACE "." "," program_numbers "${program_version},0,0")
  string(REPLACE "." "," release_numbers "${PROJECT_VERSION},0")
  set(PROGRAM_NAME ${target})
  set(PROGRAM_VERSION ${program_version})
  set(PROGRAM_DESCRIPTION ${description})
  set(resource ${CMAKE_BINARY_DIR}/version_resources/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()

# Compiler launcher, warnings and sanitizer switches shared by every target.

# ccache keyed on paths relative to the source root, so fresh clones in other
# folders (as CI makes) hit the same cache entries.
find_program(GX_CCACHE ccache)
if(GX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(_gx_launcher "${CMAKE_COMMAND}" -E env
      "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "CCACHE_NOHASHDIR=true" "${GX_CCACHE}")
  set(CMAKE_C_COMPILER_LAUNCHER ${_gx_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_gx_launcher})
endif()

set(GX_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address' (ASan + UBSan) or 'thread' (TSan)")
set_property(CACHE GX_SANITIZE PROPERTY STRINGS "" address thread)

# The pool hides foreign and double frees from ASan; this routes its four
# operations to the system allocator so such faults are found.
option(GX_SYSTEM_ALLOCATOR "Route MemoryPool operations to the system allocator" OFF)

add_library(gx_build_flags INTERFACE)
target_compile_options(gx_build_flags INTERFACE -Wall -Wextra)
# tools/test (and so CI) builds with this on, so the build stays free of warnings.
option(GX_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(GX_WARNINGS_AS_ERRORS)
  target_compile_options(gx_build_flags INTERFACE -Werror)
endif()

# Linking dominates incremental rebuilds: a faster linker when Debian's mold or
# lld is installed, and debug info split into .dwo files so links move less.
find_program(GX_MOLD mold)
find_program(GX_LLD ld.lld)
if(GX_MOLD)
  target_link_options(gx_build_flags INTERFACE -fuse-ld=mold)
elseif(GX_LLD)
  target_link_options(gx_build_flags INTERFACE -fuse-ld=lld)
endif()
# Not in sanitizer builds: their reports read no .dwo files and would lose every file and line. Debian's
# valgrind cannot read split debug info either: configure with -DGX_SPLIT_DEBUG_INFO=OFF to run it.
option(GX_SPLIT_DEBUG_INFO "Debug info in .dwo files beside the objects (faster links)" ON)
if(CMAKE_BUILD_TYPE MATCHES "Deb" AND GX_SANITIZE STREQUAL "" AND GX_SPLIT_DEBUG_INFO)
  target_compile_options(gx_build_flags INTERFACE -gsplit-dwarf)
endif()
# Debug information: "lines" (-g1: functions and line tables, all that backtraces and sanitizer reports read) or
# "full" (-g, variables and types too, for stepping through code in a debugger). Full information costs about a
# sixth more compile time and far larger objects.
set(GX_DEBUG_INFO "lines" CACHE STRING "Debug information: 'lines' or 'full'")
set_property(CACHE GX_DEBUG_INFO PROPERTY STRINGS lines full)
if(CMAKE_BUILD_TYPE MATCHES "Deb" AND GX_DEBUG_INFO STREQUAL "lines")
  target_compile_options(gx_build_flags INTERFACE -g1)
elseif(NOT GX_DEBUG_INFO MATCHES "^(lines|full)$")
  message(FATAL_ERROR "GX_DEBUG_INFO must be 'lines' or 'full'")
endif()

# Test code (not the engine it tests) compiles at -O1: optimising the test bodies' assertion macros costs more than
# the tests take to run.
add_library(gx_test_flags INTERFACE)
target_link_libraries(gx_test_flags INTERFACE gx_build_flags)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  target_compile_options(gx_test_flags INTERFACE -O1)
endif()
# Sanitizer trees build everything at -O1, which also keeps their reports close to the source. GCC's
# uninitialised-use analysis misfires on the standard library's own code (std::regex) under sanitizers at -O1.
if(NOT GX_SANITIZE STREQUAL "" AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  target_compile_options(gx_build_flags INTERFACE -O1 -Wno-maybe-uninitialized)
  # Their test code compiles unoptimised: instrumenting the assertion macros' expansions at -O1 is where most of a
  # sanitizer tree's compile time goes, and the instrumentation checks the same at -O0 (the engine stays at -O1).
  target_compile_options(gx_test_flags INTERFACE -O0)
endif()

if(GX_SANITIZE STREQUAL "address")
  target_compile_options(gx_build_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(gx_build_flags INTERFACE -fsanitize=address,undefined)
  # The client built here checks that every counted object's last release happens in a turn (gx/base/turn.h).
  target_compile_definitions(gx_build_flags INTERFACE GX_CHECK_TURNS=1)
elseif(GX_SANITIZE STREQUAL "thread")
  target_compile_options(gx_build_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(gx_build_flags INTERFACE -fsanitize=thread)
elseif(NOT GX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "GX_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(GX_SYSTEM_ALLOCATOR)
  target_compile_definitions(gx_build_flags INTERFACE GX_SYSTEM_ALLOCATOR=1)
endif()

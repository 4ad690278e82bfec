# Helpers that make one static library per subsystem folder and one test
# executable per test area, so adding a source file never touches a shared list.

# gx_add_subsystem(<name> [DEPS targets...]) in gx/<folder>/CMakeLists.txt:
# builds gx_<name> from every .cpp below the folder, except other targets' platform folders.
function(gx_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  foreach(_pattern IN LISTS ARG_EXCLUDE)
    list(FILTER _sources EXCLUDE REGEX "${_pattern}")
  endforeach()
  if(NOT _sources)
    # Headers only, so far.
    add_library(gx_${name} INTERFACE)
    target_include_directories(gx_${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(gx_${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
    add_library(gx::${name} ALIAS gx_${name})
    return()
  endif()
  add_library(gx_${name} STATIC ${_sources})
  target_include_directories(gx_${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(gx_${name} PUBLIC ${ARG_DEPS} PRIVATE gx_build_flags ${ARG_PRIVATE_DEPS})
  add_library(gx::${name} ALIAS gx_${name})
endfunction()

# gx_add_test_area(<area> LIBS targets...) in tests/<area>/CMakeLists.txt:
# one GoogleTest executable gx_<area>_tests from *_test.cpp, labelled <area>.
function(gx_add_test_area area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(NOT _sources)
    return()
  endif()
  add_executable(gx_${area}_tests ${_sources})
  target_link_libraries(gx_${area}_tests PRIVATE ${ARG_LIBS} gx_test_support
                        GTest::gtest GTest::gmock GTest::gtest_main gx_build_flags)
  gtest_discover_tests(gx_${area}_tests
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${area}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# gx_add_bench(<area> LIBS targets...) in bench/<area>/CMakeLists.txt.
function(gx_add_bench area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp")
  foreach(_src IN LISTS _sources)
    get_filename_component(_stem "${_src}" NAME_WE)
    add_executable(gx_${_stem} "${_src}")
    target_link_libraries(gx_${_stem} PRIVATE ${ARG_LIBS} benchmark::benchmark gx_build_flags)
  endforeach()
endfunction()

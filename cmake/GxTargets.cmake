# Helpers that make one static library per subsystem folder and one test
# executable per test area, so adding a source file never touches a shared list.

# Platform target folders; a folder named for another target than GX_TARGET is never built.
set(GX_KNOWN_TARGETS linux ios android mac win32)

# The sources below the current folder: every .cpp/.c (or *_test.cpp for tests), without other targets' platform
# folders and without subfolders that build their own target (they hold a CMakeLists.txt).
function(_gx_glob_sources out_var)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${ARGN})
  file(GLOB_RECURSE _lists CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  set(_own_dirs)
  foreach(_list IN LISTS _lists)
    get_filename_component(_dir "${_list}" DIRECTORY)
    list(APPEND _own_dirs "${_dir}/")
  endforeach()
  set(_others ${GX_KNOWN_TARGETS})
  list(REMOVE_ITEM _others ${GX_TARGET})
  list(JOIN _others "|" _others)
  set(_kept)
  foreach(_source IN LISTS _sources)
    file(RELATIVE_PATH _relative "${CMAKE_CURRENT_SOURCE_DIR}" "${_source}")
    if(_relative MATCHES "(^|/)(${_others})/")
      continue()
    endif()
    set(_skip FALSE)
    foreach(_dir IN LISTS _own_dirs)
      string(FIND "${_relative}" "${_dir}" _at)
      if(_at EQUAL 0)
        set(_skip TRUE)
        break()
      endif()
    endforeach()
    if(NOT _skip)
      list(APPEND _kept "${_source}")
    endif()
  endforeach()
  set(${out_var} ${_kept} PARENT_SCOPE)
endfunction()

# gx_add_subsystem(<name> [DEPS targets...] [PRIVATE_DEPS targets...] [EXCLUDE regexes...]) in a folder's
# CMakeLists.txt: builds gx_<name> (alias gx::<name>) from every source below the folder.
function(gx_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  _gx_glob_sources(_sources "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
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
  _gx_unity_sources(_sources gx_${name} ${_sources})
  add_library(gx_${name} STATIC ${_sources})
  target_include_directories(gx_${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(gx_${name} PUBLIC ${ARG_DEPS} PRIVATE gx_build_flags ${ARG_PRIVATE_DEPS})
  add_library(gx::${name} ALIAS gx_${name})
endfunction()

# Unity builds compile the libraries' and test programs' files in batches, so the engine's (and the test framework's)
# headers are parsed and their inline code is compiled once per batch instead of once per file. A file whose
# file-local names clash with a neighbour's is listed in cmake/unity_alone.txt and compiles on its own; an entry
# ending in "/" keeps a whole folder alone. C files and files generated in the build tree always compile alone. The
# batches are written here, not by CMake's own unity support, so that they include their files by relative paths: a
# clone in another folder then shares the compiler cache.
option(GX_UNITY_BUILD "Compile libraries and test programs in batches of files" ON)
set(GX_UNITY_BATCH_SIZE 8 CACHE STRING "Files per batch in a unity build")
file(STRINGS "${PROJECT_SOURCE_DIR}/cmake/unity_alone.txt" _gx_unity_alone REGEX "^[^#]")
set(_gx_unity_alone_dirs ${_gx_unity_alone})
list(FILTER _gx_unity_alone_dirs INCLUDE REGEX "/$")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/cmake/unity_alone.txt")
# _gx_unity_sources(<out_var> <name> sources...): the sources to compile, batches first. <name> names the batch
# files (unity/<name>_<n>.cpp in the current build folder); each target passes its own.
function(_gx_unity_sources out_var name)
  if(NOT GX_UNITY_BUILD)
    set(${out_var} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(_alone)
  set(_batched)
  foreach(_source IN LISTS ARGN)
    file(RELATIVE_PATH _relative "${PROJECT_SOURCE_DIR}" "${_source}")
    string(FIND "${_source}" "${CMAKE_BINARY_DIR}/" _generated)
    set(_keep_alone FALSE)
    if(_relative IN_LIST _gx_unity_alone OR NOT _relative MATCHES "\\.cpp$" OR _relative MATCHES "^\\.\\."
       OR _generated EQUAL 0)
      set(_keep_alone TRUE)
    endif()
    foreach(_dir IN LISTS _gx_unity_alone_dirs)
      string(FIND "${_relative}" "${_dir}" _at)
      if(_at EQUAL 0)
        set(_keep_alone TRUE)
      endif()
    endforeach()
    if(_keep_alone)
      list(APPEND _alone "${_source}")
    else()
      list(APPEND _batched "${_relative}")
    endif()
  endforeach()
  set(_units)
  set(_content "")
  set(_count 0)
  set(_batch 0)
  list(LENGTH _batched _left)
  set(_unity_dir "${CMAKE_CURRENT_BINARY_DIR}/unity")
  foreach(_relative IN LISTS _batched)
    file(RELATIVE_PATH _include "${_unity_dir}" "${PROJECT_SOURCE_DIR}/${_relative}")
    string(APPEND _content "#include \"${_include}\"\n")
    math(EXPR _count "${_count} + 1")
    math(EXPR _left "${_left} - 1")
    if(_count EQUAL GX_UNITY_BATCH_SIZE OR _left EQUAL 0)
      set(_unit "${_unity_dir}/${name}_${_batch}.cpp")
      file(CONFIGURE OUTPUT "${_unit}" CONTENT "${_content}" @ONLY)
      list(APPEND _units "${_unit}")
      math(EXPR _batch "${_batch} + 1")
      set(_content "")
      set(_count 0)
    endif()
  endforeach()
  set(${out_var} ${_units} ${_alone} PARENT_SCOPE)
endfunction()

# gx_add_test_area(<name> LIBS targets...) in tests/<area>/CMakeLists.txt (or a subfolder with its own
# executable): one GoogleTest executable gx_<name>_tests from *_test.cpp, labelled <name>. LIBS names the layer
# under test and a support library: gx_test_support_base (ground and files) or gx_test_support (the engine).
function(gx_add_test_area name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  _gx_glob_sources(_sources "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(DEFINED GX_SANITIZED_TEST_SOURCES)
    set(_selected)
    foreach(_source IN LISTS _sources)
      file(RELATIVE_PATH _relative "${PROJECT_SOURCE_DIR}" "${_source}")
      if(_relative IN_LIST GX_SANITIZED_TEST_SOURCES)
        list(APPEND _selected "${_source}")
      endif()
    endforeach()
    set(_sources ${_selected})
  endif()
  if(NOT _sources)
    return()
  endif()
  if(GX_SANITIZE STREQUAL "thread")
    set(GX_TSAN_SUPPRESSIONS "${PROJECT_SOURCE_DIR}/tools/sanitized/tsan.supp")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/tsan_default_options.cpp.in"
                   "${CMAKE_BINARY_DIR}/tsan_default_options.cpp" @ONLY)
    list(APPEND _sources "${CMAKE_BINARY_DIR}/tsan_default_options.cpp")
  endif()
  _gx_unity_sources(_sources ${name} ${_sources})
  add_executable(gx_${name}_tests ${_sources})
  target_link_libraries(gx_${name}_tests PRIVATE ${ARG_LIBS}
                        GTest::gtest GTest::gmock GTest::gtest_main gx_test_flags)
  # Every test is a process of its own: a position-dependent program starts without relocating itself, which in a
  # sanitizer tree's large programs is half of what starting costs.
  target_link_options(gx_${name}_tests PRIVATE -no-pie)
  # Tests keep their per-user folders (user defaults, writable data, caches) inside the build tree, never in the
  # home of whoever runs them. One variable: a list here would be split on its way into the test files.
  set(_home "${CMAKE_BINARY_DIR}/test-home")
  gtest_discover_tests(gx_${name}_tests
    DISCOVERY_MODE PRE_TEST
    # Listing a sanitized test program on a busy two-core machine can take longer than the default 5 s.
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS "${name}"
      ENVIRONMENT "HOME=${_home}"
      # No sound card here: OpenAL Soft renders to its null device (a second ENVIRONMENT entry would be lost).
      ENVIRONMENT_MODIFICATION "ALSOFT_DRIVERS=set:null"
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

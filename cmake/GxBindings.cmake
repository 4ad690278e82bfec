# Lua binding modules, written at build time by tools/bindgen/bindgen.py from their description files.

# Debian's interpreter where it is installed: a version manager's shim first in PATH takes seconds to start, and
# the build and the generator's tests start it many times.
if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# gx_add_lua_bindings(<target> <folder> [MANIFEST <name>] [INCLUDE_DIR <dir>]) generates the module whose
# module.bind and class descriptions (*.bind) are in <folder> (named for the module), adds its units to <target> and
# puts its header on the target's include path as "<dir>/lua_<module>_auto.h" (by default <dir> is the folder's
# parent, relative to the source root). The manifest's path is kept in the global property GX_LUA_MANIFEST_<name>
# (by default the module's name; a second folder of one module names its own).
function(gx_add_lua_bindings target folder)
  cmake_parse_arguments(_gx "" "MANIFEST;INCLUDE_DIR" "" ${ARGN})
  get_filename_component(_module "${folder}" NAME)
  if(NOT _gx_MANIFEST)
    set(_gx_MANIFEST "${_module}")
  endif()
  get_filename_component(_parent "${folder}" DIRECTORY)
  file(RELATIVE_PATH _include_dir "${PROJECT_SOURCE_DIR}" "${_parent}")
  if(_gx_INCLUDE_DIR)
    set(_include_dir "${_gx_INCLUDE_DIR}")
  endif()
  set(_root "${PROJECT_BINARY_DIR}/generated")
  set(_out "${_root}/${_include_dir}")
  set(_generator "${PROJECT_SOURCE_DIR}/tools/bindgen/bindgen.py")

  file(GLOB _descriptions CONFIGURE_DEPENDS "${folder}/*.bind")
  set(_units "${_out}/lua_${_module}_auto.cpp")
  foreach(_description IN LISTS _descriptions)
    get_filename_component(_stem "${_description}" NAME_WE)
    if(NOT _stem STREQUAL "module")
      list(APPEND _units "${_out}/lua_${_module}_${_stem}.cpp")
    endif()
  endforeach()
  set(_others "${_out}/lua_${_module}_auto.h" "${_out}/lua_${_module}_auto_entries.h"
      "${_out}/lua_${_module}_auto_manifest.json")

  # A description removed changes no remaining input's time, so the list itself is an input: the file is written
  # only when the set changes, which reruns the generator then and only then.
  set(_list "${_out}/lua_${_module}_descriptions.txt")
  string(REPLACE ";" "\n" _list_text "${_descriptions}")
  file(CONFIGURE OUTPUT "${_list}" CONTENT "${_list_text}\n" @ONLY)

  # The generator rewrites only files whose text changed, so an edit recompiles only its own unit.
  add_custom_command(OUTPUT ${_units} ${_others}
    COMMAND Python3::Interpreter "${_generator}" "${folder}" --out "${_out}" --include-dir "${_include_dir}"
            --root "${PROJECT_SOURCE_DIR}"
    DEPENDS "${_generator}" ${_descriptions} "${_list}"
    COMMENT "Generating the Lua module ${_module}"
    VERBATIM)
  target_sources(${target} PRIVATE ${_units})
  target_include_directories(${target} PUBLIC "${_root}")
  set_property(GLOBAL PROPERTY GX_LUA_MANIFEST_${_gx_MANIFEST} "${_out}/lua_${_module}_auto_manifest.json")
endfunction()

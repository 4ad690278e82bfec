# cmake -P script: writes OUTPUT, a C++ unit holding the Lua source files as byte arrays.
#   ENTRIES  "module=path|module=path|..." in the order they are listed to the program
#   SYMBOL   name of the array of gx::detail::EmbeddedLuaSource (its count is SYMBOL + "Count")
string(REPLACE "|" ";" _entries "${ENTRIES}")
set(_arrays "")
set(_rows "")
set(_index 0)
foreach(_entry IN LISTS _entries)
  string(FIND "${_entry}" "=" _eq)
  string(SUBSTRING "${_entry}" 0 ${_eq} _name)
  math(EXPR _from "${_eq} + 1")
  string(SUBSTRING "${_entry}" ${_from} -1 _path)
  file(READ "${_path}" _hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  # Break the byte list into lines of 32 bytes.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n    " _bytes "${_bytes}")
  string(APPEND _arrays "// ${_path}\nconst unsigned char kSource${_index}[] = {\n    ${_bytes}\n};\n")
  string(APPEND _rows "    {\"${_name}\", kSource${_index}, sizeof kSource${_index}},\n")
  math(EXPR _index "${_index} + 1")
endforeach()
set(_text "// Generated at build time from installed Lua files; edit the list in CMake, not this file.
#include \"gx/scripting/lua/internal/embedded_lua_source.h\"

namespace gx::detail {

namespace {

${_arrays}
} // namespace

const EmbeddedLuaSource ${SYMBOL}[] = {
${_rows}};
const size_t ${SYMBOL}Count = ${_index};

} // namespace gx::detail
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
else()
  set(_old "")
endif()
if(NOT _old STREQUAL _text)
  file(WRITE "${OUTPUT}" "${_text}")
endif()

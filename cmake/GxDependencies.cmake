# Finds every outside library gx calls (all from Debian's packages, installed by
# tools/setup.sh) and exposes each as one target named gx::dep::<name>.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# pkg-config modules: target name -> module name
set(_gx_pkg_modules
  luajit=luajit
  lz4=liblz4
  crypto=libcrypto
  ssl=libssl
  websockets=libwebsockets
  uv=libuv
  freetype=freetype2
  fontconfig=fontconfig
  harfbuzz=harfbuzz
  fribidi=fribidi
  icu=icu-uc
  png=libpng
  jpeg=libjpeg
  zlib=zlib
  minizip=minizip
  tinyxml2=tinyxml2
  rapidjson=RapidJSON
  flatbuffers=flatbuffers
  clipper=polyclipping
  xxhash=libxxhash
  egl=egl
  gles=glesv2
  openal=openal
  sndfile=sndfile
  curl=libcurl
  geos=geos
)
foreach(_pair IN LISTS _gx_pkg_modules)
  string(REPLACE "=" ";" _pair "${_pair}")
  list(GET _pair 0 _name)
  list(GET _pair 1 _module)
  pkg_check_modules(GXDEP_${_name} REQUIRED IMPORTED_TARGET GLOBAL ${_module})
  add_library(gx::dep::${_name} ALIAS PkgConfig::GXDEP_${_name})
endforeach()

# Libraries without a usable pkg-config entry.
function(gx_import_static name library header_dir)
  find_library(GXDEP_${name}_LIB NAMES ${library} REQUIRED)
  add_library(gx_dep_${name} INTERFACE)
  target_link_libraries(gx_dep_${name} INTERFACE ${GXDEP_${name}_LIB} ${ARGN})
  if(header_dir)
    target_include_directories(gx_dep_${name} SYSTEM INTERFACE ${header_dir})
  endif()
  add_library(gx::dep::${name} ALIAS gx_dep_${name})
endfunction()

# tolua++ is linked with LuaJIT only; the stock Lua 5.1 library never enters the process.
gx_import_static(tolua libtolua++5.1.a "" gx::dep::luajit)
# LuaSocket's C cores, opened by hand (their headers would pull in the stock Lua headers).
gx_import_static(luasocket liblua5.1-socket.a "" gx::dep::luajit)
gx_import_static(luamime liblua5.1-mime.a "" gx::dep::luajit)
gx_import_static(luasocket_unix liblua5.1-socket-unix.a "" gx::dep::luajit)
# LuaSocket's Lua modules (ltn12.lua, socket/http.lua, ...): the Lua host compiles them into the program.
find_path(GXDEP_LUASOCKET_LUA_DIR NAMES socket/http.lua PATH_SUFFIXES lua/5.1 PATHS /usr/share /usr/local/share
          REQUIRED)

find_path(GXDEP_RAPIDXML_DIR rapidxml/rapidxml.hpp REQUIRED)
add_library(gx_dep_rapidxml INTERFACE)
target_include_directories(gx_dep_rapidxml SYSTEM INTERFACE ${GXDEP_RAPIDXML_DIR})
add_library(gx::dep::rapidxml ALIAS gx_dep_rapidxml)

find_path(GXDEP_UTHASH_DIR uthash.h REQUIRED)
add_library(gx_dep_uthash INTERFACE)
target_include_directories(gx_dep_uthash SYSTEM INTERFACE ${GXDEP_UTHASH_DIR})
add_library(gx::dep::uthash ALIAS gx_dep_uthash)

find_program(GX_FLATC flatc REQUIRED)

if(GX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(GX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

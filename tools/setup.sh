#!/usr/bin/env bash
# Installs every Debian package gx builds, tests or runs with. Safe to run again:
# when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache mold pkg-config python3
  # scripting
  libluajit-5.1-dev luajit libtolua++5.1-dev lua-socket-dev
  # compression, crypto, hashing
  liblz4-dev libssl-dev zlib1g-dev libminizip-dev libxxhash-dev
  # networking
  libwebsockets-dev libuv1-dev libcurl4-openssl-dev
  # text and images
  libfreetype-dev libfontconfig-dev fontconfig fonts-dejavu-core libpng-dev libjpeg-dev
  # shaping, bidirectional order and line breaking of system-font text
  libharfbuzz-dev libfribidi-dev libicu-dev
  # system fonts of the scripts DejaVu lacks: Thai, Devanagari, Bengali, Chinese and Japanese
  fonts-tlwg-garuda-ttf fonts-lohit-deva fonts-lohit-beng-bengali fonts-wqy-microhei
  # data formats
  libtinyxml2-dev librapidxml-dev rapidjson-dev libflatbuffers-dev flatbuffers-compiler uthash-dev
  # geometry (Debian has no poly2tri: GEOS serves the triangulation)
  libpolyclipping-dev libgeos-dev
  # graphics and sound (Mesa llvmpipe, OpenAL Soft)
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libopenal-dev libopenal1
  # audio decoding (libsndfile reads WAV, AIFF, CAF, FLAC, Ogg Vorbis, Opus and MP3)
  libsndfile1-dev
  # tests and benchmarks (locales: the decimal-comma locale the number tests switch to)
  libgtest-dev libgmock-dev libbenchmark-dev locales
  # benchmark-only: system allocators swapped in with LD_PRELOAD for comparison (bench/README.md)
  libmimalloc2.0 libmimalloc-dev libjemalloc2
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The number tests read and write under a locale with a decimal comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "setup: generating the de_DE.UTF-8 locale"
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

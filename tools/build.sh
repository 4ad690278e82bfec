#!/usr/bin/env bash
# Installs what is missing, configures and builds gx into build/ (or $GX_BUILD_DIR), with compiler warnings as
# errors as CI builds it (so tools/run and tools/test share one compiler cache). Extra arguments go to CMake's
# configure step.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
build_dir="${GX_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build_dir" -G Ninja -DGX_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
cmake --build "$build_dir" --parallel "${GX_JOBS:-$(nproc)}"

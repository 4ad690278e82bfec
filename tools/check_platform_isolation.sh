#!/usr/bin/env bash
# Platform conditionals belong only in the target folders (gx/<subsystem>/<target>, sdk/<target>, app/<target>),
# and the lower layers include nothing above them: the ground (gx/runtime/base) only itself, the file layer
# (gx/files) only itself and the ground; in the SDK, the value type (sdk/base) and the platform service declarations
# (sdk/platform/*.h) nothing of the SDK above them, the core nothing of the screens, the entry class or the bridge.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
status=0

hits=$(grep -rnE '__APPLE__|__linux__|TARGET_OS_' --include='*.cpp' --include='*.h' --include='*.mm' gx app sdk tests \
       | grep -vE '^(gx/platform|gx/files|gx/runtime|sdk|app)/(linux|ios)/' || true)
if [[ -n "$hits" ]]; then
  echo "platform conditionals outside the target folders:" >&2
  echo "$hits" >&2
  status=1
fi

# upward_includes <folder> <allowed folders regex>: gx includes of the folder's sources outside the allowed ones.
upward_includes() {
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]gx/' --include='*.cpp' --include='*.c' --include='*.h' \
       --include='*.mm' "$1" | grep -vE "#[[:space:]]*include[[:space:]]*[\"<]($2)/" || true
}
hits=$(upward_includes gx/runtime/base 'gx/runtime/base')
if [[ -n "$hits" ]]; then
  echo "the ground (gx/runtime/base) includes headers from above it:" >&2
  echo "$hits" >&2
  status=1
fi
hits=$(upward_includes gx/files 'gx/files|gx/runtime/base')
if [[ -n "$hits" ]]; then
  echo "the file layer (gx/files) includes headers from above it:" >&2
  echo "$hits" >&2
  status=1
fi
# sdk_includes <folder> <forbidden SDK folders regex>: SDK includes of those sources from the folders.
sdk_includes() {
  grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]sdk/($2)/" --include='*.cpp' --include='*.h' \
       --include='*.mm' "$1" || true
}
hits=$(sdk_includes sdk/base 'platform|core|login|store|web|entry|bridge|linux|ios')
if [[ -n "$hits" ]]; then
  echo "the SDK's value type (sdk/base) includes headers from above it:" >&2
  echo "$hits" >&2
  status=1
fi
hits=$(sdk_includes sdk/platform 'core|login|store|web|entry|bridge|linux|ios')
if [[ -n "$hits" ]]; then
  echo "the SDK's platform declarations (sdk/platform) include headers from above them:" >&2
  echo "$hits" >&2
  status=1
fi
hits=$(sdk_includes sdk/core 'login|store|web|entry|bridge')
if [[ -n "$hits" ]]; then
  echo "the SDK's core (sdk/core) includes headers from above it:" >&2
  echo "$hits" >&2
  status=1
fi
exit $status

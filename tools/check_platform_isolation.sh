#!/usr/bin/env bash
# Platform conditionals belong only in the target folders (gx/<subsystem>/<target>, sdk/<target>, app/<target>),
# and the lower layers include nothing above them: the ground (gx/base) only itself, the file layer
# (gx/files) only itself and the ground; in the SDK, the value type (sdk/base) and the platform service declarations
# (sdk/platform/*.h) nothing of the SDK above them, the core nothing of the screens, the entry class or the bridge.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
status=0
# report <message> <hits>: a non-empty list of hits fails the check under the message.
report() {
  if [[ -n "$2" ]]; then
    echo "$1" >&2
    echo "$2" >&2
    status=1
  fi
}

report "platform conditionals outside the target folders:" \
  "$(grep -rnE '__APPLE__|__linux__|TARGET_OS_' --include='*.cpp' --include='*.h' --include='*.mm' gx app sdk tests |
     grep -vE '^(gx/platform|gx/files|gx/services|sdk|app)/(linux|ios)/' || true)"

# upward_includes <folder> <allowed folders regex>: gx includes of the folder's sources outside the allowed ones.
upward_includes() {
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]gx/' --include='*.cpp' --include='*.c' --include='*.h' \
       --include='*.mm' "$1" | grep -vE "#[[:space:]]*include[[:space:]]*[\"<]($2)/" || true
}
report "the ground (gx/base) includes headers from above it:" \
  "$(upward_includes gx/base 'gx/base')"
report "the file layer (gx/files) includes headers from above it:" \
  "$(upward_includes gx/files 'gx/files|gx/base')"
# sdk_includes <folder> <forbidden SDK folders regex>: SDK includes of those sources from the folders.
sdk_includes() {
  grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]sdk/($2)/" --include='*.cpp' --include='*.h' \
       --include='*.mm' "$1" || true
}
report "the SDK's value type (sdk/base) includes headers from above it:" \
  "$(sdk_includes sdk/base 'platform|core|login|store|web|entry|bridge|linux|ios')"
report "the SDK's platform declarations (sdk/platform) include headers from above them:" \
  "$(sdk_includes sdk/platform 'core|login|store|web|entry|bridge|linux|ios')"
report "the SDK's core (sdk/core) includes headers from above it:" \
  "$(sdk_includes sdk/core 'login|store|web|entry|bridge')"
exit $status

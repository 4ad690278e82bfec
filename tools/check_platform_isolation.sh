#!/usr/bin/env bash
# Platform conditionals belong only in the target folders (gx/platform/<target>, sdk/<target>, app/<target>).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
hits=$(grep -rnE '__APPLE__|__linux__|TARGET_OS_' --include='*.cpp' --include='*.h' --include='*.mm' gx app sdk tests \
       | grep -vE '^(gx/platform|sdk|app)/(linux|ios)/' || true)
if [[ -n "$hits" ]]; then
  echo "platform conditionals outside the target folders:" >&2
  echo "$hits" >&2
  exit 1
fi

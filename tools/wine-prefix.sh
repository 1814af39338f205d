#!/usr/bin/env bash
# Makes sure a Wine prefix of the given architecture exists at the given
# folder and is ready: booted, with Japanese fonts standing in for the
# Windows ones, and with a wineserver whose chatter goes to a log instead of
# the test output.
# Usage: tools/wine-prefix.sh <win32|win64> <prefix>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/wine-env.sh" "$1"
prefix=$(realpath -m "$2")
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all
(
  flock 9
  if [ ! -f "$prefix/.lmx-ready" ]; then
    "$WINE" wineboot -i >"$prefix/wineboot.log" 2>&1 || true
    cat >"$prefix/fonts.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"MS UI Gothic"="IPAPGothic"
"MS Shell Dlg"="IPAPGothic"
"MS Shell Dlg 2"="IPAPGothic"
"Tahoma"="IPAPGothic"
REG
    "$WINE" regedit "$prefix/fonts.reg" >>"$prefix/wineboot.log" 2>&1
    wineserver -w
    touch "$prefix/.lmx-ready"
  fi
) 9>"$prefix.lock"

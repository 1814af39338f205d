#!/usr/bin/env bash
# Runs one Windows program under Wine of the given architecture in the given
# prefix, creating the prefix on first use (Japanese font replacements
# included).
# Usage: tools/wine-run.sh <win32|win64> <prefix> <program.exe> [args...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
arch=$1
prefix=$(realpath -m "$2")
shift 2
"$here/wine-prefix.sh" "$arch" "$prefix"
. "$here/wine-env.sh" "$arch"
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all}
# Our own server first, so its occasional object dumps land in a log.
wineserver -p5 2>>"$prefix/wineserver.log" || true
exec "$WINE" "$@"

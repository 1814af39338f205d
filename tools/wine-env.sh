# Sourced, not run: `. tools/wine-env.sh <win32|win64>` exports WINEARCH and
# sets WINE to the loader that runs programs of that architecture.
# 64-bit programs need the 64-bit loader named outright (also in WINELOADER,
# for Wine's own children): /usr/bin/wine takes the 32-bit one whenever
# wine32 is installed, even on a host that cannot execute it.
case "${1:-}" in
  win32) WINE=wine; unset WINELOADER ;;
  win64) WINE=/usr/lib/wine/wine64; export WINELOADER=$WINE ;;
  *) echo "wine-env: architecture must be win32 or win64, not '${1:-}'" >&2; return 2 ;;
esac
export WINEARCH=$1

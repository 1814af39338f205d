#!/usr/bin/env bash
# Prints the size of the shipped program against the data it must carry
# (both firmware images and the icon): the figure in docs/performance.md.
# Usage: bench/program_size.sh [program.exe]   (default: the release build's)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=${1:-$root/build/release/app/LMXFirmwareUpdater.exe}
[ -f "$program" ] || { echo "no $program: run tools/release.sh first" >&2; exit 1; }
carried=0
for file in "$root"/logic/firmware/*.bin "$root/res/app.ico"; do
  size=$(stat -c %s "$file")
  printf '  %-16s %9d bytes\n' "$(basename "$file")" "$size"
  carried=$((carried + size))
done
size=$(stat -c %s "$program")
printf '  %-16s %9d bytes\n' "images and icon" "$carried"
printf '  %-16s %9d bytes\n' "the program" "$size"
awk -v a="$size" -v b="$carried" 'BEGIN { printf "  ratio            %9.3f\n", a / b }'

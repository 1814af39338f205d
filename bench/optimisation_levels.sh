#!/usr/bin/env bash
# Compares optimisation levels for the shipped program: its size at each
# level (Windows x86 release build) and the native update benchmark built at
# the same level, run in interleaved rounds so that a busy machine slows all
# levels alike. Prints figures; decides nothing.
# Usage: bench/optimisation_levels.sh [rounds]   (levels: -O2 -O3 -Os)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-3}
levels=(-O2 -O3 -Os)
work=$(mktemp -d /tmp/lmx-levels.XXXXXX)
trap 'rm -rf "$work"' EXIT

for level in "${levels[@]}"; do
  cmake -S "$root" -B "$work/windows$level" -G Ninja --toolchain "$root/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DLMX_BUILD_TESTS=OFF -DLMX_OPTIMISATION="$level" >/dev/null
  cmake --build "$work/windows$level" --target lmx_updater -- -j"$(nproc)" >/dev/null
  cmake -S "$root" -B "$work/native$level" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLMX_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS_RELEASE="$level -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="$level -DNDEBUG" >/dev/null
  cmake --build "$work/native$level" --target update_benchmark -- -j"$(nproc)" >/dev/null
  echo "$level: LMXFirmwareUpdater.exe $(stat -c %s "$work/windows$level/app/LMXFirmwareUpdater.exe") bytes"
done

# CPU time per benchmark, median of 10 repetitions, one line per round.
for round in $(seq "$rounds"); do
  for level in "${levels[@]}"; do
    "$work/native$level/bench/update_benchmark" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true \
      --benchmark_color=false 2>&1 | sed 's/\x1b\[[0-9;]*m//g' |
      awk -v level="$level" -v round="$round" '$1 ~ /_median$/ {
        sub(/_median$/, "", $1)
        printf "round %s %s %-24s %8s %s CPU\n", round, level, $1, $4, $5 }'
  done
done

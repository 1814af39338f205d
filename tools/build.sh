#!/usr/bin/env bash
# Configures (once) and builds the given presets, each optionally narrowed
# to some targets (preset:target,target); by default asan, windows,
# windows-x64, web and native, the native one last since its test run takes the
# others in.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
presets=("$@")
((${#presets[@]} > 0)) || presets=(asan windows windows-x64 web native)
for item in "${presets[@]}"; do
  preset=${item%%:*}
  targets=()
  if [ "$item" != "$preset" ]; then
    IFS=, read -ra names <<<"${item#*:}"
    targets=(--target "${names[@]}")
  fi
  if [ ! -f "build/$preset/build.ninja" ]; then
    cmake --preset "$preset" >"build-$preset.configure.log" 2>&1 || {
      cat "build-$preset.configure.log" >&2
      exit 1
    }
    mv "build-$preset.configure.log" "build/$preset/configure.log"
  fi
  echo "build: $item"
  cmake --build --preset "$preset" "${targets[@]}" -- -j"$(nproc)" | grep -vE '^\[[0-9]+/[0-9]+\] ' || test "${PIPESTATUS[0]}" -eq 0
done

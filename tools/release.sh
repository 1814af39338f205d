#!/usr/bin/env bash
# Makes a release: builds the shipped program from a fresh build folder
# (preset "release") and puts into dist/ the .exe, its .sha256 and its debug
# file, then prints what it made. Signing is a separate step: tools/sign.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/setup.sh
name=LMXFirmwareUpdater
build=build/release

rm -rf "$build" dist
cmake --preset release >"build-release.configure.log" 2>&1 || {
  cat build-release.configure.log >&2
  exit 1
}
mv build-release.configure.log "$build/configure.log"
cmake --build --preset release -- -j"$(nproc)" | grep -vE '^\[[0-9]+/[0-9]+\] ' || test "${PIPESTATUS[0]}" -eq 0

mkdir dist
cp "$build/app/$name.exe" "$build/app/$name.exe.sha256" "$build/app/$name.debug" dist/
(cd dist && sha256sum --quiet -c "$name.exe.sha256")

commit=$(git rev-parse --short HEAD 2>/dev/null || echo "unknown commit")
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  commit="$commit, with uncommitted changes: not reproducible from the commit alone"
fi
echo "release of $commit in dist/:"
for file in dist/*; do
  printf '  %-40s %10s bytes\n' "$file" "$(stat -c %s "$file")"
done
echo "  SHA-256 $(cut -d' ' -f1 "dist/$name.exe.sha256")"

#!/usr/bin/env bash
# Makes a release: builds the shipped program from a fresh build folder
# (preset "release") and puts into dist/ the .exe, its .sha256 and its debug
# file; builds the web page the same way (preset "release-web") and puts it
# into dist/web/, a folder for any static host, with its SHA256SUMS; then
# prints what it made. Signing is a separate step: tools/sign.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/setup.sh
name=LMXFirmwareUpdater
build=build/release
web_build=build/release-web

# A fresh build folder for a preset, built.
fresh_build() {
  local preset=$1 folder=$2
  rm -rf "$folder"
  cmake --preset "$preset" >"build-$preset.configure.log" 2>&1 || {
    cat "build-$preset.configure.log" >&2
    exit 1
  }
  mv "build-$preset.configure.log" "$folder/configure.log"
  cmake --build --preset "$preset" -- -j"$(nproc)" | grep -vE '^\[[0-9]+/[0-9]+\] ' || test "${PIPESTATUS[0]}" -eq 0
}

rm -rf dist
fresh_build release "$build"
fresh_build release-web "$web_build"

mkdir dist
cp "$build/app/$name.exe" "$build/app/$name.exe.sha256" "$build/app/$name.debug" dist/
(cd dist && sha256sum --quiet -c "$name.exe.sha256")

# The page: index.html and sw.js at the top of one folder, every other file
# in its release folder v/<hash>/, and their SHA-256 list.
cp -r "$web_build/page" dist/web
(cd dist/web && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum -- >SHA256SUMS &&
  sha256sum --quiet -c SHA256SUMS)

commit=$(git rev-parse --short HEAD 2>/dev/null || echo "unknown commit")
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  commit="$commit, with uncommitted changes: not reproducible from the commit alone"
fi
echo "release of $commit in dist/:"
for file in dist/* dist/web/* dist/web/v/*/*; do
  if [ -f "$file" ]; then printf '  %-40s %10s bytes\n' "$file" "$(stat -c %s "$file")"; fi
done
echo "  SHA-256 $(cut -d' ' -f1 "dist/$name.exe.sha256")"

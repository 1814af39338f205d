#!/usr/bin/env bash
# Makes a release: builds the shipped program from a fresh build folder
# (preset "release"), the web page the same way (preset "release-web") and
# lmx-update's Debian package (tools/package-deb.sh), then fills dist/ with
# all three, the SHA256SUMS of every file a user downloads, and prints what
# it made (tools/release-folder.sh). Signing is a separate step: tools/sign.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/setup.sh
build=build/release
web_build=build/release-web
deb_build=build/release-deb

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

tools/package-deb.sh "$deb_build" >/dev/null

commit=$(git rev-parse --short HEAD 2>/dev/null || echo "unknown commit")
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  commit="$commit, with uncommitted changes: not reproducible from the commit alone"
fi
echo "release of $commit in dist/ (check it with: cd dist && sha256sum -c SHA256SUMS):"
tools/release-folder.sh dist "$build/app" "$web_build/page" "$deb_build"

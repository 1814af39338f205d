#!/usr/bin/env bash
# Builds the shipped program twice, from two copies of the checkout in two
# temporary folders of different names and lengths, each with a fresh build
# folder (preset "release"), and fails unless both builds give the same
# .exe, .sha256 and debug file, byte for byte. Also checks that the .sha256
# is one `sha256sum -c` accepts.
# Usage: check_reproducible.sh <checkout>
set -euo pipefail
source=$(cd "$1" && pwd)
name=LMXFirmwareUpdater
work=$(mktemp -d /tmp/lmx-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The files of the checkout as a fresh clone would have them, plus any
# edits not yet committed; no build output.
copy_checkout() {
  mkdir -p "$1"
  if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    local files=() file
    mapfile -d '' files < <(git -C "$source" ls-files -z --cached --others --exclude-standard)
    local present=()
    for file in "${files[@]}"; do [ -e "$source/$file" ] && present+=("$file"); done
    tar -C "$source" -c "${present[@]}" | tar -x -C "$1"
  else
    tar -C "$source" --exclude=./build --exclude=./dist --exclude=./.git -c . | tar -x -C "$1"
  fi
}

build() {
  copy_checkout "$1"
  (cd "$1" && cmake --preset release >configure.log 2>&1 && cmake --build --preset release -- -j1 >build.log 2>&1) || {
    cat "$1/configure.log" "$1/build.log" >&2 2>/dev/null || true
    echo "FAIL: the build in $1 failed" >&2
    exit 1
  }
  (cd "$1/build/release/app" && sha256sum --quiet -c "$name.exe.sha256") || {
    echo "FAIL: $1's $name.exe.sha256 does not check with sha256sum -c" >&2
    exit 1
  }
}

first=$work/a/lmx
second=$work/a-longer-folder/another-checkout
build "$first"
build "$second"
status=0
for file in "$name.exe" "$name.exe.sha256" "$name.debug"; do
  if cmp -s "$first/build/release/app/$file" "$second/build/release/app/$file"; then
    echo "identical: $file"
  else
    echo "FAIL: $file differs between $first and $second; first differing bytes (offset, octal values):"
    cmp -l "$first/build/release/app/$file" "$second/build/release/app/$file" | head -5 || true
    status=1
  fi
done
echo "SHA-256 of both builds: $(cut -d' ' -f1 "$first/build/release/app/$name.exe.sha256")"
exit $status

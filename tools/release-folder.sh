#!/usr/bin/env bash
# Fills a release folder from what the release builds made, writes the
# SHA-256 list of every file a user downloads and prints the folder with
# sizes and hashes. tools/release.sh calls it after the builds.
#   tools/release-folder.sh <dist> <Windows app folder> <page folder> <.deb folder>
# Published, and listed in <dist>/SHA256SUMS: the .exe, the lmx-update .deb,
# web/ (the page). Kept beside them, not for users: the .exe's debug file and
# the .deb's -dbgsym package, which turn crash addresses into source lines.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 <dist> <Windows app folder> <page folder> <.deb folder>" >&2; exit 2; }
dist=$1 app=$2 page=$3 debs=$4
name=LMXFirmwareUpdater
fail() { echo "release-folder: $*" >&2; exit 1; }

for file in "$app/$name.exe" "$app/$name.exe.sha256" "$app/$name.debug"; do
  [ -f "$file" ] || fail "missing $file"
done
[ -f "$page/index.html" ] || fail "missing $page/index.html: no page there"
shopt -s nullglob
packages=("$debs"/lmx-update_*.deb)
debug_packages=("$debs"/lmx-update-dbgsym_*.deb)
shopt -u nullglob
[ ${#packages[@]} -eq 1 ] || fail "expected one lmx-update_*.deb in $debs, found ${#packages[@]}"

rm -rf "$dist"
mkdir -p "$dist"
cp "$app/$name.exe" "$app/$name.exe.sha256" "$app/$name.debug" "${packages[@]}" "${debug_packages[@]}" "$dist"/
(cd "$dist" && sha256sum --quiet -c "$name.exe.sha256")

# The page: its files as one folder for any static host, with their own list.
cp -r "$page" "$dist/web"
(
  cd "$dist/web"
  files=$(find . -type f -printf '%P\n' | LC_ALL=C sort)
  printf '%s\n' "$files" | xargs -d '\n' sha256sum -- >SHA256SUMS
  sha256sum --quiet -c SHA256SUMS
) || fail "$dist/web/SHA256SUMS does not check"

# Every download, paths relative to the folder so `sha256sum -c` runs there.
(
  cd "$dist"
  {
    printf '%s\n' "$name.exe" "$(basename "${packages[0]}")"
    find web -type f ! -path web/SHA256SUMS | LC_ALL=C sort
  } | xargs -d '\n' sha256sum -- >SHA256SUMS
  sha256sum --quiet -c SHA256SUMS
) || fail "$dist/SHA256SUMS does not check"

(
  cd "$dist"
  printf '  %-46s %10s  %s\n' file bytes SHA-256
  find . -type f -printf '%P\n' | LC_ALL=C sort | while IFS= read -r file; do
    note=
    case $file in
      *.debug | *-dbgsym_*.deb) note="  (keep, do not publish)" ;;
    esac
    printf '  %-46s %10s  %s%s\n' "$file" "$(stat -c %s "$file")" "$(sha256sum -- "$file" | cut -d' ' -f1)" "$note"
  done
)

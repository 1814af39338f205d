#!/usr/bin/env bash
# Builds the Debian package of lmx-update (debian/, dpkg-buildpackage) and
# prints the paths of the .deb files. dpkg-buildpackage writes into the
# source folder and beside it, so the build runs in a copy of the sources it
# needs under the output folder (build/deb unless given). Installs nothing:
# it checks the build dependencies debian/control names, and names those
# missing.
#   tools/package-deb.sh [output folder]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if ! command -v dpkg-checkbuilddeps >/dev/null; then
  echo "package-deb: dpkg-checkbuilddeps is missing; install dpkg-dev" >&2
  exit 1
fi
if ! unmet=$(dpkg-checkbuilddeps debian/control 2>&1); then
  missing=${unmet##*: }
  echo "package-deb: build dependencies of debian/control missing: $missing" >&2
  # apt-get takes names, not version ranges or alternatives.
  echo "package-deb: install them with: sudo apt-get install $(sed -E 's/ \([^)]*\)//g; s/ \| [^ ]+//g' <<<"$missing")" >&2
  exit 1
fi
out=$(realpath -m "${1:-build/deb}")
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
work=$out/work
source=$work/lmx-update-$version

rm -rf "$work" "$out"/lmx-update*.deb
mkdir -p "$source"
cp -a CMakeLists.txt cmake framework link logic cli debian "$source"/
if ! (cd "$source" && nice -n 5 dpkg-buildpackage -b -us -uc) >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log" >&2
  echo "package-deb: dpkg-buildpackage failed (whole log: $work/build.log)" >&2
  exit 1
fi
mv "$work"/*.deb "$out"/
ls -1 "$out"/*.deb

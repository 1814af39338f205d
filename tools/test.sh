#!/usr/bin/env bash
# Every test: installs what is missing, builds the native, sanitized and
# Windows flavours, and runs all their tests in one CTest run (the Windows
# programs under Wine, on a private X display).
# Where this host cannot execute 32-bit x86 programs (tools/host-runs-x86.sh;
# LMX_FORCE_NO_X86=1 pretends so), the x86 flavour's Windows tests cannot run:
# the shipped x86 program is then built and read back natively, and the
# x64 flavour carries every Windows test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/setup.sh
if why=$(tools/host-runs-x86.sh); then
  tools/build.sh asan windows windows-x64 web native
  echo "test.sh: flavours native, asan, web (WebAssembly under Node), windows (32-bit Wine) and windows-x64 (64-bit Wine), and the shipped x86 program read back natively; $why"
else
  tools/build.sh asan windows:lmx_updater windows-x64 web native
  echo "test.sh: flavours native, asan, web (WebAssembly under Node) and windows-x64 (64-bit Wine); the shipped x86 program is built and read back natively, not run; $why"
fi
export LANG=ja_JP.UTF-8
status=0
tools/with-display.sh ctest --test-dir build/native --output-on-failure -j2 "$@" || status=$?
for prefix in build/windows*/wineprefix*; do
  [ -d "$prefix" ] && WINEPREFIX="$PWD/$prefix" wineserver -k 2>/dev/null || true
done
exit $status

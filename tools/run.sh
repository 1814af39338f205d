#!/usr/bin/env bash
# The main job: installs what is missing, builds the Windows program and
# shows it at work against a simulated printer under Wine. Where this host
# cannot execute 32-bit x86 programs, the x64 build of the same sources
# stands in for the shipped x86 program, and the first line says so.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
preset=windows
if ! why=$(tools/host-runs-x86.sh); then
  preset=windows-x64
  echo "run.sh: showing the x64 build of the updater under 64-bit Wine, not the shipped x86 program; $why"
fi
tools/setup.sh
tools/build.sh "$preset"
exe=build/$preset/app/LMXFirmwareUpdater.exe
if [ -f "$exe" ] && [ -x sim/demo.sh ]; then
  exec sim/demo.sh "$exe" "$@"
fi
echo "built:"
find "build/$preset" -maxdepth 3 -name '*.exe' -newer CMakeLists.txt -printf '  %p (%s bytes)\n' | sort

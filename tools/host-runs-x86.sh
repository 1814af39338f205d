#!/usr/bin/env bash
# Decides whether this host can execute 32-bit x86 programs, which 32-bit
# Wine (and so the shipped program's own tests) needs. Some x86-64 kernels
# are built without 32-bit support: `uname -m` says x86_64 on both kinds, so
# the only sound answer comes from trying to run one.
# Exit status 0: it can; 1: it cannot. One line on stdout says why.
# LMX_FORCE_NO_X86=1 forces "cannot", to try the 64-bit fallback anywhere.
set -uo pipefail

if [ "${LMX_FORCE_NO_X86:-0}" = 1 ]; then
  echo "32-bit x86 programs not run: forced by LMX_FORCE_NO_X86=1"
  exit 1
fi

# The 32-bit dynamic loader (libc6:i386, which wine32 brings) runs without
# any program of ours; Wine's own 32-bit loader is the next best candidate.
for candidate in /lib/ld-linux.so.2 /usr/lib/wine/wine; do
  [ -x "$candidate" ] || continue
  if output=$("$candidate" --version 2>&1 </dev/null); then
    echo "32-bit x86 programs run here ($candidate started)"
    exit 0
  fi
  status=$?
  if [ "$status" -eq 126 ] || grep -qi 'exec format error' <<<"$output"; then
    echo "32-bit x86 programs cannot run here ($candidate: Exec format error)"
    exit 1
  fi
done
echo "32-bit x86 programs cannot run here (no 32-bit loader found to try; is wine32 installed?)"
exit 1

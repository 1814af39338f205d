#!/usr/bin/env bash
# Runs the end-to-end tests of every Windows flavour this host can run and
# the web page's suites in headless Chromium, a number of times in a row
# (default 10), beside a CPU hog that keeps both cores busy (stress-ng
# --cpu 2), the way CI runs them beside other work.
# Each run is one CTest call with -j2, as tools/test.sh makes it; one line
# per run says its outcome and duration, and the output of a failed run is
# kept. Exit status: the number of failed runs (0: none).
# Usage: tools/e2e-under-load.sh [runs]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs=${1:-10}
if why=$(tools/host-runs-x86.sh); then
  presets=(windows windows-x64 web native)
  regex='^e2e\..*\.wine(64)?$|^web_e2e_.*\.chromium$'
  flavours="x86 under 32-bit Wine and x64 under 64-bit Wine, the page in Chromium"
else
  presets=(windows-x64 web native)
  regex='^e2e\..*\.wine64$|^web_e2e_.*\.chromium$'
  flavours="x64 under 64-bit Wine only, the page in Chromium"
fi
tools/build.sh "${presets[@]}" >/dev/null
logs=$(mktemp -d /tmp/e2e-under-load.XXXXXX)
echo "e2e-under-load: $runs runs of the end-to-end tests ($flavours; $why) beside stress-ng --cpu 2; logs in $logs"

stress-ng --cpu 2 --quiet &
hog=$!
trap 'kill "$hog" 2>/dev/null || true; wait "$hog" 2>/dev/null || true' EXIT
export LANG=ja_JP.UTF-8
failed=0
total_start=$(date +%s)
for run in $(seq "$runs"); do
  log="$logs/run-$run.log"
  start=$(date +%s)
  if tools/with-display.sh ctest --test-dir build/native -R "$regex" -j2 --output-on-failure >"$log" 2>&1; then
    outcome=passed
  else
    outcome="FAILED: $(grep -E '\((Failed|Timeout)\)' "$log" | sed -E 's/.* - //; s/ +\(.*//' | tr '\n' ' ')(see $log)"
    failed=$((failed + 1))
  fi
  summary=$(grep -E 'tests passed' "$log" || true)
  [ "$outcome" != passed ] || rm -f "$log"
  echo "run $run: $outcome in $(($(date +%s) - start)) s${summary:+ ($summary)}; load average $(cut -d' ' -f1-3 /proc/loadavg)"
done
echo "e2e-under-load: $((runs - failed)) of $runs runs passed in $(($(date +%s) - total_start)) s"
exit "$failed"

#!/usr/bin/env bash
# Renders the web page in each of its states in headless Chromium, against
# emulated printers, and saves one screenshot per state into docs/web-states/.
# Builds nothing: run it after `tools/build.sh web`.
# Usage: tools/render_web_states.sh [page-folder]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
export LMX_WEB_PAGE=$(cd "${1:-$root/build/web/page}" && pwd)
out=$root/docs/web-states
mkdir -p "$out"
cd "$root/tests/web_e2e"
PYTHONDONTWRITEBYTECODE=1 umockdev-wrapper /usr/bin/python3 render_states.py "$out"

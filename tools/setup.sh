#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on Debian 12:
# the mingw-w64 cross compilers (x86 and x86-64), 32-bit and 64-bit Wine,
# Xvfb, Japanese fonts and locale, GoogleTest (native library and sources),
# Google Benchmark and pefile, and axe-core from npm for the page's tests.
# Does nothing slow when all of it is already there. wine32 installs even
# where the kernel cannot execute it; the 64-bit flavour is what runs there.
set -euo pipefail

packages=(
  cmake ninja-build g++ python3
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine32:i386 wine64 python3-pefile
  xvfb xauth xdotool imagemagick fonts-ipafont-gothic locales
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  pkg-config libusb-1.0-0-dev umockdev python3-gi gir1.2-umockdev-1.0 gettext
  # lmx-update's hold on sleep (sd-bus), and the mocked logind of its tests
  libsystemd-dev dbus python3-dbusmock
  # signing a release
  openssl osslsigncode
  # lmx-update's Debian package, manual page and completion (tools/package-deb.sh, tests/package)
  build-essential dpkg-dev debhelper lintian man-db groff-base bash-completion
  # the web page: the logic in WebAssembly, its tests under Node
  emscripten nodejs
  # the page's tests in a real browser, driven through its DevTools protocol
  chromium python3-websocket
  # the end-to-end tests beside a CPU hog (tools/e2e-under-load.sh)
  stress-ng
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${missing[*]}; run this as root (apt-get needs it)." >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  # wine32 lives in the i386 architecture.
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  if ! apt-get update -qq; then
    echo "setup: apt-get update failed; check the network and /etc/apt/sources.list." >&2
    exit 1
  fi
  if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/tmp/lmx-setup-apt.log 2>&1; then
    echo "setup: could not install: ${missing[*]} (apt's output: /tmp/lmx-setup-apt.log)" >&2
    tail -n 20 /tmp/lmx-setup-apt.log >&2
    exit 1
  fi
fi

# axe-core, which the page's tests in Chromium run over the page, pinned by
# web/package-lock.json. Debian's nodejs may come without npm.
web=$(cd "$(dirname "${BASH_SOURCE[0]}")/../web" && pwd)
if [ ! -f "$web/node_modules/axe-core/axe.min.js" ]; then
  if ! command -v npm >/dev/null; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "setup: npm is missing; run this as root (apt-get needs it)." >&2
      exit 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm >>/tmp/lmx-setup-apt.log 2>&1
  fi
  if ! npm ci --prefix "$web" --no-audit --no-fund >/tmp/lmx-setup-npm.log 2>&1; then
    echo "setup: npm could not install web/package-lock.json (its output: /tmp/lmx-setup-npm.log)" >&2
    exit 1
  fi
fi

# A Japanese locale makes Wine run as a Japanese system (code page 932), as
# on the users' machines.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  if [ "$(id -u)" -eq 0 ]; then
    sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    locale-gen >/dev/null
  else
    echo "setup: no ja_JP.UTF-8 locale; Wine will run as a Western system." >&2
  fi
fi

#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests and the demo need and this Debian 12
# machine lacks. Only missing packages are installed; nothing is asked. With --demo, only what
# the demo needs (the program's build, and the virtual display its walk-through runs on). With
# package names as arguments, only those: what one script needs beyond that (nsis for the
# Windows installer).
set -euo pipefail

demo_packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-serialport-dev qtkeychain-qt6-dev libsecret-1-0 libgl-dev libpng-dev
  libxcb1-dev libxcb-keysyms1-dev
  xvfb xauth trayer xdotool imagemagick xcompmgr fonts-dejavu-core fonts-dejavu-extra
)
# The tests, the benchmarks, the package checks, the Windows cross build and the fuzzers add these.
packages=(
  "${demo_packages[@]}"
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  dbus dbus-x11 socat ppp genisoimage locales gnome-keyring
  desktop-file-utils appstream lintian dpkg-dev man-db
  g++-mingw-w64-x86-64-posix wine64
  clang-14 libfuzzer-14-dev libclang-rt-14-dev
)
if [ "${1:-}" = --demo ]; then
  packages=("${demo_packages[@]}")
elif [ $# -gt 0 ]; then
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Needs root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
# Through env: sudo resets the environment, and apt must not ask anything.
as_root+=(env DEBIAN_FRONTEND=noninteractive)
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

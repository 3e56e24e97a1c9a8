#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests and the demo need and this Debian 12
# machine lacks. Only missing packages are installed; nothing is asked.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-serialport-dev qtkeychain-qt6-dev libsecret-1-0 libgl-dev
  libxcb1-dev libxcb-keysyms1-dev
  xvfb xauth trayer xdotool imagemagick xcompmgr dbus dbus-x11
  socat ppp genisoimage fonts-dejavu-core fonts-dejavu-extra
  gnome-keyring
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Fails when a file of the core includes a Qt, POSIX, X11 or Win32 header.
cd "$1" || exit 2
folders=()
for dir in app modem connection traffic_window history; do
  [ -d "$dir" ] && folders+=("$dir")
done
# app/ and modem/ are always there; the others join as they are written.
[ -d app ] && [ -d modem ] || { echo "The core folders app/ and modem/ are missing."; exit 2; }
set +e
bad=$(grep -rnE '^\s*#\s*include\s*[<"](Q[A-Za-z]*|qt[a-z]*/|unistd\.h|termios\.h|fcntl\.h|poll\.h|pthread\.h|dirent\.h|sys/|X11/|xcb/|windows\.h|linux/)' \
      "${folders[@]}")
status=$?
set -e
[ $status -le 1 ] || { echo "grep failed ($status)"; exit 2; }
if [ -n "$bad" ]; then
  echo "The core includes platform headers:"; echo "$bad"; exit 1
fi

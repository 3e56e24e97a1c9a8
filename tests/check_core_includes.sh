#!/usr/bin/env bash
# Fails when a file of the core includes a Qt, POSIX, X11 or Win32 header.
cd "$1" || exit 2
bad=$(grep -rnE '^\s*#\s*include\s*[<"](Q[A-Za-z]*|qt[a-z]*/|unistd\.h|termios\.h|fcntl\.h|poll\.h|pthread\.h|dirent\.h|sys/|X11/|xcb/|windows\.h|linux/)' \
      app modem connection traffic_window 2>/dev/null)
if [ -n "$bad" ]; then
  echo "The core includes platform headers:"; echo "$bad"; exit 1
fi

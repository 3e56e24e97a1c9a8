#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, headless: ctest's emulator for the Windows
# tests. The Wine prefix is $WINEPREFIX (the build folder's, set by the tests), made on first use.
set -euo pipefail
# Debian's wine64 package puts the loader beside its wineserver, off the PATH.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || echo missing)
[ -x "$wine" ] || { echo "wine64 is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }

export WINEPREFIX=${WINEPREFIX:-$PWD/wineprefix}
export WINEDEBUG=-all
# No Mono or Gecko: without them Wine would offer to download them at the first start.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.korvelin-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Two tests may start at once: one makes the prefix, the other waits for it.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.korvelin-ready" ]; then
    "$wine" wineboot --init >/dev/null 2>&1
    # Waits until wineboot has written the prefix out.
    "$(dirname "$wine")/wineserver" -w
    touch "$WINEPREFIX/.korvelin-ready"
  fi
  exec 9>&-
fi
exec "$wine" "$@"

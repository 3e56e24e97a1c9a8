#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, headless: ctest's emulator for the Windows
# tests. The Wine prefix is $WINEPREFIX (the build folder's, set by the tests), made on first use.
set -euo pipefail
# Debian's wine64 package puts the loader beside its wineserver, off the PATH.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || echo missing)
[ -x "$wine" ] || { echo "wine64 is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }

export WINEPREFIX=${WINEPREFIX:-$PWD/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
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
# The server of the prefix, started here so that what it prints goes to a log of its own
# rather than into the test's output; one that runs already is kept (and this one ends).
"$(dirname "$wine")/wineserver" 2>"$WINEPREFIX/wineserver.log" || true

# Two COM ports joined like a null-modem cable, for the serial tests: a pair of ptys linked
# into the prefix, where Wine looks COMn up (dosdevices/comn). A third name, when given, is a
# port whose device is no serial line (/dev/null).
if [ -n "${KORVELIN_WINE_COM_PAIR:-}" ]; then
  read -r first second third <<<"${KORVELIN_WINE_COM_PAIR,,}"
  links=("$WINEPREFIX/dosdevices/$first" "$WINEPREFIX/dosdevices/$second")
  [ -n "$third" ] && links+=("$WINEPREFIX/dosdevices/$third")
  rm -f "${links[@]}"
  [ -n "$third" ] && ln -s /dev/null "${links[2]}"
  socat "pty,raw,echo=0,link=${links[0]}" "pty,raw,echo=0,link=${links[1]}" &
  socat_pid=$!
  trap 'kill "$socat_pid" 2>/dev/null; rm -f "${links[@]}"' EXIT
  for _ in $(seq 100); do
    [ -e "${links[0]}" ] && [ -e "${links[1]}" ] && break
    sleep 0.05
  done
  "$wine" "$@"
  exit
fi
exec "$wine" "$@"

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
wineserver="$(dirname "$wine")/wineserver"

# Wine's mount manager, a service that each new server session starts a moment after its first
# program, makes the drives: until it has, GetLogicalDrives and volume queries miss C: (a
# test that runs first on a new prefix, on a busy machine, sees no drives). A session is ready
# once a volume query on C: answers; bounded, and a prefix that never gets there says so.
drives_listed() {
  LC_ALL=C LANG=C "$wine" cmd /c vol c: 2>/dev/null 9>&- | grep -q "Serial Number"
}
wait_for_drives() {
  for _ in $(seq 60); do
    drives_listed && return 0
    sleep 1
  done
  echo "wine-run.sh: the prefix $WINEPREFIX lists no drive C: after a minute" >&2
}

mkdir -p "$(dirname "$WINEPREFIX")"
# Two tests may start at once: one makes the prefix and starts its server, the other waits.
# What is started meanwhile must not inherit the lock: the server and Wine's services outlive
# this script.
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/.korvelin-ready" ]; then
  "$wine" wineboot --init >/dev/null 2>&1 9>&-
  # Waits until wineboot has written the prefix out.
  "$wineserver" -w 9>&-
  # A screen of other pixels per inch than 96, when asked for: every program of the prefix
  # reads it as it starts.
  if [ -n "${KORVELIN_WINE_DPI:-}" ]; then
    for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
      "$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$KORVELIN_WINE_DPI" /f >/dev/null 2>&1 9>&-
    done
    "$wineserver" -w 9>&-
  fi
  touch "$WINEPREFIX/.korvelin-ready"
fi
# The prefix's server, kept for two minutes after its last program so that the steps of a run
# share one session (and its started services); what it prints goes to a log of its own. One
# that runs already is kept, and then its session is ready: whoever started it waited.
if "$wineserver" -p120 2>"$WINEPREFIX/wineserver.log" 9>&-; then
  wait_for_drives
fi
exec 9>&-

# Two COM ports joined like a null-modem cable, for the serial tests: a pair of ptys linked
# into the prefix, where Wine looks COMn up (dosdevices/comn). A third name, when given, is a
# port whose device is no serial line (/dev/null); a fourth, a port whose far end lets go once
# it has taken one byte, as a stick pulled out does (its pty hangs up).
if [ -n "${KORVELIN_WINE_COM_PAIR:-}" ]; then
  read -r first second third fourth <<<"${KORVELIN_WINE_COM_PAIR,,}"
  links=("$WINEPREFIX/dosdevices/$first" "$WINEPREFIX/dosdevices/$second")
  [ -n "$third" ] && links+=("$WINEPREFIX/dosdevices/$third")
  [ -n "$fourth" ] && links+=("$WINEPREFIX/dosdevices/$fourth")
  rm -f "${links[@]}"
  [ -n "$third" ] && ln -s /dev/null "${links[2]}"
  socat "pty,raw,echo=0,link=${links[0]}" "pty,raw,echo=0,link=${links[1]}" &
  socat_pids=($!)
  if [ -n "$fourth" ]; then
    socat "pty,raw,echo=0,link=${links[3]}" SYSTEM:"head -c 1 >/dev/null" &
    socat_pids+=($!)
  fi
  trap 'kill "${socat_pids[@]}" 2>/dev/null; rm -f "${links[@]}"' EXIT
  for _ in $(seq 100); do
    [ -e "${links[0]}" ] && [ -e "${links[1]}" ] && { [ -z "$fourth" ] || [ -e "${links[3]}" ]; } && break
    sleep 0.05
  done
  "$wine" "$@"
  exit
fi
exec "$wine" "$@"

#!/usr/bin/env bash
# Starts Korvelin as a new user would, from its launcher, on the current X display (run it
# under xvfb-run): the launcher's icon is installed, and with "Автозагрузка" on the program
# starts hidden where a tray host runs and shown where none does.
# Usage: start_from_launcher.sh [ROOT]   (ROOT: where it is installed, / for the package)
set -euo pipefail
root=${1:-/}
launcher="$root/usr/share/applications/korvelin.desktop"
[ -n "${DISPLAY:-}" ] || { echo "needs a display (xvfb-run)" >&2; exit 2; }

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

icon=$(sed -n 's/^Icon=//p' "$launcher")
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "the launcher's icon $icon is not in hicolor"
command=$(sed -n 's/^Exec=//p' "$launcher")
export PATH="$root/usr/bin:$PATH"

# A new user's folders, with "Автозагрузка" on: its autostart entry and the start-hidden flag.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/korvelin" "$XDG_CONFIG_HOME/autostart"
printf '[Desktop Entry]\nType=Application\nName=Korvelin\nExec=%s\n' "$(command -v "$command")" \
  >"$XDG_CONFIG_HOME/autostart/korvelin.desktop"
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Korvelin\\StartHidden]\n"StartHidden"="1"\n' \
  >"$XDG_CONFIG_HOME/korvelin/registry.reg"

# start_once WITH_TRAY: runs the launcher's command for a few seconds; prints whether its
# window was visible.
start_once() {
  local tray=""
  if [ "$1" = yes ]; then
    trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
    tray=$!
    pids+=("$tray")
    sleep 1
  fi
  # No session bus: no keyring to ask, as on a bare machine.
  env -u DBUS_SESSION_BUS_ADDRESS $command >"$scratch/korvelin.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 4
  kill -0 "$pid" 2>/dev/null || { fail "korvelin ended (tray host: $1)"; cat "$scratch/korvelin.log" >&2; }
  if xdotool search --onlyvisible --name '^Korvelin v' >/dev/null 2>&1; then echo shown; else echo hidden; fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -z "$tray" ] || { kill "$tray"; wait "$tray" 2>/dev/null || true; }
}

[ "$(start_once yes)" = hidden ] || fail "with a tray host and autostart on, the window was shown"
[ "$(start_once no)" = shown ] || fail "without a tray host the window stayed hidden"
exit $failed

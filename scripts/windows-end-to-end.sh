#!/usr/bin/env bash
# korvelin.exe end to end under Wine, on a virtual display: the simulated stick
# (korvelin-modem-sim of the Linux build) on a pty that the Wine prefix names COM3, its
# interface in the Ports device class as Windows keeps it, korvelin.exe started, START
# pressed through the window, and signal, operator, network type and the "Девайс" page read
# back from the windows by korvelin-probe.exe; the messages window lists, reads and sends.
# Screenshots of every page, of the messages window and of the tray icon are left in
# BUILD-WIN/e2e-artefacts/. Skipped (77) where the modem tool is missing, except
# on CI.
set -uo pipefail
build=$(realpath "${1:?usage: windows-end-to-end.sh BUILD-WIN-DIR MODEM-SIM}")
modem_sim=${2:?usage: windows-end-to-end.sh BUILD-WIN-DIR MODEM-SIM}
here=$(dirname "$(realpath "$0")")
if [ ! -x "$modem_sim" ]; then
  echo "Not run: $modem_sim is missing (the Linux build makes it)."
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi

artefacts=$build/e2e-artefacts
rm -rf "$artefacts"
mkdir -p "$artefacts"
# A prefix of its own: the serial tests link COM3 and COM4 of theirs to a pty pair.
export WINEPREFIX=$build/wineprefix-e2e
wine() { "$here/wine-run.sh" "$@"; }
probe() { wine "$build/tests/korvelin-probe.exe" "$@"; }
shot() { import -window root "$artefacts/$1.png"; }

pids=()
cleanup() {
  wine wineboot --end-session >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
scratch=$(mktemp -d)
trap cleanup EXIT

# A display of its own when none is given.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do [ -e "/tmp/.X$n-lock" ] || break; done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 300); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

# The stick: the tool prints its pty's path first; the prefix's dosdevices name it COM3.
XDG_CONFIG_HOME=$scratch "$modem_sim" --port COM3 --log "$artefacts/modem-transcript.log" \
  >"$scratch/modem.out" 2>"$artefacts/modem.log" &
pids+=($!)
for _ in $(seq 300); do [ -s "$scratch/modem.out" ] && break; sleep 0.1; done
pty=$(head -n1 "$scratch/modem.out")
[ -e "$pty" ] || { echo "korvelin-modem-sim gave no pty"; exit 1; }
wine cmd /c exit >/dev/null 2>&1 # makes the prefix on first use
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com3"

# As the stick's driver leaves it: its NMEA interface in the Ports class, with its port.
ports='HKLM\SYSTEM\CurrentControlSet\Control\Class\{4D36E978-E325-11CE-BFC1-08002BE10318}\0099'
wine reg add "$ports" /v DriverDesc /d "ZTE NMEA Device" /f >/dev/null
wine reg add "$ports" /v AssignedPortForQCDevice /d COM3 /f >/dev/null
# Every run starts as a first start: no settings, no autostart value.
wine reg delete 'HKCU\Software\Korvelin' /f >/dev/null 2>&1
wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Korvelin /f >/dev/null 2>&1

wine "$build/programs/korvelin.exe" >"$artefacts/korvelin.log" 2>&1 &
pids+=($!)

failed=0
# A step that is not met says what it saw: the windows' controls and the last bytes that went
# between korvelin.exe and the stick.
report() {
  echo "--- controls now"; probe dump
  echo "--- the stick's last exchanges"; tail -n 12 "$artefacts/modem-transcript.log"
}
check() { "$@" || { failed=1; report; }; }
# Waits, up to a bound generous for a busy machine, until a command succeeds; says what it
# waited for when it never does.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@"; do
    if [ "$SECONDS" -ge "$end" ]; then
      echo "after ${seconds} s: $what"
      return 1
    fi
    sleep 0.2
  done
}
# The probe's bound for a control's text, the same for every wait.
wait_text() { probe wait "$1" "$2" 180; }
# The device scan found the interface; the SIM check made START usable.
check wait_text Label1 "ZTE NMEA Device"
check wait_text Edit8 COM3
shot started
start_usable() { probe dump | grep -q $'^Form1.Button1\tshown\tenabled'; }
check wait_until 180 "START is not usable" start_usable
check probe click Button1
# START's status queries: signal picture, operator, network type, device information.
check wait_text Label2 Beeline
check wait_text Label3 HSDPA
check wait_text Image5 SIGNAL3 # the simulated stick's level 17: three bars
check wait_text mmo1 "Model: MF626"
shot session
probe dump >"$artefacts/controls.txt"

# The options pane on each of its nine pages: Alt+1 opens it at the first. Where Wine does not
# hand the keys to the program, the probe posts the hotkey's message as Windows would.
expanded() { probe dump | grep -q $'^Form1\tshown\t256x263'; }
xdotool key alt+1 2>/dev/null
if ! wait_until 10 "Alt+1 did not reach the program; its hotkey message is posted instead" expanded; then
  probe hotkey 1
fi
check wait_until 60 "the options pane did not open" expanded
for page in 0 1 2 3 4 5 6 7 8; do
  check probe page "$page"
  sleep 0.5
  shot "page-$((page + 1))"
done

# Alt+N shows the traffic window; a drag with the left button moves it by the mouse's travel,
# an outline following the mouse on the screen until the release.
traffic_place() { probe dump | sed -n 's/^Form2\tshown\t[0-9x]*\t@\([-0-9]*\),\([-0-9]*\).*/\1 \2/p'; }
traffic_shown() { [ -n "$(traffic_place)" ]; }
xdotool key alt+n 2>/dev/null
wait_until 60 "the traffic window is not shown" traffic_shown
place=$(traffic_place)
if [ -z "$place" ]; then
  echo "the traffic window did not come up"; failed=1
else
  read -r x y <<<"$place"
  shot traffic
  xdotool mousemove $((x + 120)) $((y + 8)) mousedown 1 mousemove $((x + 60)) $((y + 100)) mousemove $((x + 20)) $((y + 200))
  sleep 0.5
  shot traffic-drag
  xdotool mouseup 1
  dropped() { [ "$(traffic_place)" = "$((x - 100)) $((y + 192))" ]; }
  wait_until 30 "the drag left the traffic window at $(traffic_place), not $((x - 100)) $((y + 192))" dropped || failed=1
fi

# A USSD request answered in a balloon from the tray icon.
check probe page 2
check probe type Edit2 '*100#'
check probe click Button2
check wait_text Memo3 123.45
sleep 4 # Wine shows a balloon once the one before it has had its time
shot balloon
# The messages window from the main window's "SMS", with the main window hidden so that it
# covers nothing: the stick's three messages newest first, the newest read after a click on
# its row; then the "Написать" form filled in, and sent.
shot_messages() {
  local id
  id=$(xdotool search --name '^Сообщения$' 2>/dev/null | head -n1)
  if [ -n "$id" ]; then import -window "$id" "$artefacts/$1.png"; else shot "$1"; fi
}
messages_window() { probe dump | grep -q $'^Messages\t'"$1"; }
check probe close
check probe click messagesButton
check wait_until 60 "the messages window did not open" messages_window shown
if read -r lx ly _ _ <<<"$(probe place messageList)"; then
  xdotool mousemove $((lx + 60)) $((ly + 30)) click 1 # the first row, under the header
fi
check wait_text messageText "Balance 95,40"
shot_messages messages-window
check probe click composeButton
check probe type composeNumber "+79161234567"
check probe type composeText "Hello from korvelin.exe"
sleep 0.5
shot_messages messages-compose
check probe click sendButton
check wait_text sendResult "SMS: 1"
shot_messages messages-sent
check probe close Messages
check wait_until 60 "the messages window did not close" messages_window hidden

# A second start finds the named mutex held and ends at once, showing nothing.
if timeout 120 "$here/wine-run.sh" "$build/programs/korvelin.exe" >/dev/null 2>&1; then
  [ "$(probe dump | grep -c $'^Form1\t')" = 1 ] || { echo "a second main window came up"; failed=1; }
else
  echo "a second korvelin.exe did not end at once"; failed=1
fi

# The close button hides the window; a double click on the tray icon (in Wine's own tray
# window) brings it back, and a right click opens the tray menu.
tray=$(xdotool search --name "Wine System Tray" 2>/dev/null | head -n1)
if [ -n "$tray" ]; then
  eval "$(xdotool getwindowgeometry --shell "$tray")"
  main_window() { probe dump | grep -q $'^Form1\t'"$1"; }
  check probe close
  check wait_until 60 "the close button did not hide the window" main_window hidden
  xdotool mousemove $((X + 10)) $((Y + 10))
  sleep 0.3
  xdotool click --repeat 2 --delay 80 1
  check wait_until 60 "a double click on the tray icon did not bring the window back" main_window shown
  xdotool click 3
  sleep 1
  shot tray-menu
  xdotool key Escape
  sleep 0.5
else
  echo "no Wine tray window to click"
fi

# The session's end runs the program's exit: it saves its settings and ends.
wine wineboot --end-session >/dev/null 2>&1
ended() { ! kill -0 "${pids[-1]}" 2>/dev/null; }
wait_until 120 "korvelin.exe is still running after the session's end" ended || failed=1
wine reg query 'HKCU\Software\Korvelin\StrKey' /v COM >"$artefacts/settings.txt" 2>&1
grep -q 'COM3' "$artefacts/settings.txt" || { echo "the port was not saved at the session's end"; cat "$artefacts/settings.txt"; failed=1; }

if [ "$failed" -ne 0 ]; then
  echo "--- controls"; cat "$artefacts/controls.txt"
  echo "--- korvelin.exe"; tail -n 30 "$artefacts/korvelin.log"
fi
echo "screenshots: $artefacts"
exit "$failed"

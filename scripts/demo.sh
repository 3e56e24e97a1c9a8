#!/usr/bin/env bash
# Installs what is missing, builds and starts korvelin-demo: the program on a simulated ZTE
# stick (COM3, a SIM without PIN), so it can be tried with no hardware.
#
# With a display the demo simply runs there. Without one it runs on a virtual display (Xvfb)
# with a tray host (trayer), is walked through its states with xdotool, and the screenshots
# land in build/demo/: the window compact and expanded on each of the nine pages, the open tray
# menu, a balloon, the window after START, the messages window and its "Написать" form filled
# in and sent, the traffic window shown, counting, dragged, translucent and back in place after
# a restart, a USSD answer and an SMS in their balloons, a stick plugged in after start-up found
# and started (hotplug-*.png), the statistics window over twelve seeded days of history, and
# the "Новое SMS" notice of a message that arrives (sms-notice.png).
# That run keeps its settings and lock in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --demo
# A first build has neither tests nor benchmarks: their libraries, and the Windows and fuzzing
# tool chains, are what scripts/test.sh installs. A build/ that scripts/test.sh configured keeps
# its tests, so that the next test run does not configure and build them again.
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_WITH_TESTS=OFF -DKORVELIN_WITH_BENCH=OFF >/dev/null
fi
cmake --build build -j"$(nproc)" --target korvelin-demo

demo=build/programs/korvelin-demo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$demo"
fi

out=build/demo
mkdir -p "$out"
rm -f "$out"/*.png
scratch=$(mktemp -d)
pids=()
cleanup() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "The demo walk-through failed ($status). What the display, the tray host and the demo said:" >&2
    tail -n 20 "$scratch"/*.log >&2 2>/dev/null || true
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A free display number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY" >&2; exit 1; }

trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
  --transparent false >"$scratch/trayer.log" 2>&1 &
pids+=($!)
sleep 0.5

export XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
# A balance of 250 in the "Стоимость" page, so that the connection below counts it down.
mkdir -p "$XDG_CONFIG_HOME/korvelin-demo"
printf '%s\n' 'Windows Registry Editor Version 5.00' '' '[HKEY_CURRENT_USER\Software\Korvelin\StrKey]' \
  '"Balans"="250"' '"Limit"="3000"' '"LimitDay"="1"' >"$XDG_CONFIG_HOME/korvelin-demo/registry.reg"
# Twelve days of traffic before today, for the statistics window.
scripts/seed-history.sh 12 >"$XDG_CONFIG_HOME/korvelin-demo/traffic-history.csv"
# No session bus: the tray icon docks in the tray host, which also shows its balloons.
env -u DBUS_SESSION_BUS_ADDRESS "$demo" >"$scratch/demo.log" 2>&1 &
demoPid=$!
pids+=("$demoPid")

window=$(timeout 20 xdotool search --sync --name "^Korvelin v2.2.3$" | head -n1 || true)
[ -n "$window" ] || { echo "The demo's window did not appear" >&2; exit 1; }
panel=$(xdotool search --class trayer | while read -r w; do
  xdotool getwindowname "$w" 2>/dev/null | grep -qx panel && echo "$w"; done | head -n1)
[ -n "$panel" ] || { echo "The tray host did not appear" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$panel")"
trayX=$((X + WIDTH / 2)) trayY=$((Y + HEIGHT / 2))

shot_window() { sleep 0.4; import -window "$window" "$out/$1.png"; }
shot_screen() { sleep 0.6; import -window root "$out/$1.png"; }

# The demo greets with a balloon from the tray icon.
shot_screen balloon

# Started by hand, the window is expanded; Alt+1 to Alt+8 open pages 1 to 8.
for page in 1 2 3 4 5 6 7 8; do
  xdotool key "alt+$page"
  shot_window "expanded-page$page"
done
# Page 9 has no hotkey: the mouse wheel on the tab bar turns to the next page.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 60)) $((Y + 154)) click 5
shot_window expanded-page9

# The tray menu. "Опции" (second item) marks itself and keeps the window expanded; chosen
# again it folds the window to the tray, and a double-click on the icon brings it back compact.
xdotool mousemove "$trayX" "$trayY" click 3
shot_screen tray-menu
for _ in 1 2; do
  xdotool key Down Down Return
  sleep 0.4
  xdotool mousemove "$trayX" "$trayY" click 3
done
xdotool key Escape
sleep 0.4
xdotool mousemove "$trayX" "$trayY" click --repeat 2 --delay 80 1
shot_window compact

# START: the lamps light, then signal, operator and network type appear (the modem's
# initialisation takes its 10 s), and the "Девайс" page shows the device information.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 128)) $((Y + 112)) click 1
sleep 17 # START takes about 13.5 s: 10 s of modem initialisation, then the four queries
shot_window started
xdotool key "alt+8"
shot_window started-device

# The messages window ("SMS" beside the right lamp): the SIM's messages, newest first, the
# unread in bold; then the "Написать" form filled in and its message sent. Esc closes it.
xdotool mousemove $((X + 224)) $((Y + 112)) click 1
messages=$(timeout 20 xdotool search --sync --onlyvisible --name "^Сообщения$" | head -n1 || true)
[ -n "$messages" ] || { echo "The messages window did not appear" >&2; exit 1; }
sleep 1
import -window "$messages" "$out/messages-window.png"
eval "$(xdotool getwindowgeometry --shell "$messages")"
xdotool mousemove $((X + 311)) $((Y + 21)) click 1
sleep 0.4
xdotool mousemove $((X + 285)) $((Y + 222)) click 1
xdotool type --delay 50 "+79161234567"
xdotool mousemove $((X + 260)) $((Y + 290)) click 1
xdotool type --delay 50 "Привет из Korvelin"
sleep 0.4
import -window "$messages" "$out/messages-compose.png"
xdotool mousemove $((X + 468)) $((Y + 357)) click 1
sleep 2
import -window "$messages" "$out/messages-sent.png"
xdotool key Escape
sleep 0.4

# The traffic window: Alt+N shows it at its design place, top right; after "Подключить"
# (Alt+G) it counts the connection's megabytes, speed, spending and balance every second.
shot_area() { sleep 0.6; import -window root -crop "$2" +repage "$out/$1.png"; }
xdotool key "alt+n"
xdotool key "alt+g"
sleep 4
shot_area traffic-window 300x60+668+55
# Connected, the tray menu offers "Отключить" in place of "Подключить".
xdotool mousemove "$trayX" "$trayY" click 3
shot_screen connected-tray-menu
xdotool key Escape
# Dragged by "Расход:" onto the main window: the outline shows the target until the release.
eval "$(xdotool getwindowgeometry --shell "$window")"
mainX=$X mainY=$Y
dropX=$((853 + mainX - 7 - 678)) dropY=$((77 + mainY + 20 - 70))
xdotool mousemove 853 77 mousedown 1
xdotool mousemove $(((853 + dropX) / 2)) $(((77 + dropY) / 2))
xdotool mousemove "$dropX" "$dropY"
shot_screen traffic-drag
xdotool mouseup 1
# Translucent ("Разное", the slider to its far end: 80 %), seen through a compositor.
xcompmgr >"$scratch/xcompmgr.log" 2>&1 &
pids+=($!)
xdotool key "alt+7"
sleep 0.4
xdotool mousemove $((mainX + 25)) $((mainY + 195)) mousedown 1 mousemove $((mainX + 250)) $((mainY + 195)) mouseup 1
shot_area traffic-translucent 300x300+$((mainX - 20))+$((mainY - 10))

# Kept last before the end: the balloons below stay up for 10 s each and the SMS reading goes
# on for half a minute, over anything shot at the top right meanwhile; the end cuts it short.
#
# A balance request typed on page "USSD, APN" and sent with Enter: "Ждите...", then the
# operator's answer (UCS-2 from the stick, 2 s later) in Russian in a balloon.
xdotool key "alt+3"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 184)) $((Y + 180)) click 1
xdotool type --delay 50 "*100#"
xdotool key Return
sleep 3
shot_screen ussd-balloon

# "SMS" → "Прочитать входящие" from the tray menu (ninth item, then the submenu's first): the
# stick's first message, from a number, with a Russian text. The others follow every 10.5 s.
xdotool mousemove "$trayX" "$trayY" click 3
sleep 0.5
xdotool key Down Down Down Down Down Down Down Down Down Right Return
sleep 1.5
shot_screen sms-balloon

# "Статистика" from the tray menu (sixth item, below "Трафик"): the seeded days, today's
# connection and the plan's bar.
xdotool mousemove "$trayX" "$trayY" click 3
sleep 0.5
xdotool key Down Down Down Down Down Down Return
statistics=$(timeout 10 xdotool search --sync --onlyvisible --name "^Статистика$" | head -n1 || true)
if [ -n "$statistics" ]; then sleep 0.6; import -window "$statistics" "$out/statistics.png"
else echo "The statistics window did not open" >&2; fi

# SIGTERM is the end of the session: the program runs its exit command and ends.
kill -TERM "$demoPid"
timeout 10 tail --pid="$demoPid" -f /dev/null || echo "korvelin-demo did not end on SIGTERM" >&2

# Started again, the traffic window comes back where it was left, as translucent. It was
# wanted, so the first Alt+N takes that back (START would have shown it); the second shows it.
env -u DBUS_SESSION_BUS_ADDRESS "$demo" >>"$scratch/demo.log" 2>&1 &
demoPid=$!
pids+=("$demoPid")
timeout 20 xdotool search --sync --onlyvisible --name "^Korvelin v2.2.3$" >/dev/null || { echo "The demo did not start again" >&2; exit 1; }
sleep 1
xdotool key "alt+n"
sleep 0.4
xdotool key "alt+n"
shot_area traffic-after-restart 300x300+$((mainX - 20))+$((mainY - 10))
kill -TERM "$demoPid"
timeout 10 tail --pid="$demoPid" -f /dev/null || echo "korvelin-demo did not end on SIGTERM" >&2

# A first start with no stick, on fresh settings; the stick is plugged in 4 s later. It is found
# without a restart: the device label and the port fill, the SIM check enables START, and
# START runs a session on it.
export XDG_CONFIG_HOME="$scratch/config-hotplug"
mkdir -p -m 700 "$XDG_CONFIG_HOME"
env -u DBUS_SESSION_BUS_ADDRESS KORVELIN_DEMO_PLUG_IN_AFTER=4 "$demo" >>"$scratch/demo.log" 2>&1 &
demoPid=$!
pids+=("$demoPid")
window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Korvelin v2.2.3$" | head -n1 || true)
[ -n "$window" ] || { echo "The demo did not start without its stick" >&2; exit 1; }
shot_window hotplug-1-no-stick
sleep 6
shot_window hotplug-2-plugged-in
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 128)) $((Y + 112)) click 1
sleep 14
shot_window hotplug-3-started
kill -TERM "$demoPid"
timeout 10 tail --pid="$demoPid" -f /dev/null || echo "korvelin-demo did not end on SIGTERM" >&2

# "Уведомлять о новых SMS" ticked and START at launch; a message reaches the stick 25 s after
# the start, when START is done: the "Новое SMS" balloon shows its sender and text.
export XDG_CONFIG_HOME="$scratch/config-notice"
mkdir -p -m 700 "$XDG_CONFIG_HOME/korvelin-demo"
printf '%s\n' 'Windows Registry Editor Version 5.00' '' '[HKEY_CURRENT_USER\Software\Korvelin\StrKey]' \
  '"AutoModem"="On"' '"SmsNotify"="On"' >"$XDG_CONFIG_HOME/korvelin-demo/registry.reg"
env -u DBUS_SESSION_BUS_ADDRESS KORVELIN_DEMO_SMS_AFTER=25 "$demo" >>"$scratch/demo.log" 2>&1 &
demoPid=$!
pids+=("$demoPid")
timeout 20 xdotool search --sync --name "^Korvelin v2.2.3$" >/dev/null || { echo "The demo did not start for the notice" >&2; exit 1; }
sleep 27
shot_screen sms-notice
kill -TERM "$demoPid"
timeout 10 tail --pid="$demoPid" -f /dev/null || echo "korvelin-demo did not end on SIGTERM" >&2

echo "Screenshots of korvelin-demo:"
ls -1 "$PWD/$out"/*.png

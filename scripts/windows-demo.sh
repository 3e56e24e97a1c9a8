#!/usr/bin/env bash
# korvelin.exe under Wine on the simulated stick, photographed at a given screen resolution in
# pixels per inch (96 by default, 120 for "large fonts"): the main window after START, each
# page of the options pane, the traffic window with its second line, the statistics window over
# twelve seeded days of history and the tray menu. Needs build-win/ (korvelin.exe and
# korvelin-probe.exe) and build/ (korvelin-modem-sim); the screenshots go to build/demo-win/,
# named DPI-WHAT.png.
#
#   scripts/windows-demo.sh [DPI]
set -uo pipefail
here=$(dirname "$(realpath "$0")")
root=$(dirname "$here")
dpi=${1:-96}
build=$root/build-win
modem_sim=$root/build/tools/korvelin-modem-sim
out=$root/build/demo-win
for needed in "$build/programs/korvelin.exe" "$build/tests/korvelin-probe.exe" "$modem_sim"; do
  [ -e "$needed" ] || { echo "$needed is missing: build korvelin, korvelin-probe and korvelin-modem-sim first" >&2; exit 1; }
done
mkdir -p "$out"
rm -f "$out/$dpi"-*.png

# A new prefix at that resolution for each run, so that every run is a first start.
export WINEPREFIX=$build/wineprefix-demo-$dpi KORVELIN_WINE_DPI=$dpi
rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
wine() { "$here/wine-run.sh" "$@"; }
probe() { wine "$build/tests/korvelin-probe.exe" "$@"; }
shot() { sleep 0.8; import -window root "$out/$dpi-$1.png"; }

# A virtual display of its own when none is given.
[ -z "${DISPLAY:-}" ] && exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$@"
scratch=$(mktemp -d)
stick=""
program=""
finish() {
  wine wineboot --end-session >/dev/null 2>&1
  /usr/lib/wine/wineserver -k 2>/dev/null
  kill $stick $program 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT

# Waits, up to a bound generous for a busy machine, until a command succeeds.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && { echo "after ${seconds} s: $what" >&2; return 1; }
    sleep 0.2
  done
}

XDG_CONFIG_HOME=$scratch "$modem_sim" --port COM3 >"$scratch/modem.out" 2>"$scratch/modem.log" &
stick=$!
for _ in $(seq 300); do [ -s "$scratch/modem.out" ] && break; sleep 0.1; done
pty=$(head -n1 "$scratch/modem.out")
[ -e "$pty" ] || { echo "korvelin-modem-sim gave no pty" >&2; exit 1; }
wine cmd /c exit >/dev/null 2>&1
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com3"
# The stick's NMEA interface in the Ports class, as its driver leaves it.
for value in 'DriverDesc=ZTE NMEA Device' AssignedPortForQCDevice=COM3; do
  wine reg add 'HKLM\SYSTEM\CurrentControlSet\Control\Class\{4D36E978-E325-11CE-BFC1-08002BE10318}\0099' \
    /v "${value%%=*}" /d "${value#*=}" /f >/dev/null
done
# A balance, a plan of 3000 MB renewed on the 1st and the traffic window's second line.
for value in Balans=250 Limit=3000 LimitDay=1 DayLine=On; do
  wine reg add 'HKCU\Software\Korvelin\StrKey' /v "${value%%=*}" /d "${value#*=}" /f >/dev/null
done
# Twelve days of traffic before today and some today, as the demo of the Qt views seeds them.
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
history=$(wine winepath -u "$appdata" 2>/dev/null)/Korvelin
mkdir -p "$history"
"$here/seed-history.sh" 12 today >"$history/traffic-history.csv"

wine "$build/programs/korvelin.exe" >"$scratch/korvelin.log" 2>&1 &
program=$!
probe wait Edit8 COM3 180 >/dev/null
start_usable() { probe dump | grep -q $'^Form1.Button1\tshown\tenabled'; }
wait_until 180 "START is not usable" start_usable
probe click Button1
probe wait Label3 HSDPA 180 >/dev/null
probe wait mmo1 "Model: MF626" 180 >/dev/null
shot main

# The options pane: the hotkey Alt+1 as Windows reports it, then each page.
probe hotkey 1
expanded() { probe dump | grep -q $'^Form1\tshown\t256x263'; }
wait_until 60 "the options pane did not open" expanded
for page in $(seq 0 9); do
  probe page "$page"
  shot "page-$((page + 1))"
done

# The traffic window (Alt+N), the tray menu, and the statistics window from the "Тариф" page.
probe hotkey 9
traffic_shown() { probe dump | grep -q $'^Form2\tshown'; }
wait_until 60 "the traffic window is not shown" traffic_shown
shot traffic
# The tray menu: a right click on the icon in Wine's own tray window.
tray=$(xdotool search --name "Wine System Tray" 2>/dev/null | head -n1)
if [ -n "$tray" ]; then
  eval "$(xdotool getwindowgeometry --shell "$tray")"
  xdotool mousemove $((X + 10)) $((Y + 10)) click 3
  shot tray-menu
  xdotool key Escape
  sleep 0.5
fi
probe click statisticsButton
statistics_shown() { xdotool search --name "^Статистика$" >/dev/null 2>&1; }
wait_until 60 "the statistics window is not shown" statistics_shown
sleep 2 # its figures come with its first refresh
shot statistics

echo "screenshots: $out/$dpi-*.png"

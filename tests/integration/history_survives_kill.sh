#!/usr/bin/env bash
# The traffic history survives a killed program: korvelin-demo starts, dials its simulated
# connection at START and counts traffic on the real clock; it is killed with SIGKILL just
# before its next write is due. The file left behind must be whole (the last version written,
# every row readable), no older than a minute at the kill, and a second start must go on
# counting from it rather than from zero.
# Usage: history_survives_kill.sh KORVELIN_DEMO (on a display, or with QT_QPA_PLATFORM=offscreen)
set -euo pipefail
demo=$1
scratch=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
folder="$XDG_CONFIG_HOME/korvelin-demo"
file="$folder/traffic-history.csv"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$folder"
# START at launch, and the connection at START.
printf '%s\n' 'Windows Registry Editor Version 5.00' '' '[HKEY_CURRENT_USER\Software\Korvelin\StrKey]' \
  '"AutoModem"="On"' '"AutoInet"="On"' >"$folder/registry.reg"

fail() { echo "FAIL: $*" >&2; tail -n 20 "$scratch/demo.log" >&2 || true; exit 1; }
now() { date +%s.%N; }
# Received bytes over every row: a run across midnight moves the count to a new row.
received_total() { awk -F, 'NR > 1 { sum += $2 } END { printf "%d", sum }' "$file"; }

start_demo() {
  env -u DBUS_SESSION_BUS_ADDRESS "$demo" >>"$scratch/demo.log" 2>&1 &
  pid=$!
}

# Watches the file until it has changed $1 times with the count above $2 (bounded: 240 s a
# change, far above the program's 30 s); leaves the last version in $scratch/last and the
# moment it was seen in $lastSeen.
watch_changes() {
  local wanted=$1 above=$2 seen=0 previous="" deadline
  deadline=$(( $(date +%s) + 240 ))
  while [ "$seen" -lt "$wanted" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the demo ended by itself"
    [ "$(date +%s)" -lt "$deadline" ] || fail "the history was not written for 240 s (seen $seen changes)"
    if [ -f "$file" ] && ! cmp -s "$file" "$scratch/last" 2>/dev/null; then
      local at; at=$(now)
      cp "$file" "$scratch/last"
      local count; count=$(received_total || true)
      if [ -n "$count" ] && [ "$count" -gt "$above" ] && [ "$count" != "$previous" ]; then
        previous=$count; seen=$((seen + 1)); lastSeen=$at
        deadline=$(( $(date +%s) + 240 ))
      fi
    fi
    sleep 0.1
  done
}

check_whole() {
  head -n1 "$file" | grep -qx 'date,received,sent,money' || fail "the header is gone: $(head -n1 "$file")"
  if grep -vnE '^([0-9]{4}-[0-9]{2}-[0-9]{2},[0-9]+,[0-9]+,[0-9]+\.[0-9]{4}|date,received,sent,money)$' "$file"; then
    fail "a row above is damaged"
  fi
}

start_demo
watch_changes 2 0
# The program writes 30 s after a change while connected: kill it just before the next write.
sleep 28
killedAt=$(now)
kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=
cmp -s "$file" "$scratch/last" || fail "the file after the kill is not the last version written"
check_whole
lost=$(awk -v a="$killedAt" -v b="$lastSeen" 'BEGIN { printf "%.1f", a - b }')
echo "killed ${lost} s after the last write"
awk -v lost="$lost" 'BEGIN { exit !(lost <= 60) }' || fail "the file was ${lost} s old at the kill"
before=$(received_total)

# A second start reads the file and goes on adding to the counts it left.
start_demo
watch_changes 1 "$before"
kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=
check_whole
after=$(received_total)
echo "received bytes: $before before the second start, $after after"
[ "$after" -gt "$before" ] || fail "the second start did not go on from $before"

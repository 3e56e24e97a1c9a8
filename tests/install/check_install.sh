#!/usr/bin/env bash
# Installs the build into a scratch root as the package would (prefix /usr) and checks what
# landed there: every file a desktop expects, the launcher and the AppStream data valid, the
# udev rule covering the known sticks, the man pages readable, no simulation in korvelin; and,
# on a display, the program started from its launcher.
# Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

while read -r f; do
  [ -f "$root/$f" ] || fail "not installed: /$f"
done < <(grep -v '^#' "$(dirname "$0")/installed_files.txt")

# The pppd files come with the dial-up; where they exist they go to /etc/ppp, read-only to others.
src=$(dirname "$0")/../..
if [ -f "$src/platform/linux/ppp/korvelin" ]; then
  [ "$(stat -c %a "$root/etc/ppp/peers/korvelin" 2>/dev/null)" = 644 ] || fail "/etc/ppp/peers/korvelin missing or not 0644"
fi
if [ -f "$src/platform/linux/ppp/korvelin-chat" ]; then
  [ "$(stat -c %a "$root/etc/ppp/korvelin-chat" 2>/dev/null)" = 644 ] || fail "/etc/ppp/korvelin-chat missing or not 0644"
fi

for size in 16 48 256; do
  got=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/korvelin.png" 2>/dev/null || true)
  [ "$got" = "${size}x${size}" ] || fail "the ${size} px icon is $got"
done

desktop-file-validate "$root/usr/share/applications/korvelin.desktop" || fail "desktop-file-validate"
grep -q '^Categories=Network;' "$root/usr/share/applications/korvelin.desktop" || fail "not in the Network category"
grep -q '^Comment=Управление' "$root/usr/share/applications/korvelin.desktop" || fail "no Russian comment"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/io.korvelin.Korvelin.metainfo.xml" >"$root/as.log" 2>&1 ||
  { cat "$root/as.log" >&2; fail "appstreamcli validate"; }

rule="$root/usr/lib/udev/rules.d/70-korvelin.rules"
for id in 19d2:0031 12d1:1001; do
  grep -qF "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"${id%:*}\", ATTRS{idProduct}==\"${id#*:}\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"" "$rule" ||
    fail "the udev rule leaves $id to ModemManager"
done

for page in korvelin korvelin-demo korvelin-modem-sim; do
  out=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null || true)
  [ -z "$out" ] || fail "man $page: $out"
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q '@PROJECT_VERSION@' && fail "man $page: version not filled in"
done

# The real program carries no simulation.
if nm -C "$root/usr/bin/korvelin" 2>/dev/null | grep -q 'korvelin::sim::'; then fail "korvelin links the simulation"; fi

# Started from its launcher as a new user would, where there is a display to start it on.
if [ -n "${DISPLAY:-}" ] && command -v trayer >/dev/null && command -v xdotool >/dev/null; then
  "$(dirname "$0")/start_from_launcher.sh" "$root" || fail "starting from the launcher"
elif [ -n "${CI:-}" ]; then
  fail "no display, trayer or xdotool to start the program on"
fi

exit $failed

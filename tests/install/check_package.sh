#!/usr/bin/env bash
# Builds the Debian package from BUILD_DIR into a scratch folder and checks it: it holds every
# file an install puts in place (and the pppd files where the dial-up provides them), declares
# its dependencies, and lintian reports no errors.
# Usage: check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
package=$(ls "$scratch"/korvelin_*.deb)

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
dpkg-deb --contents "$package" | awk '{print $6}' | sed 's#^\./##' >"$scratch/contents"
expected=$(grep -v '^#' "$here/installed_files.txt")
for f in platform/linux/ppp/korvelin:etc/ppp/peers/korvelin platform/linux/ppp/korvelin-chat:etc/ppp/korvelin-chat; do
  [ -f "$here/../../${f%%:*}" ] && expected+=$'\n'"${f#*:}"
done
while read -r f; do grep -qxF "$f" "$scratch/contents" || fail "not in the package: /$f"; done <<<"$expected"

depends=$(dpkg-deb --field "$package" Depends)
for needed in libqt6widgets6 libqt6serialport6 libqt6dbus6 libqt6keychain1 qt6-qpa-plugins ppp; do
  [[ ",$depends," == *", $needed"* || ",$depends," == *",$needed"* ]] || fail "does not depend on $needed: $depends"
done
[[ "$(dpkg-deb --field "$package" Recommends)" == *udisks2* ]] || fail "does not recommend udisks2"

# Made for this machine, not for the Debian archive: there is no ITP bug to close.
lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$package" >"$scratch/lintian.log" 2>&1 ||
  { cat "$scratch/lintian.log" >&2; fail "lintian"; }
exit $failed

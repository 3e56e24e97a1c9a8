#!/usr/bin/env bash
# Builds the Debian package (build/korvelin_<version>-1_<arch>.deb) and checks it with lintian,
# which must report no errors. Install it with: sudo apt install ./build/korvelin_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_WITH_QT=ON >/dev/null
cmake --build build -j"$(nproc)" --target korvelin korvelin-demo korvelin-modem-sim korvelin_desktop_files
rm -f build/korvelin_*.deb
(cd build && cpack -G DEB >/dev/null)
package=$(ls build/korvelin_*.deb)
# The package is made for this machine, not for the Debian archive: no ITP bug to close.
lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$package"
dpkg-deb --contents "$package" | awk '{print $6}'
echo "$package"

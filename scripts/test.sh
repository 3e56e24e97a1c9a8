#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (ctest).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_WITH_QT=ON -DKORVELIN_WITH_BENCH=ON
cmake --build build -j"$(nproc)"
# GUI tests need a display: run the whole suite on a private virtual one. -noreset keeps the
# server up between tests (by default it resets when its last client leaves, and a test that
# connects during the reset finds no display).
# A test that hangs fails after ten minutes instead of holding the run.
exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
  dbus-run-session -- ctest --test-dir build --output-on-failure --timeout 600 -j"$(nproc)" "$@"

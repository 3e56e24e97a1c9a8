#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (ctest).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# A compiler cache, where the machine has one, makes the three builds of a second run quick.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_WITH_QT=ON -DKORVELIN_WITH_BENCH=ON -DKORVELIN_WITH_TESTS=ON "${launcher[@]}"
cmake --build build -j"$(nproc)"
# The same core, simulation and tests cross-built for Windows with mingw-w64; the Linux ctest
# runs them under Wine (scripts/windows-tests.sh).
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVELIN_WITH_QT=OFF -DKORVELIN_WITH_BENCH=OFF "${launcher[@]}"
cmake --build build-win -j"$(nproc)"
# The unit, scenario and integration tests once more, and a short run of each fuzzer, built by
# clang with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/. Left out when arguments
# pick tests of the main build.
if [ $# -eq 0 ]; then
  cmake --preset sanitize "${launcher[@]}" >/dev/null
  cmake --build --preset sanitize -j"$(nproc)"
  ctest --preset sanitize --timeout 600 -j"$(nproc)"
fi
# GUI tests need a display: run the whole suite on a private virtual one. -noreset keeps the
# server up between tests (by default it resets when its last client leaves, and a test that
# connects during the reset finds no display).
# A test that hangs fails after ten minutes instead of holding the run.
exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
  dbus-run-session -- ctest --test-dir build --output-on-failure --timeout 600 -j"$(nproc)" "$@"

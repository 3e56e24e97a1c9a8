#!/usr/bin/env bash
# Runs the cross-built Windows tests (scripts/test.sh builds them in build-win/) under Wine:
# one ctest entry of the Linux build. Where the Windows build or Wine is missing the entry is
# skipped (77), except on CI, which installs every tool and so fails instead. Arguments after
# the folder go to ctest (-R korvelin_win32_tests runs that entry alone).
set -uo pipefail
build=${1:?usage: windows-tests.sh BUILD-WIN-DIR [CTEST-ARGUMENTS...]}
shift
missing=""
[ -f "$build/CTestTestfile.cmake" ] || missing="the Windows build ($build; scripts/test.sh makes it)"
[ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null || missing="wine64"
if [ -n "$missing" ]; then
  echo "Not run: $missing is missing."
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi
# The native windows need a display: a virtual one of their own, so that the keys and the
# mouse of the end-to-end run never meet a test of the Linux build on the shared display.
run=(ctest --test-dir "$build" --output-on-failure --timeout 600 "$@")
command -v xvfb-run >/dev/null && run=(xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "${run[@]}")
"${run[@]}"
status=$?
# The prefix's server outlives its last program for a while (scripts/wine-run.sh); it goes with
# the display the run was given.
WINEPREFIX=$(realpath "$build")/wineprefix /usr/lib/wine/wineserver -k 2>/dev/null
exit "$status"

#!/usr/bin/env bash
# Builds korvelin.exe with mingw-w64 (in build-win/, as scripts/test.sh does) and packs the
# release: build-win/korvelin-windows.zip with one folder, Korvelin/, holding the program
# (debug information stripped; the runtime is linked in, so it needs no DLLs beside it) and
# README-windows.txt. With --installer also build-win/korvelin-setup.exe (NSIS; nsis is
# installed through scripts/install-deps.sh when it is missing), checked under Wine: a silent
# install puts the files in place and the uninstaller takes them away again.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-win
installer=false
case ${1:-} in
  --installer) installer=true ;;
  "") ;;
  *) echo "usage: package-windows.sh [--installer]" >&2; exit 2 ;;
esac
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKORVELIN_WITH_QT=OFF -DKORVELIN_WITH_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target korvelin

stage=$build/package
rm -rf "$stage" "$build/korvelin-windows.zip"
mkdir -p "$stage/Korvelin"
x86_64-w64-mingw32-strip -o "$stage/Korvelin/korvelin.exe" "$build/programs/korvelin.exe"
# Notepad of every Windows reads UTF-8 with its byte order mark and CR LF line ends.
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' platform/win32/README-windows.txt; } >"$stage/Korvelin/README-windows.txt"
(cd "$stage" && cmake -E tar cf ../korvelin-windows.zip --format=zip Korvelin)

# What a user unpacks: the two files, and a program that asks for no DLL outside Windows.
cmake -E tar tf "$build/korvelin-windows.zip"
imports=$(x86_64-w64-mingw32-objdump -p "$stage/Korvelin/korvelin.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
for dll in $imports; do
  case $dll in
    advapi32.dll|comctl32.dll|gdi32.dll|kernel32.dll|msimg32.dll|msvcrt.dll|user32.dll|shell32.dll|winmm.dll|rasapi32.dll|crypt32.dll|credui.dll|ole32.dll) ;;
    *) echo "korvelin.exe needs $dll, which Windows does not bring" >&2; exit 1 ;;
  esac
done
echo "$build/korvelin-windows.zip"

$installer || exit 0
command -v makensis >/dev/null || scripts/install-deps.sh nsis
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
makensis -V2 -DVERSION="$version" -DSTAGE="$PWD/$stage/Korvelin" -DOUTFILE="$PWD/$build/korvelin-setup.exe" \
  platform/win32/korvelin-setup.nsi
scripts/windows-installer-check.sh "$build/korvelin-setup.exe"
echo "$build/korvelin-setup.exe"

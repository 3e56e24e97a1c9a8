#!/usr/bin/env bash
# Checks korvelin-setup.exe under Wine, in a prefix of its own beside it: a silent install puts
# the program, its notes, the uninstaller and the Start menu shortcut in the user's programs
# folder and the uninstall entry in the user's registry; the silent uninstall takes them away,
# and the autostart value with them.
set -euo pipefail
setup=$(realpath "${1:?usage: windows-installer-check.sh KORVELIN-SETUP.EXE}")
here=$(dirname "$0")
export WINEPREFIX=${WINEPREFIX:-$(dirname "$setup")/wineprefix-setup}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64)
run() { "$here/wine-run.sh" "$@"; }
# The uninstaller runs on from a copy of itself in the temporary folder: wait for every program
# of the prefix to end.
settle() { "$(dirname "$wine")/wineserver" -w; }

user_dir=$WINEPREFIX/drive_c/users/$(id -un)
folder=$user_dir/AppData/Local/Programs/Korvelin
shortcut=$user_dir/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Korvelin.lnk
entry='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvelin'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
failed=0
fail() { echo "installer: $*" >&2; failed=1; }

run "$setup" /S
settle
for file in korvelin.exe README-windows.txt uninstall.exe; do
  [ -f "$folder/$file" ] || fail "no $file in $folder"
done
[ -f "$shortcut" ] || fail "no Start menu shortcut"
run reg query "$entry" /v UninstallString >/dev/null 2>&1 || fail "no uninstall entry"
[ $failed = 0 ] && echo "installed: $(cd "$folder" && echo *), the shortcut and the uninstall entry"

# What "Автозагрузка" writes, as the installed program would.
run reg add "$run_key" /v Korvelin /d korvelin.exe /f >/dev/null 2>&1 || fail "the autostart value could not be written"
start_hidden='HKCU\Software\Korvelin\StartHidden'
run reg add "$start_hidden" /v StartHidden /d 1 /f >/dev/null 2>&1 || fail "the start-hidden flag could not be written"
run reg query "$entry" /v EstimatedSize >/dev/null 2>&1 || fail "the uninstall entry has no size"
run "$folder/uninstall.exe" /S
settle
[ -e "$folder" ] && fail "the uninstaller left $folder: $(ls -A "$folder")"
[ -e "$shortcut" ] && fail "the uninstaller left the shortcut"
run reg query "$entry" >/dev/null 2>&1 && fail "the uninstaller left its entry"
run reg query "$run_key" /v Korvelin >/dev/null 2>&1 && fail "the uninstaller left the autostart value"
run reg query "$start_hidden" >/dev/null 2>&1 && fail "the uninstaller left the start-hidden flag"
run reg query 'HKCU\Software\Korvelin' >/dev/null 2>&1 || fail "a silent uninstall took the settings"
[ $failed = 0 ] && echo "uninstalled: the folder, the shortcut, the entry, the autostart value and its flag are gone; the settings stay"
exit $failed

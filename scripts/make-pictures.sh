#!/usr/bin/env bash
# Draws the program's small pictures with ImageMagick into platform/qt/pictures/, where the Qt
# resource file embeds them. Run once after changing a picture; the PNGs are kept in git.
set -euo pipefail
cd "$(dirname "$0")/../platform/qt/pictures"

# png OUT.png ARGS...: the output last, with no time stamps, so a rerun changes no byte.
png() { local out=$1; shift; convert "$@" -define png:exclude-chunks=date,time -strip "PNG32:$out"; }

# Status lamps, 16 x 10: a dark rim, the lamp colour, a lighter upper half.
lamp() { # name fill light
  png "$1.png" -size 16x10 xc:none -fill '#303030' -draw 'roundrectangle 0,0 15,9 3,3' \
      -fill "$2" -draw 'roundrectangle 1,1 14,8 2,2' -fill "$3" -draw 'rectangle 3,2 12,3'
}
lamp OFF '#6b6b6b' '#8f8f8f'
lamp ON  '#1fbf3a' '#8af09a'
lamp ER  '#d42020' '#f08a8a'

# Signal level, 55 x 20: five rising bars, the first n filled.
for n in 0 1 2 3 4 5; do
  args=()
  for i in 0 1 2 3 4; do
    x0=$((1 + i * 11)); x1=$((x0 + 8)); y0=$((16 - i * 4))
    if [ "$i" -lt "$n" ]; then fill='#2f9e44'; rim='#1b5e27'; else fill='#e4e4e4'; rim='#9a9a9a'; fi
    args+=(-fill "$rim" -draw "rectangle $x0,$y0 $x1,19" -fill "$fill" -draw "rectangle $((x0 + 1)),$((y0 + 1)) $((x1 - 1)),18")
  done
  png "SIGNAL$n.png" -size 55x20 xc:none "${args[@]}"
done

# The stick: a rounded body with its USB plug on top and three bars on it; the busy tray icon
# is amber. Drawn at 32 px; Qt scales it for the tray.
stick() { # name size body rim
  png "$1.png" -size 32x32 xc:none \
      -fill '#9aa4ad' -draw 'rectangle 11,1 20,8' -fill '#5d666e' -draw 'rectangle 13,3 14,5 rectangle 17,3 18,5' \
      -fill "$4" -draw 'roundrectangle 6,7 25,31 5,5' -fill "$3" -draw 'roundrectangle 7,8 24,30 4,4' \
      -fill white -draw 'rectangle 10,23 12,26 rectangle 15,19 17,26 rectangle 20,15 22,26' \
      -resize "$2x$2"
}
stick TRAY 32 '#2b6cb0' '#163a60'
stick TRAYBUSY 32 '#e8a317' '#7a5208'
stick KORVELIN 32 '#2b6cb0' '#163a60'
stick KORVELIN16 16 '#2b6cb0' '#163a60'

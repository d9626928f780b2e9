#!/bin/bash
# Draws the start-up splash (resources/Data/TVO_Splash.png, 885 x 558: the
# splash window's size) with ImageMagick. Run again after changing it, and
# commit the image.
set -e
out="$(dirname "$0")/../resources/Data/TVO_Splash.png"
bold=/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf
regular=/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf

args=()
# A column chart rising to the right, in the sheet outline's blue.
x=90
for h in 70 115 95 160 205 180 250; do
    args+=(-draw "fill #2F8FD0 fill-opacity 0.85 rectangle $x,$((430 - h)) $((x + 30)),430")
    x=$((x + 42))
done
args+=(-draw "stroke #FFFFFF stroke-opacity 0.7 stroke-width 3 line 80,431 380,431")
# A table grid beside it.
for r in 0 1 2 3 4 5; do
    y=$((190 + r * 40))
    args+=(-draw "stroke #FFFFFF stroke-opacity 0.35 stroke-width 1 line 470,$y 800,$y")
done
for c in 0 1 2 3; do
    x=$((470 + c * 110))
    args+=(-draw "stroke #FFFFFF stroke-opacity 0.35 stroke-width 1 line $x,190 $x,390")
done
args+=(-draw "fill #FFFFFF fill-opacity 0.18 rectangle 470,190 800,230")

convert -size 885x558 gradient:'#0B3C5D-#14618F' \
    "${args[@]}" \
    -font "$bold" -fill white -pointsize 72 -annotate +460+130 'Tarvo' \
    -font "$regular" -fill '#D6E6F2' -pointsize 22 -annotate +462+445 'Interactive analysis of large tables' \
    -font "$regular" -fill '#9FBFD8' -pointsize 16 -annotate +462+500 'Dataframes, worksheets, charts and dashboards' \
    -depth 8 -strip "$out"

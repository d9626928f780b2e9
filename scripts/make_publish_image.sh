#!/bin/bash
# Draws the picture of the publishing progress box
# (resources/Data/Publish_Dashboard.jpg, 480 x 480; the box shows it at a
# quarter of its size beside the texts) with ImageMagick: a dashboard of two
# chart panes and a table going up to a server cloud. Run again after
# changing it, and commit the image.
set -e
out="$(dirname "$0")/../resources/Data/Publish_Dashboard.jpg"
ink='#3A5A7A'
accent='#2F8FD0'
pale='#D2E7FF'

args=()
draw() { args+=(-draw "$1"); }

# The cloud at the top: three overlapping circles on a flat base.
draw "fill $accent stroke none circle 180,120 180,62"
draw "fill $accent stroke none circle 275,95 275,20"
draw "fill $accent stroke none circle 355,135 355,87"
draw "fill $accent stroke none roundrectangle 125,120 405,183 30,30"
# The arrow from the dashboard into the cloud.
draw "fill white stroke none polygon 265,58 310,108 282,108 282,160 248,160 248,108 220,108"

# The dashboard window below it.
draw "fill white stroke $ink stroke-width 8 roundrectangle 70,230 410,440 14,14"
draw "fill $ink stroke none rectangle 70,230 410,262"
draw "fill white stroke none circle 92,246 98,246"
draw "fill white stroke none circle 114,246 120,246"
# Left pane: columns.
draw "fill $pale stroke none rectangle 88,278 232,424"
x=100
for h in 40 78 58 110; do
    draw "fill $accent stroke none rectangle $x,$((416 - h)) $((x + 22)),416"
    x=$((x + 32))
done
# Right pane: a line over a table.
draw "fill $pale stroke none rectangle 248,278 392,340"
points=(256,330 290,300 322,318 356,290 384,298)
for i in 0 1 2 3; do
    draw "stroke $accent stroke-width 6 stroke-linecap round line ${points[i]} ${points[i + 1]}"
done
for r in 0 1 2; do
    y=$((352 + r * 24))
    draw "fill $pale stroke none rectangle 248,$y 392,$((y + 18))"
done

convert -size 480x480 xc:white "${args[@]}" -quality 92 "$out"

#!/bin/bash
# Draws the dashboard editor's pane-type icons (resources/Data/DashIcons.png,
# 610 x 582) with ImageMagick. The icon of type code k fills the 111 x 105
# cell whose top-left corner is ((k mod 5) x 124 + 1, floor(k / 5) x 119 + 1);
# the codes are those of the pane types (0 Line ... 23 WordCloud). The editor
# draws them at about a third of their size, so strokes are thick.
# Run again after changing an icon, and commit the image.
set -e
sheet="$(dirname "$0")/../resources/Data/DashIcons.png"
font=/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf
ink='#3A5A7A'    # outlines and axes
accent='#2F8FD0' # main fills
warm='#E5534B'   # second series
gold='#F2C75C'   # third series
green='#70B945'

args=()
# Each icon is one MVG string in its cell's own coordinates (0,0 to 111,105).
cell() { # code mvg
    local code=$1 x y
    x=$(((code % 5) * 124 + 1))
    y=$(((code / 5) * 119 + 1))
    args+=(-draw "translate $x,$y $2")
}
axes="stroke $ink stroke-width 6 stroke-linecap round fill none path 'M 12,10 L 12,93 L 101,93'"
table() { # columns rows header-colour: a table with a coloured header row
    local cols=$1 rows=$2 m="fill white stroke $ink stroke-width 5 rectangle 8,12 103,93"
    m+=" fill $3 stroke $ink stroke-width 5 rectangle 8,12 103,30"
    local i
    for ((i = 1; i < cols; i++)); do m+=" stroke $ink stroke-width 3 line $((8 + i * 95 / cols)),12 $((8 + i * 95 / cols)),93"; done
    for ((i = 1; i < rows; i++)); do m+=" stroke $ink stroke-width 3 line 8,$((30 + i * 63 / rows)) 103,$((30 + i * 63 / rows))"; done
    echo "$m"
}
glass="fill none stroke $ink stroke-width 8 circle 62,46 62,22 stroke-linecap round line 80,64 100,88"

cell 0 "$axes fill none stroke $accent stroke-width 7 stroke-linejoin round path 'M 18,78 L 40,50 L 60,62 L 96,20'"
cell 1 "$axes stroke none fill $accent rectangle 22,52 38,90 rectangle 48,26 64,90 fill $warm rectangle 74,60 90,90"
cell 2 "fill $accent stroke white stroke-width 3 circle 52,55 52,13 fill $warm path 'M 52,55 L 52,13 A 42,42 0 0,1 93,48 Z' fill $gold path 'M 58,49 L 99,42 A 42,42 0 0,1 84,80 Z'"
cell 3 "$axes stroke none fill $accent circle 30,70 30,63 circle 46,50 46,43 circle 62,62 62,55 circle 80,30 80,23 fill $warm circle 88,56 88,49 circle 40,28 40,21"
cell 4 "$axes stroke $ink stroke-width 2 fill $accent fill-opacity 0.8 circle 34,66 34,50 fill $warm circle 70,38 70,16 fill $gold circle 84,76 84,68"
cell 5 "stroke $ink stroke-width 4 stroke-linejoin round fill '#CFE6F6' polygon 8,20 38,10 72,20 103,10 103,88 72,98 38,88 8,98 stroke $ink stroke-width 3 line 38,10 38,88 line 72,20 72,98 stroke none fill $warm circle 55,44 55,30 polygon 45,50 65,50 55,72 fill white circle 55,44 55,38"
cell 6 "fill '#CFE6F6' stroke $ink stroke-width 5 circle 55,52 55,10 fill none stroke $ink stroke-width 3 ellipse 55,52 18,42 0,360 line 13,52 97,52 path 'M 18,32 Q 55,42 92,32' path 'M 18,72 Q 55,62 92,72'"
cell 7 "$axes stroke $ink stroke-width 3 line 30,22 30,80 line 55,34 55,88 line 80,14 80,62 stroke $ink stroke-width 2 fill $green rectangle 23,36 37,66 fill $warm rectangle 48,48 62,78 fill $green rectangle 73,22 87,50"
cell 8 "stroke $ink stroke-width 4 fill $accent fill-opacity 0.7 circle 40,52 40,16 fill $warm fill-opacity 0.7 circle 71,52 71,16"
cell 9 "stroke white stroke-width 3 fill $accent rectangle 8,12 31,32 rectangle 31,12 54,32 rectangle 54,12 77,32 rectangle 77,12 100,32 fill '#6FB1E0' rectangle 8,32 31,52 rectangle 31,32 54,52 rectangle 54,32 77,52 fill '#A9D1EF' rectangle 8,52 31,72 rectangle 31,52 54,72 fill '#D6EAF8' rectangle 8,72 31,92"
cell 10 "stroke $ink stroke-width 5 line 55,24 24,78 line 55,24 88,76 line 24,78 88,76 stroke $ink stroke-width 4 fill $accent circle 55,24 55,10 fill $warm circle 24,78 24,65 fill $gold circle 88,76 88,63"
cell 11 "fill none stroke '#B8C7D6' stroke-width 3 polygon 55,8 98,40 82,94 28,94 12,40 polygon 55,30 77,46 69,74 41,74 33,46 stroke $ink stroke-width 5 stroke-linejoin round fill $accent fill-opacity 0.6 polygon 55,16 88,44 70,84 36,76 24,42"
cell 12 "$axes stroke white stroke-width 2 fill $accent rectangle 18,72 32,91 rectangle 32,50 46,91 rectangle 46,22 60,91 rectangle 60,40 74,91 rectangle 74,64 88,91 rectangle 88,80 100,91"
cell 13 "fill white stroke $ink stroke-width 5 roundrectangle 22,6 89,99 8,8 fill '#CFE6F6' rectangle 31,15 80,36 stroke none fill $accent rectangle 32,46 44,56 rectangle 50,46 62,56 rectangle 68,46 80,56 rectangle 32,62 44,72 rectangle 50,62 62,72 rectangle 68,62 80,72 rectangle 32,78 44,88 rectangle 50,78 62,88 fill $warm rectangle 68,78 80,88"
cell 14 "fill $ink stroke none rectangle 14,10 97,24 rectangle 48,10 63,96 fill $accent rectangle 14,84 38,90 rectangle 73,84 97,90"
cell 15 "fill '#23303D' stroke $ink stroke-width 4 roundrectangle 6,12 105,94 8,8 fill none stroke '#9CE37D' stroke-width 7 stroke-linecap round stroke-linejoin round path 'M 22,34 L 40,50 L 22,66' line 50,72 80,72"
cell 16 "fill $ink stroke none rectangle 6,14 44,24 rectangle 20,14 30,62 $glass"
cell 17 "fill white stroke $ink stroke-width 5 rectangle 8,16 76,84 fill $accent rectangle 8,16 76,32 stroke none fill $ink rectangle 20,42 30,50 rectangle 38,42 48,50 rectangle 56,42 66,50 rectangle 20,60 30,68 rectangle 38,60 48,68 stroke $ink stroke-width 6 stroke-linecap round line 24,8 24,22 line 60,8 60,22 translate 20,10 $glass"
cell 18 "fill '#E3F1FB' $glass"
cell 19 "$(table 3 4 "$accent")"
cell 20 "$(table 4 4 "$green")"
cell 21 "fill white stroke $ink stroke-width 5 roundrectangle 20,6 94,99 6,6 fill $accent stroke none rectangle 20,6 34,99 stroke '#B8C7D6' stroke-width 4 line 44,30 84,30 line 44,46 84,46 line 44,62 84,62 line 44,78 72,78 stroke $ink stroke-width 4 line 12,24 28,24 line 12,52 28,52 line 12,80 28,80"
cell 22 "stroke $ink stroke-width 6 stroke-linecap round line 12,30 99,30 line 12,72 99,72 stroke $ink stroke-width 4 fill $accent circle 38,30 38,18 fill $warm circle 74,72 74,60"
args+=(-font "$font" -stroke none)
cell 23 "font-size 38 fill $accent text 6,44 'Aa' font-size 24 fill $warm text 60,30 'word' font-size 30 fill $ink text 10,88 'cloud' font-size 20 fill $green text 70,62 'tag'"

# Drawn on a clear sheet, so a changed icon leaves no trace.
convert -size 610x582 xc:none "${args[@]}" -depth 8 -define png:color-type=6 "$sheet"

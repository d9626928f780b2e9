#!/bin/bash
# Draws the icons of the "Add To Dashboard" page into
# resources/Data/Sprites_AddData.png (2000 x 1200: a 170-pixel icon at
# (column * 200 + 15, row * 200 + 15) for rows 0-2 and columns 0-5) and the
# sample picture of a new image widget, resources/Data/Company_Logo.png,
# with ImageMagick. Run again after changing an icon, and commit the images.
set -e
data="$(dirname "$0")/../resources/Data"
font=/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf
ink='#2F5C85'
accent='#2F8FD0'
soft='#A5D3FA'

args=()
draw() { args+=(-draw "$1"); }
# shape x y style primitive dx,dy...: the primitive with its points offset into the icon at (x, y)
shape() {
    local x=$1 y=$2 command="$3 $4" point
    shift 4
    for point in "$@"; do command+=" $((x + ${point%,*})),$((y + ${point#*,}))"; done
    draw "$command"
}
word() { # x y size text: a word centred in the icon's lower part
    args+=(-font "$font" -pointsize "$3" -fill "$ink" -stroke none -draw "text $(($1 + 85 - ${#4} * $3 / 4)),$(($2 + $3 + 120)) '$4'")
}
frame() { draw "fill white stroke $soft stroke-width 3 roundrectangle $(($1 + 25)),$(($2 + 20)) $(($1 + 145)),$(($2 + 110)) 10,10"; }
axes() { shape "$1" "$2" "fill none stroke $ink stroke-width 4" polyline 30,20 30,110 145,110; }

# Each glyph draws in the 170 x 170 icon whose top-left corner is (x, y).
g_text() { frame "$1" "$2"; for dy in 40 60 80; do shape "$1" "$2" "stroke $ink stroke-width 6" line 45,$dy $((125 - dy / 4)),$dy; done; }
g_formula() { frame "$1" "$2"; args+=(-font "$font" -pointsize 44 -fill "$accent" -stroke none -draw "text $(($1 + 42)),$(($2 + 85)) 'f(x)'"); }
g_image() { frame "$1" "$2"; shape "$1" "$2" "fill $accent stroke none" polygon 40,100 75,55 100,85 115,70 135,100; shape "$1" "$2" "fill #F2C75C stroke none" circle 115,45 123,45; }
g_scatter() { axes "$1" "$2"; for p in 50,90 70,70 90,80 110,50 130,35 60,55; do shape "$1" "$2" "fill $accent stroke none" circle "$p" "$((${p%,*} + 6)),${p#*,}"; done; }
g_bubble() { axes "$1" "$2"; shape "$1" "$2" "fill $soft stroke $accent stroke-width 3" circle 65,80 85,80; shape "$1" "$2" "fill $soft stroke $accent stroke-width 3" circle 110,50 122,50; shape "$1" "$2" "fill $soft stroke $accent stroke-width 3" circle 120,90 127,90; }
g_line() { axes "$1" "$2"; shape "$1" "$2" "fill none stroke $accent stroke-width 6" polyline 40,95 70,60 95,75 135,30; }
g_bar() { shape "$1" "$2" "stroke $ink stroke-width 4" line 30,110 145,110; shape "$1" "$2" "fill $accent stroke none" rectangle 42,70 62,108; shape "$1" "$2" "fill $ink stroke none" rectangle 77,30 97,108; shape "$1" "$2" "fill $soft stroke none" rectangle 112,55 132,108; }
g_pie() { shape "$1" "$2" "fill $soft stroke white stroke-width 3" circle 85,65 85,20; draw "fill $accent stroke white stroke-width 3 path 'M $(($1 + 85)),$(($2 + 65)) L $(($1 + 85)),$(($2 + 20)) A 45,45 0 0,1 $(($1 + 130)),$(($2 + 65)) Z'"; }
g_geo() { shape "$1" "$2" "fill $soft stroke $ink stroke-width 3" polygon 30,50 60,30 100,35 140,45 135,80 110,100 70,95 40,85; shape "$1" "$2" "fill $accent stroke none" circle 95,60 101,60; }
g_venn() { shape "$1" "$2" "fill #6FB5E8 fill-opacity 0.6 stroke $ink stroke-width 3" circle 65,65 65,25; shape "$1" "$2" "fill #A5EAB4 fill-opacity 0.6 stroke $ink stroke-width 3" circle 105,65 105,25; }
g_word() { args+=(-font "$font" -fill "$accent" -stroke none -pointsize 40 -draw "text $(($1 + 30)),$(($2 + 60)) 'data'" -fill "$ink" -pointsize 24 -draw "text $(($1 + 75)),$(($2 + 95)) 'words'" -pointsize 20 -draw "text $(($1 + 30)),$(($2 + 100)) 'ai'"); }
g_slider() { shape "$1" "$2" "stroke $soft stroke-width 8" line 30,65 140,65; shape "$1" "$2" "stroke $accent stroke-width 8" line 30,65 95,65; shape "$1" "$2" "fill white stroke $ink stroke-width 4" circle 95,65 109,65; }
g_combo() { shape "$1" "$2" "fill white stroke $ink stroke-width 3" rectangle 25,45 145,85; shape "$1" "$2" "fill $accent stroke none" polygon 118,58 136,58 127,72; shape "$1" "$2" "stroke $soft stroke-width 5" line 35,65 100,65; }
g_data() { for dy in 85 55 25; do draw "fill $soft stroke $ink stroke-width 3 ellipse $(($1 + 85)),$(($2 + dy)) 45,12 0,360"; done; }
g_sheet() { frame "$1" "$2"; for dx in 55 85 115; do shape "$1" "$2" "stroke $soft stroke-width 2" line $dx,20 $dx,110; done; for dy in 42 64 86; do shape "$1" "$2" "stroke $soft stroke-width 2" line 25,$dy 145,$dy; done; shape "$1" "$2" "fill $accent stroke none" rectangle 25,20 145,42; }
g_tab() { shape "$1" "$2" "fill $soft stroke $ink stroke-width 3" polygon 25,50 35,25 90,25 100,50; shape "$1" "$2" "fill white stroke $ink stroke-width 3" rectangle 25,50 145,110; }
g_search() { frame "$1" "$2"; shape "$1" "$2" "fill none stroke $ink stroke-width 6" circle 75,60 98,60; shape "$1" "$2" "stroke $ink stroke-width 9" line 92,77 115,100; }
g_dates() { frame "$1" "$2"; shape "$1" "$2" "fill $accent stroke none" rectangle 25,20 145,40; for p in 45,60 75,60 105,60 45,85 75,85; do shape "$1" "$2" "fill $soft stroke none" rectangle "$p" "$((${p%,*} + 18)),$((${p#*,} + 14))"; done; shape "$1" "$2" "fill $ink stroke none" rectangle 105,85 123,99; }

# row column glyph label, as the page lists the kinds.
icons=(
    "0 0 g_text Text" "0 1 g_formula Formula" "0 2 g_image Image" "0 3 g_scatter Scatter" "0 4 g_bubble Bubble"
    "0 5 g_search Search" "1 0 g_line Line" "1 1 g_bar Bar" "1 2 g_pie Pie" "1 3 g_geo Map" "1 4 g_venn Venn"
    "1 5 g_dates Dates" "2 0 g_word Words" "2 1 g_slider Slider" "2 2 g_combo Combo" "2 3 g_data Data"
    "2 4 g_sheet Sheet" "2 5 g_tab Tab")
for icon in "${icons[@]}"; do
    read -r row col glyph label <<<"$icon"
    x=$((col * 200 + 15)) y=$((row * 200 + 15))
    # The page writes each kind's name under its picture, so the cell
    # holds the picture alone.
    "$glyph" "$x" "$y"
done
convert -size 2000x1200 xc:none "${args[@]}" -depth 8 "$data/Sprites_AddData.png"

# The sample picture: a round mark and the word of a made-up company.
convert -size 400x160 xc:white \
    -fill "$accent" -stroke none -draw "circle 80,80 80,20" \
    -fill white -draw "polygon 55,105 80,45 105,105" \
    -font "$font" -pointsize 36 -fill "$ink" -draw "text 150,94 'Tarvo Demo'" \
    -depth 8 "$data/Company_Logo.png"

#!/bin/bash
# Draws the program's own icons into the shared sprite sheet
# (resources/Data/Sprites_ButtonBar.png, 2000 x 1200) with ImageMagick.
# Every icon sits at the frame rectangle the code cuts it from; the toolbar
# draws its buttons at half size, so a button's frame is 60 pixels high and
# holds a 44-pixel glyph and, where there is room, the button's word.
# Run again after changing an icon, and commit the image.
set -e
sheet="$(dirname "$0")/../resources/Data/Sprites_ButtonBar.png"
font=/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf
ink='#3A5A7A'    # glyph strokes
accent='#2F8FD0' # glyph fills
text='#3C3C3C'   # button words

# The y origin of the toolbar's sprite rows; a row's frames start 6 lower.
row_y=(6 80 148 222 294 366 578 654 819 896 975 1055)

args=()
draw() { args+=(-draw "$1"); }

# ---- Parts several glyphs share. ----
shape() { # x y style primitive dx,dy...: the primitive with its points offset into the box at (x, y)
    local x=$1 y=$2 command="$3 $4" point
    shift 4
    for point in "$@"; do command+=" $((x + ${point%,*})),$((y + ${point#*,}))"; done
    draw "$command"
}
badge() { # x y cx cy colour [sign]: a round badge with a white rim at (x + cx, y + cy), a white + or - in it
    local cx=$(($1 + $3)) cy=$(($2 + $4))
    draw "fill $5 stroke white stroke-width 2 circle $cx,$cy $cx,$((cy - 10))"
    [ -n "$6" ] && draw "stroke white stroke-width 3 line $((cx - 5)),$cy $((cx + 5)),$cy"
    [ "$6" = + ] && draw "stroke white stroke-width 3 line $cx,$((cy - 5)) $cx,$((cy + 5))"
    return 0
}
axes() { # x y: a chart's left and bottom axes
    draw "stroke $ink stroke-width 3 line $(($1 + 4)),$(($2 + 4)) $(($1 + 4)),$(($2 + 40))"
    draw "stroke $ink stroke-width 3 line $(($1 + 4)),$(($2 + 40)) $(($1 + 41)),$(($2 + 40))"
}
dots() { # x y radius style dx,dy...: circles of one style centred at the offset points
    local x=$1 y=$2 r=$3 style=$4 point
    shift 4
    for point in "$@"; do shape "$x" "$y" "$style" circle "$point" "$((${point%,*} + r)),${point#*,}"; done
}

# ---- Glyphs: each draws in the 44 x 44 box whose top left corner is (x, y). ----
g_page() { # x y: a page with a folded corner
    local x=$1 y=$2
    draw "fill white stroke $ink stroke-width 3 path 'M $((x + 8)),$((y + 3)) L $((x + 28)),$((y + 3)) L $((x + 37)),$((y + 12)) L $((x + 37)),$((y + 41)) L $((x + 8)),$((y + 41)) Z'"
    draw "fill none stroke $ink stroke-width 3 path 'M $((x + 27)),$((y + 3)) L $((x + 27)),$((y + 13)) L $((x + 37)),$((y + 13))'"
}
g_plus() { badge "$1" "$2" 34 34 "$accent" +; } # x y: a small plus badge at the box's lower right
g_folder() { # x y [open]
    local x=$1 y=$2
    draw "fill '#F2C75C' stroke $ink stroke-width 3 path 'M $((x + 3)),$((y + 9)) L $((x + 16)),$((y + 9)) L $((x + 20)),$((y + 14)) L $((x + 41)),$((y + 14)) L $((x + 41)),$((y + 38)) L $((x + 3)),$((y + 38)) Z'"
    if [ "$3" = open ]; then
        draw "fill '#F8DC8E' stroke $ink stroke-width 3 path 'M $((x + 3)),$((y + 38)) L $((x + 10)),$((y + 21)) L $((x + 43)),$((y + 21)) L $((x + 41)),$((y + 38)) Z'"
    fi
}
g_disk() { # x y: a floppy disk
    local x=$1 y=$2
    draw "fill $accent stroke $ink stroke-width 3 path 'M $((x + 5)),$((y + 4)) L $((x + 33)),$((y + 4)) L $((x + 40)),$((y + 11)) L $((x + 40)),$((y + 40)) L $((x + 5)),$((y + 40)) Z'"
    shape "$x" "$y" "fill white stroke none" rectangle 12,7 30,17
    shape "$x" "$y" "fill white stroke none" rectangle 11,25 34,37
}
g_box() { # x y: a packed archive (a box with a band)
    local x=$1 y=$2
    shape "$x" "$y" "fill '#D9B37A' stroke $ink stroke-width 3" rectangle 5,12 39,40
    shape "$x" "$y" "fill '#C49A5C' stroke $ink stroke-width 3" rectangle 3,5 41,13
    shape "$x" "$y" "stroke $ink stroke-width 3" line 22,5 22,40
}
g_arrow() { # x y dir(up/down): an arrow in the right half of the box
    local x=$1 y=$2
    if [ "$3" = up ]; then
        shape "$x" "$y" "fill $accent stroke none" polygon 33,18 43,30 23,30
        shape "$x" "$y" "stroke $accent stroke-width 5" line 33,28 33,42
    else
        shape "$x" "$y" "fill $accent stroke none" polygon 33,43 43,31 23,31
        shape "$x" "$y" "stroke $accent stroke-width 5" line 33,18 33,33
    fi
}
g_arrow_up() { g_arrow "$1" "$2" up; }
g_grid() { # x y: a small table
    local x=$1 y=$2
    shape "$x" "$y" "fill white stroke $ink stroke-width 3" rectangle 4,6 40,38
    shape "$x" "$y" "fill '#CFE3F3' stroke none" rectangle 5,7 39,14
    for d in 14 22 30; do draw "stroke $ink stroke-width 2 line $((x + 4)),$((y + d)) $((x + 40)),$((y + d))"; done
    for d in 16 28; do draw "stroke $ink stroke-width 2 line $((x + d)),$((y + 6)) $((x + d)),$((y + 38))"; done
}
g_bars() { # x y: a bar chart
    local x=$1 y=$2
    shape "$x" "$y" "fill $accent stroke none" rectangle 7,22 14,38
    shape "$x" "$y" "fill '#F29820' stroke none" rectangle 18,10 25,38
    shape "$x" "$y" "fill '#70B945' stroke none" rectangle 29,17 36,38
    # The baseline starts under the first bar: the frame to the left ends just before it.
    shape "$x" "$y" "stroke $ink stroke-width 3" line 5,40 41,40
}
# The toolbar's New Chart frame begins inside the new-chart menu's bubble
# entry, so its glyph keeps 8 pixels further right.
g_newchart() { both $(($1 + 8)) "$2" g_bars g_plus; }
g_pencil() { # x y: a pencil across the lower right
    local x=$1 y=$2
    shape "$x" "$y" "fill '#F29820' stroke $ink stroke-width 2" polygon 22,36 38,20 43,25 27,41
    shape "$x" "$y" "fill $ink stroke none" polygon 22,36 27,41 19,44
}
g_palette() { # x y
    local x=$1 y=$2
    draw "fill '#F4F1EA' stroke $ink stroke-width 3 ellipse $((x + 22)),$((y + 22)) 19,17 0,360"
    shape "$x" "$y" "fill '#E5534B' stroke none" circle 13,16 17,16
    shape "$x" "$y" "fill '#F2C75C' stroke none" circle 23,11 27,11
    shape "$x" "$y" "fill '#70B945' stroke none" circle 32,17 36,17
    shape "$x" "$y" "fill $accent stroke none" circle 31,28 35,28
}
g_gear() { # x y
    local x=$1 y=$2 cx=$(($1 + 22)) cy=$(($2 + 22))
    for a in 0 45 90 135; do
        draw "stroke $ink stroke-width 7 line $(awk -v c=$cx -v a=$a 'BEGIN{printf "%d", c + 18*cos(a*3.14159/180)}'),$(awk -v c=$cy -v a=$a 'BEGIN{printf "%d", c + 18*sin(a*3.14159/180)}') $(awk -v c=$cx -v a=$a 'BEGIN{printf "%d", c - 18*cos(a*3.14159/180)}'),$(awk -v c=$cy -v a=$a 'BEGIN{printf "%d", c - 18*sin(a*3.14159/180)}')"
    done
    draw "fill $ink stroke none circle $cx,$cy $((cx + 13)),$cy"
    draw "fill white stroke none circle $cx,$cy $((cx + 6)),$cy"
}
g_play() { # x y
    local x=$1 y=$2
    shape "$x" "$y" "fill none stroke $ink stroke-width 3" circle 22,22 22,3
    shape "$x" "$y" "fill '#70B945' stroke none" polygon 16,12 33,22 16,32
}
g_layout() { # x y: tiles
    local x=$1 y=$2
    shape "$x" "$y" "fill $accent stroke none" rectangle 4,5 22,39
    shape "$x" "$y" "fill '#7FCDBB' stroke none" rectangle 25,5 40,20
    shape "$x" "$y" "fill '#F2C75C' stroke none" rectangle 25,23 40,39
}
g_nodes() { # x y: three linked nodes
    local x=$1 y=$2
    shape "$x" "$y" "stroke $ink stroke-width 3" line 10,32 22,10
    shape "$x" "$y" "stroke $ink stroke-width 3" line 22,10 35,32
    shape "$x" "$y" "stroke $ink stroke-width 3" line 10,32 35,32
    dots "$x" "$y" 7 "fill $accent stroke white stroke-width 2" 10,32 22,10 35,32
}
g_database() { # x y: a cylinder
    local x=$1 y=$2
    shape "$x" "$y" "fill $accent stroke $ink stroke-width 3" rectangle 6,10 30,36
    draw "fill $accent stroke $ink stroke-width 3 ellipse $((x + 18)),$((y + 36)) 12,5 0,180"
    draw "fill '#8EC3EA' stroke $ink stroke-width 3 ellipse $((x + 18)),$((y + 10)) 12,5 0,360"
}
g_book() { # x y
    local x=$1 y=$2
    shape "$x" "$y" "fill '#E5534B' stroke $ink stroke-width 3" rectangle 8,4 36,40
    shape "$x" "$y" "fill white stroke none" rectangle 12,34 36,38
    shape "$x" "$y" "stroke white stroke-width 3" line 15,13 30,13
}
g_glass() { # x y: a magnifying glass
    local x=$1 y=$2
    shape "$x" "$y" "fill none stroke $ink stroke-width 4" circle 18,18 18,5
    shape "$x" "$y" "stroke $ink stroke-width 6" line 28,28 40,40
}
g_letter() { # x y letter style: a text glyph
    local x=$1 y=$2
    args+=(-font "$3" -pointsize 36 -fill "$ink" -stroke none -annotate "+$((x + 11))+$((y + 36))" "$4")
}
g_lines() { # x y align(left/mid/right) valign(top/mid/bottom/all)
    local x=$1 y=$2 ys w
    case $4 in top) ys="6 13 20" ;; mid) ys="13 20 27" ;; bottom) ys="24 31 38" ;; *) ys="8 16 24 32" ;; esac
    [ "$4" = all ] || draw "fill none stroke '#A0A0A0' stroke-width 2 rectangle $((x + 2)),$((y + 2)) $((x + 42)),$((y + 42))"
    local i=0
    for yy in $ys; do
        w=32; [ $((i++ % 2)) -eq 1 ] && w=20
        case $3 in left) draw "stroke $ink stroke-width 4 line $((x + 6)),$((y + yy)) $((x + 6 + w)),$((y + yy))" ;;
        right) draw "stroke $ink stroke-width 4 line $((x + 38 - w)),$((y + yy)) $((x + 38)),$((y + yy))" ;;
        *) draw "stroke $ink stroke-width 4 line $((x + 22 - w / 2)),$((y + yy)) $((x + 22 + w / 2)),$((y + yy))" ;; esac
    done
}
g_wrap() { # x y
    local x=$1 y=$2
    shape "$x" "$y" "stroke $ink stroke-width 4" line 4,10 38,10
    draw "fill none stroke $ink stroke-width 4 path 'M $((x + 4)),$((y + 22)) L $((x + 32)),$((y + 22)) A 7,7 0 0 1 $((x + 32)),$((y + 35)) L $((x + 20)),$((y + 35))'"
    shape "$x" "$y" "fill $ink stroke none" polygon 14,35 22,29 22,41
}
g_bucket() { # x y colour: a swatch under a paint drop
    local x=$1 y=$2
    shape "$x" "$y" "fill none stroke $ink stroke-width 3" rectangle 6,4 38,28
    shape "$x" "$y" "fill $3 stroke none" rectangle 4,32 40,41
}
g_merge() { # x y out(0 merge, 1 unmerge)
    local x=$1 y=$2
    shape "$x" "$y" "fill none stroke $ink stroke-width 3" rectangle 3,8 41,36
    if [ "$3" = 1 ]; then
        shape "$x" "$y" "stroke $ink stroke-width 3" line 22,8 22,36
        shape "$x" "$y" "fill $accent stroke none" polygon 8,22 17,15 17,29
        shape "$x" "$y" "fill $accent stroke none" polygon 36,22 27,15 27,29
    else
        shape "$x" "$y" "fill $accent stroke none" polygon 20,22 9,14 9,30
        shape "$x" "$y" "fill $accent stroke none" polygon 24,22 35,14 35,30
    fi
}
g_area() { # x y: a dashed selection
    local x=$1 y=$2
    shape "$x" "$y" "fill '#DCEBF7' stroke $accent stroke-width 3 stroke-dasharray 6,4" rectangle 4,6 40,38
    draw "stroke-dasharray none"
}
g_number() { # x y
    local x=$1 y=$2
    args+=(-font "$font" -pointsize 22 -fill "$ink" -stroke none -annotate "+$((x + 1))+$((y + 30))" "0.00")
}
g_person() { # x y colour: a user with a right badge
    local x=$1 y=$2
    shape "$x" "$y" "fill $ink stroke none" circle 16,13 16,5
    draw "fill $ink stroke none ellipse $((x + 16)),$((y + 38)) 14,13 180,360"
    badge "$x" "$y" 34 32 "$3"
}
g_row() { # x y sign(+/-): a table row being added or dropped
    local x=$1 y=$2
    shape "$x" "$y" "fill white stroke $ink stroke-width 3" rectangle 3,6 30,38
    shape "$x" "$y" "fill '#CFE3F3' stroke $ink stroke-width 2" rectangle 3,17 30,27
    badge "$x" "$y" 34 22 "$( [ "$3" = + ] && echo "'#70B945'" || echo "'#E5534B'")" "$3"
}

g_scatter() { # x y: scattered dots over axes
    axes "$1" "$2"
    dots "$1" "$2" 3 "fill $accent stroke none" 12,30 18,22 24,27 28,14 35,9 33,22
}
g_lineplot() { # x y: a rising line over axes
    local x=$1 y=$2
    axes "$x" "$y"
    shape "$x" "$y" "fill none stroke $accent stroke-width 4" polyline 8,33 17,22 26,28 38,9
}
g_hbars() { # x y: a horizontal bar chart
    local x=$1 y=$2
    shape "$x" "$y" "fill $accent stroke none" rectangle 6,7 24,14
    shape "$x" "$y" "fill '#F29820' stroke none" rectangle 6,18 38,25
    shape "$x" "$y" "fill '#70B945' stroke none" rectangle 6,29 31,36
    shape "$x" "$y" "stroke $ink stroke-width 3" line 4,3 4,41
}
g_pie() { # x y: a pie with a slice out
    local x=$1 y=$2
    draw "fill $accent stroke white stroke-width 2 ellipse $((x + 21)),$((y + 23)) 17,17 0,360"
    draw "fill '#F29820' stroke white stroke-width 2 path 'M $((x + 24)),$((y + 20)) L $((x + 24)),$((y + 3)) A 17,17 0 0 1 $((x + 41)),$((y + 20)) Z'"
}
g_venn() { # x y: two overlapping circles
    local x=$1 y=$2
    shape "$x" "$y" "fill '#8EC3EA' fill-opacity 0.7 stroke $ink stroke-width 2" circle 16,22 16,8
    shape "$x" "$y" "fill '#F2C75C' fill-opacity 0.7 stroke $ink stroke-width 2" circle 28,22 28,8
    draw "fill-opacity 1"
}
g_map() { # x y: a folded map with a pin
    local x=$1 y=$2
    shape "$x" "$y" "fill '#DCEBF7' stroke $ink stroke-width 2" polygon 3,10 15,5 29,10 41,5 41,36 29,41 15,36 3,41
    shape "$x" "$y" "fill '#E5534B' stroke none" circle 22,18 22,11
    shape "$x" "$y" "fill '#E5534B' stroke none" polygon 16,20 28,20 22,32
}
g_bubbles() { # x y: bubbles of three sizes
    local x=$1 y=$2
    shape "$x" "$y" "fill $accent stroke none" circle 13,29 13,19
    shape "$x" "$y" "fill '#F29820' stroke none" circle 31,15 31,7
    shape "$x" "$y" "fill '#70B945' stroke none" circle 34,34 34,29
}
g_words() { # x y: words of several sizes
    local x=$1 y=$2
    args+=(-font "$font" -fill "$accent" -stroke none -pointsize 20 -annotate "+$((x + 1))+$((y + 20))" "Aa")
    args+=(-font "$font" -fill '#F29820' -stroke none -pointsize 14 -annotate "+$((x + 24))+$((y + 14))" "b")
    args+=(-font "$font" -fill "$ink" -stroke none -pointsize 16 -annotate "+$((x + 14))+$((y + 40))" "cd")
}

# The pixel width of a word at a size, as ImageMagick sets it.
text_width() { convert -font "$font" -pointsize "$2" label:"$1" -format %w info:; }

# A toolbar frame: glyph at the left (or centred when the frame only holds the
# glyph), the word beside it at the largest size up to 24 that fits.
button() { # x y width word glyph [glyph arguments...]
    local x=${1%.*} y=${2%.*} width=${3%.*} word=$4
    shift 4
    local glyph=$1
    shift
    local inner=$((width - 16))
    if [ $inner -lt 110 ]; then
        "$glyph" $((x + (width - 44) / 2)) $((y + 8)) "$@"
        return
    fi
    "$glyph" $((x + 10)) $((y + 8)) "$@"
    local size=24
    while [ "$size" -gt 14 ] && [ "$(text_width "$word" $size)" -gt $((inner - 50)) ]; do size=$((size - 2)); done
    args+=(-font "$font" -pointsize "$size" -fill "$text" -stroke none
        -annotate "+$((x + 62))+$((y + 30 + size / 3))" "$word")
}
# A row button: x and width as the code gives them.
rb() { # row x width word glyph...
    local row=$1 x=$2 width=$3 word=$4
    shift 4
    button "$x" $((row_y[row] + 6)) "$width" "$word" "$@"
}
both() { "$3" "$1" "$2"; "$4" "$1" "$2"; } # x y glyph glyph: two glyphs in one box

# File
rb 5 403.946 145.851 "New" both g_page g_plus
rb 5 7.758 175.161 "Open" both g_box g_arrow_up
rb 5 199.022 197.813 "Save" both g_box g_arrow
rb 5 1157.177 336.573 "Save Project As" both g_disk g_pencil
rb 5 852.768 297.227 "Save Project" g_disk
rb 5 569.908 275.249 "Open Project" g_folder open
# Data
rb 8 528.121 212.804 "Get Data" g_database
rb 8 993.811 300.698 "New Data Node" both g_nodes g_plus
rb 9 870.849 280.197 "Recipes" g_book
rb 2 1499.559 242.351 "Export CSV" both g_page g_arrow
rb 11 986.624 264.119 "Global Graph" g_nodes
button 177.106 660.037 171.653 "Run" g_play
draw "fill '#E3F1FB' stroke none roundrectangle 351,661 520,719 8,8"
button 350.27 660.037 171.653 "Run" g_play
# Chart
rb 8 258.371 242.485 "New Chart" g_newchart
rb 0 7.634 220.969 "Edit Data" both g_grid g_pencil
rb 0 234.822 179.677 "Colors" g_palette
rb 8 1477.556 206.605 "Settings" g_gear
rb 4 1760.006 203.863 "Animate" g_play
rb 0 420.342 186.103 "Layout" g_layout
# Spreadsheet
rb 3 21.474 150.829 "New" both g_grid g_plus
rb 2 19 325 "New Spreadsheet" both g_grid g_plus
rb 10 412.711 206.098 "Set Area" g_area
rb 3 180.604 66.173 "" g_letter "/usr/share/fonts/truetype/open-sans/OpenSans-ExtraBold.ttf" B
rb 3 257.104 61.923 "" g_letter "/usr/share/fonts/truetype/open-sans/OpenSans-Italic.ttf" I
rb 3 328.426 69.407 "" g_letter "$font" U
draw "stroke $ink stroke-width 3 line 350,276 382,276"
rb 3 406.676 93.407 "" g_bucket "'#F2C75C'"
rb 3 513.010 93.407 "" g_letter "$font" A
draw "fill '#E5534B' stroke none rectangle 537,276 583,284"
rb 3 619.575 73.657 "" g_lines mid top
rb 3 700.450 73.657 "" g_lines mid mid
rb 3 780.629 73.657 "" g_lines mid bottom
rb 3 867.427 218.048 "Wrap Text" g_wrap
rb 3 1087.962 77.907 "" g_lines left all
rb 3 1181.631 77.907 "" g_lines mid all
rb 3 1271.102 77.907 "" g_lines right all
rb 3 1732.692 254.816 "Format Cells" g_number
rb 10 11.525 186.701 "Merge" g_merge 0
rb 10 192.744 227.924 "Unmerge" g_merge 1
# Dashboard
rb 9 451.187 159.816 "New" both g_layout g_plus
rb 9 262.153 185.210 "Explore" g_glass
rb 10 618.380 199.347 "Browse" both g_database g_glass
rb 8 1291.237 191.821 "Publish" both g_page g_arrow_up
# The new-chart and get-data menus: one entry a frame.
rb 4 483.938 261.738 "Scatter Plot" g_scatter
rb 4 736 223.908 "Line Plot" g_lineplot
rb 4 947.222 215.977 "Bar Chart" g_bars
rb 2 336.28 236.615 "Horizontal Bar" g_hbars
rb 4 1154.84 211.396 "Pie Chart" g_pie
rb 9 19.075 234.295 "Venn Diagram" g_venn
rb 4 1564.168 203.783 "Map" g_map
rb 8 16.789 258.681 "Bubble Plot" g_bubbles
rb 10 1079.094 255.983 "Word Cloud" g_words
rb 9 610.084 256.769 "Data Server" g_database
rb 10 819.906 252.962 "Import File" both g_page g_arrow
rb 9 1156.849 340.51 "Import Folder" g_folder open
# The user-table editor: the rights icons and the row buttons.
button 10 $((row_y[11] + 6)) 146 "Add" g_person "'#70B945'"
button 163 $((row_y[11] + 6)) 170 "Edit" g_person "'#F29820'"
button 339 $((row_y[11] + 6)) 185 "Drop" g_person "'#E5534B'"
rb 11 533 215 "Add Row" g_row +
rb 11 749 236 "Drop Row" g_row -

# The filter pop-up's search field: a magnifier in the 42 x 42 frame at (421, 481).
g_glass 420 480

# Help and settings (47 x 47), the log button (42 x 36), the login image.
draw "fill none stroke $ink stroke-width 3 circle 344,554 344,534"
args+=(-font "$font" -pointsize 28 -fill "$ink" -stroke none -annotate +336+565 "?")
g_gear 272 532
draw "fill none stroke $ink stroke-width 3 rectangle 474,490 505,518"
for yy in 497 504 511; do draw "stroke $ink stroke-width 3 line 479,$yy 500,$yy"; done
args+=(-font "$font" -pointsize 24 -fill white -stroke none -annotate +1846+488 "LOG IN")
draw "fill none stroke white stroke-width 3 circle 1834,478 1834,470"

# The Timeline's playback buttons, drawn at full size on a light key:
# previous tick (55 x 47 at (197, 746)), play (121 x 47 at (262, 746)),
# stop (132 x 47 at (389, 746)) and next tick (55 x 47 at (524, 746)).
key() { draw "fill '#EEF2F6' stroke '#C9D3DD' stroke-width 1 roundrectangle $1,747 $2,791 6,6"; }
key 198 250
draw "fill $ink stroke none rectangle 210,759 214,779"
draw "fill $accent stroke $ink stroke-width 2 stroke-linejoin round polygon 238,758 238,780 217,769"
key 263 381
draw "fill '#3DAA5C' stroke '#2C7D43' stroke-width 2 stroke-linejoin round polygon 280,757 280,781 301,769"
args+=(-font "$font" -pointsize 22 -fill "$text" -stroke none -annotate +312+777 "Play")
key 390 519
draw "fill '#E5534B' stroke '#B23A33' stroke-width 2 stroke-linejoin round roundrectangle 406,759 426,779 3,3"
args+=(-font "$font" -pointsize 22 -fill "$text" -stroke none -annotate +438+777 "Stop")
key 525 577
draw "fill $accent stroke $ink stroke-width 2 stroke-linejoin round polygon 536,758 536,780 557,769"
draw "fill $ink stroke none rectangle 561,759 565,779"

# Media cells: the 3-D object icon (a cube) in the 73 x 73 frame at (178, 452),
# and the file icon (a page) in the 114 x 154 frame at (1592, 1041); the
# extension's badge covers the page's middle, so its lines sit above and below.
draw "fill '#9CCBEB' stroke $ink stroke-width 3 stroke-linejoin round polygon 214,457 246,473 214,489 182,473"
draw "fill $accent stroke $ink stroke-width 3 stroke-linejoin round polygon 182,473 214,489 214,522 182,506"
draw "fill '#1F6FA8' stroke $ink stroke-width 3 stroke-linejoin round polygon 214,489 246,473 246,506 214,522"
draw "fill white stroke '#8A8A8A' stroke-width 5 stroke-linejoin round path 'M 1596,1045 L 1670,1045 L 1702,1077 L 1702,1191 L 1596,1191 Z'"
draw "fill '#DADADA' stroke '#8A8A8A' stroke-width 5 stroke-linejoin round path 'M 1670,1045 L 1670,1077 L 1702,1077 Z'"
for yy in 1068 1084; do draw "stroke '#C4C4C4' stroke-width 5 line 1612,$yy 1656,$yy"; done
for yy in 1166 1178; do draw "stroke '#C4C4C4' stroke-width 5 line 1612,$yy 1686,$yy"; done

# The dashboard editor's pane icons: remove (43 x 43 at (579.8, 479.6)),
# clear (43 x 43 at (534.5, 479.2)) and go to (84 x 84 at (378.4, 543.7)).
draw "fill '#E5534B' stroke none circle 601,501 601,483"
draw "stroke white stroke-width 4 stroke-linecap round line 593,493 609,509"
draw "stroke white stroke-width 4 stroke-linecap round line 609,493 593,509"
draw "fill white stroke $ink stroke-width 3 rectangle 542,486 570,514"
draw "stroke $ink stroke-width 3 stroke-linecap round line 549,493 563,507"
draw "stroke $ink stroke-width 3 stroke-linecap round line 563,493 549,507"
draw "fill white stroke $ink stroke-width 5 roundrectangle 388,566 446,620 6,6"
draw "fill none stroke $accent stroke-width 7 stroke-linecap round line 414,594 452,556"
draw "fill $accent stroke none polygon 430,550 458,550 458,578"

# ---- Property pages, pop-ups and sheet tabs: the pictures their buttons cut from the sheet. ----
chrome='#5A5A5A' # title-bar buttons
quiet='#9A9A9A'  # a toggle that is off

# The page title bar (drawn at 18 x 18 and 27 x 18 on a light grey bar): back
# (32 x 32 at (60.8, 456.6)), close (32 x 32 at (55.7, 493.8)) and the pin,
# lying while the page floats (48 x 32 at (6.5, 455.6)) and pushed in while it
# is pinned (48 x 32 at (6.5, 495)).
draw "stroke $chrome stroke-width 4 stroke-linecap round line 70,473 86,473"
draw "fill $chrome stroke none polygon 65,473 75,463 75,483"
draw "stroke $chrome stroke-width 4 stroke-linecap round line 64,502 80,518"
draw "stroke $chrome stroke-width 4 stroke-linecap round line 80,502 64,518"
draw "fill $chrome stroke none roundrectangle 39,465 48,479 3,3"
draw "stroke $chrome stroke-width 3 stroke-linecap round line 37,462 37,482"
draw "stroke $chrome stroke-width 3 stroke-linecap round line 36,472 15,472"
draw "fill $chrome stroke none roundrectangle 24,499 38,508 3,3"
draw "stroke $chrome stroke-width 3 stroke-linecap round line 21,510 41,510"
draw "stroke $chrome stroke-width 3 stroke-linecap round line 31,510 31,523"

# The colour page's eyedropper, 40 x 40 at (94, 485).
draw "fill $ink stroke none circle 124,495 124,489"
draw "stroke $ink stroke-width 4 stroke-linecap round line 114,495 124,505"
draw "stroke $ink stroke-width 5 stroke-linecap round line 119,500 104,515"
draw "stroke $accent stroke-width 3 stroke-linecap round line 104,515 99,520"

# Help: the connect page's icon (50 x 50 at (531.1, 543.9), hovered at
# (582.8, 543.9)) and a chart pane's corner icon (47 x 47 at (224.7, 593.1)).
draw "fill none stroke $ink stroke-width 3 circle 556,569 556,549"
args+=(-font "$font" -pointsize 28 -fill "$ink" -stroke none -annotate +548+580 "?")
draw "fill $accent stroke none circle 608,569 608,548"
args+=(-font "$font" -pointsize 28 -fill white -stroke none -annotate +600+580 "?")
draw "fill white stroke $ink stroke-width 3 circle 248,617 248,599"
args+=(-font "$font" -pointsize 26 -fill "$ink" -stroke none -annotate +241+627 "?")

# A section list's header buttons, 52 x 52 on the row at y 525: add (x 53),
# remove (x 105), up (x 161) and down (x 216).
draw "stroke $ink stroke-width 5 line 67,551 91,551"
draw "stroke $ink stroke-width 5 line 79,539 79,563"
draw "stroke $ink stroke-width 5 line 119,551 143,551"
draw "fill $ink stroke none polygon 187,537 200,552 174,552"
draw "stroke $ink stroke-width 5 line 187,550 187,565"
draw "fill $ink stroke none polygon 242,565 255,550 229,550"
draw "stroke $ink stroke-width 5 line 242,537 242,552"

# The map page's layer eye, 66 x 47 at (464, 543.7).
draw "fill white stroke $ink stroke-width 3 ellipse 497,567 22,12 0,360"
draw "fill $ink stroke none circle 497,567 497,560"

# Text style and alignment toggles of the pane editors and the table format
# page, 56 x 56 on the row at y 982: bold, italic, underline, left, centre, right.
g_letter 1607 988 "/usr/share/fonts/truetype/open-sans/OpenSans-ExtraBold.ttf" B
g_letter 1683 988 "/usr/share/fonts/truetype/open-sans/OpenSans-Italic.ttf" I
g_letter 1743 986 "$font" U
draw "stroke $ink stroke-width 3 line 1753,1027 1777,1027"
g_lines 1813 988 left all
g_lines 1881 988 mid all
g_lines 1950 988 right all

# The find and replace strip, on the row at y 462: match case (52 x 52 at
# x 775), whole word (x 836), keep case (x 898), previous and next (29 x 32 at
# (1143, 468) and (1193, 468)), in the selection (30 x 27 at (1244, 472)), close
# (20 x 20 at (1298, 477)), replace one (67 x 43 at (961, 462)) and replace all
# (84 x 42 at (1044, 464)).
args+=(-font "$font" -pointsize 28 -fill "$ink" -stroke none -annotate +780+499 "Aa")
args+=(-font "$font" -pointsize 26 -fill "$ink" -stroke none -annotate +845+494 "ab")
draw "stroke $ink stroke-width 3 line 842,505 882,505"
for xx in 842 882; do draw "stroke $ink stroke-width 3 line $xx,498 $xx,505"; done
args+=(-font "$font" -pointsize 26 -fill "$ink" -stroke none -annotate +903+499 "AB")
draw "fill $ink stroke none polygon 1157,472 1168,485 1146,485"
draw "stroke $ink stroke-width 4 line 1157,483 1157,496"
draw "fill $ink stroke none polygon 1207,496 1218,483 1196,483"
draw "stroke $ink stroke-width 4 line 1207,472 1207,485"
for yy in 478 485 492; do draw "stroke $ink stroke-width 3 line 1249,$yy 1269,$yy"; done
draw "stroke $accent stroke-width 2 line 1247,475 1247,496"
draw "stroke $ink stroke-width 3 stroke-linecap round line 1302,481 1314,493"
draw "stroke $ink stroke-width 3 stroke-linecap round line 1314,481 1302,493"
args+=(-font "$font" -pointsize 24 -fill "$ink" -stroke none -annotate +965+492 "a")
draw "stroke $ink stroke-width 3 line 982,484 992,484"
draw "fill $ink stroke none polygon 998,484 991,478 991,490"
draw "fill $accent stroke none roundrectangle 1001,469 1023,498 3,3"
args+=(-font "$font" -pointsize 24 -fill white -stroke none -annotate +1005+492 "b")
args+=(-font "$font" -pointsize 22 -fill "$ink" -stroke none -annotate +1047+493 "ab")
draw "stroke $ink stroke-width 3 line 1074,485 1083,485"
draw "fill $ink stroke none polygon 1089,485 1082,479 1082,491"
draw "fill '#8EC3EA' stroke none roundrectangle 1097,468 1123,492 3,3"
draw "fill $accent stroke none roundrectangle 1092,474 1118,500 3,3"
args+=(-font "$font" -pointsize 20 -fill white -stroke none -annotate +1094+494 "ab")

# The row pop-up's title-bar toggles: images and texts (33 x 33 at (259, 453)
# and (296, 453)) and the three column splits (23, 20 and 23 wide, 30 high, at
# x 339, 366 and 389, y 456); each as it is on, and 36 lower as it is off.
row_toggles() { # dy colour: one set of the five toggles, dy below the top row
    local d=$1 c=$2
    draw "fill none stroke $c stroke-width 3 rectangle 263,$((459 + d)) 288,$((481 + d))"
    draw "fill $c stroke none polygon 265,$((479 + d)) 273,$((468 + d)) 279,$((475 + d)) 282,$((471 + d)) 286,$((479 + d))"
    draw "fill $c stroke none circle 282,$((465 + d)) 282,$((463 + d))"
    for yy in 462 469 476; do draw "stroke $c stroke-width 3 line 300,$((yy + d)) 325,$((yy + d))"; done
    draw "stroke $c stroke-width 3 line 300,$((483 + d)) 314,$((483 + d))"
    local x0 w div
    for s in "341 19 3" "368 16 8" "391 19 16"; do
        read -r x0 w div <<< "$s"
        draw "fill none stroke $c stroke-width 2 rectangle $x0,$((461 + d)) $((x0 + w)),$((481 + d))"
        draw "stroke $c stroke-width 3 line $((x0 + div)),$((461 + d)) $((x0 + div)),$((481 + d))"
    done
}
row_toggles 0 "$accent"
row_toggles 36 "$quiet"

# The graph page's detail icon, 62.3 x 55.3 at (1682.6, 447.1), hovered at (1750.2, 447.1).
detail_icon() { # x fill stroke
    draw "fill $2 stroke $3 stroke-width 3 roundrectangle $1,455 $(($1 + 48)),495 4,4"
    for yy in 466 475 484; do draw "stroke $3 stroke-width 3 line $(($1 + 8)),$yy $(($1 + 40)),$yy"; done
}
detail_icon 1690 white "$ink"
detail_icon 1758 "'#DCEBF7'" "$accent"

# Sheet tab icons, 60 x 60 frames drawn at a third: the chart types on the row
# at y 521.2, the dashboard and any other chart at (634.1, 521.2), and a chart
# sheet without settings at (634.1, 461.7).
tab_row=529
g_layout 642 $tab_row
axes 710 $tab_row
draw "fill none stroke $accent stroke-width 4 stroke-linejoin round path 'M 718,562 L 727,551 L 736,557 L 748,538'"
g_bars 774 $tab_row
g_scatter 839 $tab_row
g_bubbles 904 $tab_row
g_venn 975 $tab_row
g_words 1046 $tab_row
g_map 1109 $tab_row
both 1173 $tab_row g_map g_glass
g_pie 1242 $tab_row
axes 642 470

# Split-screen close button, 47 x 47 frames at (273.5, 593) and, hovered, (322.2, 593).
close_icon() { # x y circle-colour cross-colour
    x=$1; y=$2
    echo "fill $3 stroke none circle $((x + 23)),$((y + 23)) $((x + 23)),$((y + 4))"
    echo "stroke $4 stroke-width 4 stroke-linecap round line $((x + 15)),$((y + 15)) $((x + 31)),$((y + 31))"
    echo "stroke $4 stroke-width 4 stroke-linecap round line $((x + 31)),$((y + 15)) $((x + 15)),$((y + 31))"
}

# Drawn on a clear sheet, so a changed icon leaves no trace.
convert -size 2000x1200 xc:none \
    -draw "$(close_icon 274 594 '#E3E3E3' '#6B6B6B')" \
    -draw "$(close_icon 323 594 '#E5534B' '#FFFFFF')" \
    "${args[@]}" \
    -define png:color-type=6 "$sheet"

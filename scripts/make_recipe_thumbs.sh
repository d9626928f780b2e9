#!/bin/bash
# Draws the category pictures of the shipped step recipes
# (resources/ServerRecipes/<category>/_Thumb.png) and the default one for a
# category without its own (resources/Data/DefaultRecipeThumb.png), 80 x 80,
# with ImageMagick. The Data Functions page shows them as folder tiles. Run
# again after changing it, and commit the images.
set -e
root="$(dirname "$0")/../resources"
ink='#3A5A7A'
accent='#2F8FD0'
pale='#D2E7FF'

tile() { # out, draw commands...
    local out="$1"
    shift
    local args=(-draw "fill $pale stroke none roundrectangle 2,2 77,77 10,10")
    for d in "$@"; do args+=(-draw "$d"); done
    convert -size 80x80 xc:none "${args[@]}" "$out"
}

# Default: a page of step code, three lines.
tile "$root/Data/DefaultRecipeThumb.png" \
    "fill white stroke $ink stroke-width 3 rectangle 20,14 60,66" \
    "stroke $accent stroke-width 4 line 27,28 53,28" \
    "stroke $accent stroke-width 4 line 27,40 49,40" \
    "stroke $accent stroke-width 4 line 27,52 53,52"
# Link: two chain rings.
tile "$root/ServerRecipes/1_Link/_Thumb.png" \
    "fill none stroke $ink stroke-width 6 roundrectangle 12,30 46,50 10,10" \
    "fill none stroke $accent stroke-width 6 roundrectangle 34,30 68,50 10,10"
# Filter: a funnel.
tile "$root/ServerRecipes/2_Filter/_Thumb.png" \
    "fill $accent stroke none polygon 14,18 66,18 46,42 46,64 34,58 34,42"
# Columns: three columns and a new one.
tile "$root/ServerRecipes/3_Columns/_Thumb.png" \
    "fill $ink stroke none rectangle 12,16 22,64" \
    "fill $ink stroke none rectangle 26,16 36,64" \
    "fill $accent stroke none rectangle 44,16 54,64" \
    "stroke $accent stroke-width 4 line 61,34 61,46" \
    "stroke $accent stroke-width 4 line 55,40 67,40"
# Sort: rising bars.
tile "$root/ServerRecipes/4_Sort/_Thumb.png" \
    "fill $accent stroke none rectangle 14,52 24,64" \
    "fill $accent stroke none rectangle 29,40 39,64" \
    "fill $accent stroke none rectangle 44,28 54,64" \
    "fill $ink stroke none rectangle 59,16 69,64"
# Group: rows gathered into one.
tile "$root/ServerRecipes/5_Group/_Thumb.png" \
    "fill $ink stroke none rectangle 10,16 34,24" \
    "fill $ink stroke none rectangle 10,36 34,44" \
    "fill $ink stroke none rectangle 10,56 34,64" \
    "stroke $accent stroke-width 3 line 36,20 48,40" \
    "stroke $accent stroke-width 3 line 36,40 48,40" \
    "stroke $accent stroke-width 3 line 36,60 48,40" \
    "fill $accent stroke none rectangle 48,32 70,48"
# Pivot: a grid turned by an arrow.
tile "$root/ServerRecipes/6_Pivot/_Thumb.png" \
    "fill white stroke $ink stroke-width 3 rectangle 26,26 66,66" \
    "stroke $ink stroke-width 2 line 26,46 66,46" \
    "stroke $ink stroke-width 2 line 46,26 46,66" \
    "fill none stroke $accent stroke-width 4 arc 8,8 40,40 180,270" \
    "fill $accent stroke none polygon 24,6 34,12 24,18"

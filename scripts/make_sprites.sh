#!/bin/sh
# Draws the program's own icons into the shared sprite sheet
# (resources/Data/Sprites_ButtonBar.png, 2000 x 1200) with ImageMagick.
# Every icon sits at the frame rectangle the code cuts it from; run again
# after changing an icon, and commit the image.
set -e
sheet="$(dirname "$0")/../resources/Data/Sprites_ButtonBar.png"

# Split-screen close button, 47 x 47 frames at (273.5, 593) and, hovered, (322.2, 593).
close_icon() { # x y circle-colour cross-colour
    x=$1; y=$2
    echo "fill $3 stroke none circle $((x + 23)),$((y + 23)) $((x + 23)),$((y + 4))"
    echo "stroke $4 stroke-width 4 stroke-linecap round line $((x + 15)),$((y + 15)) $((x + 31)),$((y + 31))"
    echo "stroke $4 stroke-width 4 stroke-linecap round line $((x + 31)),$((y + 15)) $((x + 15)),$((y + 31))"
}

convert "$sheet" -alpha on \
    -draw "$(close_icon 274 594 '#E3E3E3' '#6B6B6B')" \
    -draw "$(close_icon 323 594 '#E5534B' '#FFFFFF')" \
    -define png:color-type=6 "$sheet"

#!/usr/bin/env bash
# End-to-end: eight drives under the test display, more than the drive tabs have room for. Every
# drive must be reachable by mouse, scrolling the strip with its arrow buttons, and each pick must
# show that drive's directory in the grid, the root drives' included.
# Arguments: the built pixmorph, the source directory.
set -uo pipefail
program="$1"

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.bash"

letters="a c d e f g m x"
install_program
drives=""
for letter in $letters; do
    mkdir -p "$work/$letter"
    drives="$drives${drives:+;}$letter=$work/$letter"
done

# The colour drive number $1 (counting from 0) was given, as RRGGBB.
colour_of() { printf '40%02x%02x' $((255 - 16 * $1)) $((16 * $1)); }
# One icon of its own colour in each drive's root (c:'s in c:\icons, where the program starts).
i=0
for letter in $letters; do
    if [ "$letter" = c ]; then where="$work/c/icons"; else where="$work/$letter"; fi
    solid_icon "$where/$letter.ico" "$(colour_of $i)"
    i=$((i + 1))
done

start_program
window_position

# The strip lies along the bottom of the left panel (window 5,292, 127 wide); its arrow buttons
# sit at its right end, left of them the tabs shown, from the strip's first shown tab on.
strip_x=5
strip_y=$((34 + 34 + 224))
scroll_left() { click $((strip_x + 105)) $((strip_y + 10)); }
scroll_right() { click $((strip_x + 118)) $((strip_y + 10)); }
# The middles of the tabs shown, in strip coordinates, found on the screen: near the strip's top
# the tabs' black outlines part them (up to the arrow buttons, 97 pixels in).
tab_middles() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/x11screen.py" row "$((left + strip_x))" "$((top + strip_y + 3))" 97 |
        awk '{ start = -1; seen = 0; out = ""
               for (x = 1; x <= NF; x++) {
                   dark = $x == "000000"
                   if (!dark && start < 0) start = x
                   if (dark && start >= 0) {
                       if (x - start >= 8 && seen) out = out " " int((start + x) / 2) - 1
                       start = -1
                   }
                   if (dark) seen = 1
               }
               print out }'
}

expect_thumbnail "$(colour_of 1)" "at start on c:\\icons"
for _ in $letters; do scroll_left; done
i=0
first=0
for letter in $letters; do
    read -r -a middles <<<"$(tab_middles)"
    while [ $((i - first)) -ge ${#middles[@]} ]; do
        scroll_right
        first=$((first + 1))
        read -r -a middles <<<"$(tab_middles)"
        [ $first -le $i ] || fail "the tab of $letter cannot be scrolled into view"
    done
    click $((strip_x + middles[i - first])) $((strip_y + 10))
    expect_thumbnail "$(colour_of $i)" "after picking the tab of $letter:"
    i=$((i + 1))
done
close_program
echo "PASS"

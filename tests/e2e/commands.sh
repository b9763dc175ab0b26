#!/usr/bin/env bash
# End-to-end: the caption bar of the built program under the test display. The mode toggle at the
# bar's left end must rescan the directory for bitmaps, and a second click for icons again, as
# the first thumbnail on the screen shows; the close button at the bar's right end must end the
# program cleanly.
# Arguments: the built pixmorph, the source directory.
set -uo pipefail
program="$1"

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.bash"

install_program

# One icon and one bitmap: each mode lists exactly one image, in the first cell.
solid_icon "$work/c/icons/Apple.ico" ff0000
python3 - "$work" <<'PY'
import sys
from fixtures import write_bmp24
write_bmp24(sys.argv[1] + '/c/icons/Berry.bmp', 16, 16, bytes((255, 0, 0)) * (16 * 16))  # blue
PY

start_program

window_position

expect_thumbnail ff0000 "at start, in icon mode"
click 24 19 # button 1, the mode toggle at the bar's left end
expect_thumbnail 0000ff "after the first click on the mode toggle"
click 24 19
expect_thumbnail ff0000 "after the second click on the mode toggle"

# Button 4 opens the about box with the focus on its button, so Enter closes it, the first time.
click 474 18
wait_window "About PIXMORPH" >/dev/null || fail "the about box did not open"
sleep 0.3
xdotool key Return
wait_gone "About PIXMORPH" || fail "Enter did not close the about box"

close_program
echo "PASS"

#!/usr/bin/env bash
# End-to-end: the caption bar of the built program under the test display. The mode toggle at the
# bar's left end must rescan the directory for bitmaps, and a second click for icons again, as
# the first thumbnail on the screen shows; the close button at the bar's right end must end the
# program cleanly.
# Arguments: the built pixmorph, the source directory.
set -uo pipefail
program="$1"

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.bash"

mkdir -p "$work/bin" "$work/c/icons"
cp "$program" "$work/bin/pixmorph"
printf '[General]\r\nSrcDirectory=c:\\icons\r\nLeft=120\r\nTop=80\r\n' >"$work/bin/pixmorph.ini"

# One icon and one bitmap: each mode lists exactly one image, in the first cell.
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
rows = bytes((0, 0, 255, 0)) * (32 * 32)      # a red 32-bit icon, no transparent pixels
mask = b'\0' * (4 * 32)
head = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 32, 0, 0, 0, 0, 0, 0)
image = head + rows + mask
ico = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 32, 32, 0, 0, 1, 32, len(image), 22) + image
open(work + '/c/icons/Apple.ico', 'wb').write(ico)
body = bytes((255, 0, 0)) * (16 * 16)           # a blue 16 x 16 24-bit bitmap
info = struct.pack('<IiiHHIIiiII', 40, 16, 16, 1, 24, 0, len(body), 0, 0, 0, 0)
open(work + '/c/icons/Berry.bmp', 'wb').write(b'BM' + struct.pack('<IHHI', 54 + len(body), 0, 0, 54) + info + body)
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
about=$(timeout 10 xdotool search --sync --onlyvisible --name '^About PIXMORPH$' | head -1)
[ -n "$about" ] || fail "the about box did not open"
sleep 0.3
xdotool key Return
for _ in $(seq 30); do
    [ -z "$(xdotool search --onlyvisible --name '^About PIXMORPH$')" ] && break
    sleep 0.1
done
[ -z "$(xdotool search --onlyvisible --name '^About PIXMORPH$')" ] || fail "Enter did not close the about box"

close_program
echo "PASS"

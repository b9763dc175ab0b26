#!/usr/bin/env bash
# End-to-end: a copy of the built program with a settings file beside it, run on a drive table
# over a fixture tree under the test display. The window must come up with its caption at the
# saved position; clicking the first icon, the convert button and answering the save dialog must
# write the expected glyph file; the close button must end the program cleanly; the settings file
# must be as it was.
# Arguments: the built pixmorph, the source directory.
set -uo pipefail
program="$1"

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.bash"

install_program 'DestDirectory=c:\out'
mkdir -p "$work/c/out"
cp "$work/bin/pixmorph.ini" "$work/settings.orig"

# The fixture icons and the glyph file the first of them must give, worked out here from the file
# formats: a 32 x 32 32-bit icon, red with a white square (white turns silver in the glyph) and a
# transparent corner (silver too); the glyph's bottom-left pixel is white.
python3 - "$work" <<'PY'
import struct, sys
from fixtures import write_bmp24, write_ico
work = sys.argv[1]
RED, WHITE, SILVER = (255, 0, 0), (255, 255, 255), (192, 192, 192)
def icon_pixel(x, y):
    if x < 4 and y < 4:
        return None                      # transparent: mask bit set, image black
    if 10 <= x < 20 and 10 <= y < 20:
        return WHITE
    return RED
def icon(path):
    rows = b''
    mask = b''
    for y in range(31, -1, -1):           # bottom-up
        bits = 0
        for x in range(32):
            p = icon_pixel(x, y)
            r, g, b = p if p else (0, 0, 0)
            rows += bytes((b, g, r, 0))
            if p is None:
                bits |= 1 << (31 - x)
        mask += struct.pack('>I', bits)
    write_ico(path, 32, rows, mask)
icon(work + '/c/icons/Apple.ico')
icon(work + '/c/icons/zebra.ico')
open(work + '/c/icons/broken.ico', 'wb').write(b'not an icon')
body = b''
for y in range(31, -1, -1):
    for x in range(32):
        p = icon_pixel(x, y)
        p = SILVER if p in (None, WHITE) else p
        if x == 0 and y == 31:
            p = WHITE
        body += bytes((p[2], p[1], p[0]))
write_bmp24(work + '/expected.bmp', 32, 32, body)
PY

start_program
geometry=$(xdotool getwindowgeometry "$win")
echo "$geometry"
echo "$geometry" | grep -q "Position: 120,80 " || fail "window not at the saved position 120,80"

click "$first_cell_x" "$first_cell_y"
# The convert button.
click $((4 + 11 + 23)) $((34 + 2 + 15))
dialog=$(wait_window "Save As")
[ -n "$dialog" ] || fail "the save dialog did not open"
# The dialog's field takes the focus once the dialog is visible; on a loaded machine keys sent
# at once can arrive before it has it.
sleep 0.5
# The field holds "apple.bmp"; replace it with another name.
for _ in $(seq 12); do xdotool key --window "$dialog" BackSpace; done
xdotool type --window "$dialog" --delay 20 "glyph"
xdotool key --window "$dialog" Return
wait_window "Information" >/dev/null || fail "no information box after saving"
# Its one button, OK, sits centred near the bottom edge. Pressed until the box is gone: the box
# may get a new window while it comes up.
for _ in $(seq 20); do
    info=$(xdotool search --onlyvisible --name "^Information\$" 2>/dev/null | tail -1)
    [ -z "$info" ] && break
    geometry=$(xdotool getwindowgeometry --shell "$info" 2>/dev/null) || continue
    eval "$geometry"
    xdotool mousemove --window "$info" $((WIDTH / 2)) $((HEIGHT - 26)) 2>/dev/null && sleep 0.2 && xdotool click 1
    sleep 0.5
done
shown Information && fail "the information box did not close"

cmp "$work/c/out/glyph.bmp" "$work/expected.bmp" || fail "the glyph file differs from the expected bytes"

close_program
cmp "$work/bin/pixmorph.ini" "$work/settings.orig" || fail "the settings file changed"
echo "PASS"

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

mkdir -p "$work/bin" "$work/c/icons" "$work/c/out"
cp "$program" "$work/bin/pixmorph"
printf '[General]\r\nSrcDirectory=c:\\icons\r\nDestDirectory=c:\\out\r\nLeft=120\r\nTop=80\r\n' >"$work/bin/pixmorph.ini"
cp "$work/bin/pixmorph.ini" "$work/settings.orig"

# The fixture icons and the glyph file the first of them must give, worked out here from the file
# formats: a 32 x 32 32-bit icon, red with a white square (white turns silver in the glyph) and a
# transparent corner (silver too); the glyph's bottom-left pixel is white.
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
RED, WHITE, SILVER = (255, 0, 0), (255, 255, 255), (192, 192, 192)
def icon_pixel(x, y):
    if x < 4 and y < 4:
        return None                      # transparent: mask bit set, image black
    if 10 <= x < 20 and 10 <= y < 20:
        return WHITE
    return RED
def ico():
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
    head = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 32, 0, 0, 0, 0, 0, 0)
    image = head + rows + mask
    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 32, 32, 0, 0, 1, 32, len(image), 22) + image
open(work + '/c/icons/Apple.ico', 'wb').write(ico())
open(work + '/c/icons/zebra.ico', 'wb').write(ico())
open(work + '/c/icons/broken.ico', 'wb').write(b'not an icon')
body = b''
for y in range(31, -1, -1):
    for x in range(32):
        p = icon_pixel(x, y)
        p = SILVER if p in (None, WHITE) else p
        if x == 0 and y == 31:
            p = WHITE
        body += bytes((p[2], p[1], p[0]))
info = struct.pack('<IiiHHIIiiII', 40, 32, 32, 1, 24, 0, len(body), 0, 0, 0, 0)
open(work + '/expected.bmp', 'wb').write(b'BM' + struct.pack('<IHHI', 54 + len(body), 0, 0, 54) + info + body)
PY

start_program
geometry=$(xdotool getwindowgeometry "$win")
echo "$geometry"
echo "$geometry" | grep -q "Position: 120,80 " || fail "window not at the saved position 120,80"

# The visible window of that exact name, once it is up and stays up (a window may be made again
# while it is being shown).
wait_window() {
    local w
    for _ in $(seq 100); do
        for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
            if xdotool getwindowgeometry "$w" >/dev/null 2>&1; then
                sleep 0.2
                if xdotool getwindowgeometry "$w" >/dev/null 2>&1; then
                    echo "$w"
                    return 0
                fi
            fi
        done
        sleep 0.1
    done
    return 1
}
# Window coordinates: the frame is 4 pixels, the caption bar 30; the client area starts at 4,34.
click() { # x y in window coordinates
    xdotool mousemove --window "$win" "$1" "$2"
    sleep 0.2
    xdotool click 1
    sleep 0.3
}
# The first cell of the grid (the grid lies at 130,35 of the client area, inside its 2-pixel edge).
click $((4 + 132 + 24)) $((34 + 37 + 18))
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
[ -z "$(xdotool search --onlyvisible --name "^Information\$")" ] || fail "the information box did not close"

cmp "$work/c/out/glyph.bmp" "$work/expected.bmp" || fail "the glyph file differs from the expected bytes"

close_program
cmp "$work/bin/pixmorph.ini" "$work/settings.orig" || fail "the settings file changed"
echo "PASS"

#!/usr/bin/env bash
# End-to-end: deleting an icon through the confirmation box. A copy of the built program with a
# settings file beside it runs on a drive table over a fixture tree under the test display; the
# first icon is clicked, the delete button pressed and the question answered with Enter (Yes is
# the default button). The icon's file must be gone, the other one kept, and the program must end
# cleanly through its close button.
# Arguments: the built pixmorph, the source directory.
set -uo pipefail
program="$1"

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.bash"

mkdir -p "$work/bin" "$work/c/icons"
cp "$program" "$work/bin/pixmorph"
printf '[General]\r\nSrcDirectory=c:\\icons\r\nLeft=120\r\nTop=80\r\n' >"$work/bin/pixmorph.ini"

# Two 32 x 32 1-bit icons, written from the file format.
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
def ico():
    head = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 1, 0, 0, 0, 0, 0, 0)
    palette = bytes((0, 0, 0, 0, 0, 0, 255, 0))
    image = head + palette + b'\xff' * (4 * 32) + b'\x00' * (4 * 32)
    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 32, 32, 2, 0, 1, 1, len(image), 22) + image
for name in ('Apple.ico', 'zebra.ico'):
    open(work + '/c/icons/' + name, 'wb').write(ico())
PY

start_program

# Window coordinates: the frame is 4 pixels, the caption bar 30; the client area starts at 4,34.
click() { # x y in window coordinates
    xdotool mousemove --window "$win" "$1" "$2" click 1
    sleep 0.3
}
# The first cell of the grid (the grid lies at 130,35 of the client area, inside its 2-pixel edge).
click $((4 + 132 + 24)) $((34 + 37 + 18))
# The delete button.
click $((4 + 239 + 23)) $((34 + 2 + 15))
confirm=$(timeout 10 xdotool search --sync --name "^Confirm\$" | head -1)
[ -n "$confirm" ] || fail "no confirmation box after the delete button"
xdotool key --window "$confirm" Return
for _ in $(seq 30); do
    [ -e "$work/c/icons/Apple.ico" ] || break
    sleep 0.1
done
[ -e "$work/c/icons/Apple.ico" ] && fail "Apple.ico is still there after the confirmed delete"
[ -e "$work/c/icons/zebra.ico" ] || fail "zebra.ico went as well"

# Caption-bar button 6, the last at the bar's right end, closes the program.
xdotool mousemove --window "$win" 550 18 click 1
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    fail "the program is still running after the close button"
fi
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "PASS"

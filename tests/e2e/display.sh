#!/usr/bin/env bash
# End-to-end: the built program and the display. Its main window carries the program's icon
# (_NET_WM_ICON, which task bars show) at each size data/icons holds, pixel for pixel; and a start
# with no display to open, or a display that is not there, ends with status 2 and one line that
# names the display, as any error the program reports, instead of Qt's abort.
# Arguments: the built pixmorph, the source directory.
set -uo pipefail
program="$1"
source_dir="$2"

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.bash"

install_program
start_program
xprop -id "$win" -notype -f _NET_WM_ICON 32c _NET_WM_ICON >"$work/icon.txt" 2>&1 || fail "xprop: $(cat "$work/icon.txt")"
# Debian's interpreter, which python3-pil installs into (another python3 may come first on PATH).
/usr/bin/python3 - "$work/icon.txt" "$source_dir/data/icons/hicolor" <<'PY' || fail "the window's icon is not the program's"
import re, sys
from PIL import Image
numbers = [int(n) for n in re.findall(r"\d+", open(sys.argv[1]).read().partition("=")[2])]
assert numbers, "the window has no _NET_WM_ICON"
icons = {}
while numbers:  # width, height, then width * height ARGB pixels, for each size
    w, h = numbers[0], numbers[1]
    icons[(w, h)] = numbers[2:2 + w * h]
    numbers = numbers[2 + w * h:]
for size in (16, 32, 48, 64, 128):
    assert (size, size) in icons, f"no {size} x {size} picture among {sorted(icons)}"
    png = Image.open(f"{sys.argv[2]}/{size}x{size}/apps/org.pixmorph.Pixmorph.png").convert("RGBA")
    want = [a << 24 | r << 16 | g << 8 | b for r, g, b, a in png.getdata()]
    got = icons[(size, size)]
    # Fully transparent pixels carry no colour, and a translucent one may lose a step of it on
    # the way through premultiplied alpha.
    def same(p, q):
        if p >> 24 != q >> 24:
            return False
        return p >> 24 == 0 or all(abs((p >> s & 255) - (q >> s & 255)) <= 1 for s in (0, 8, 16))
    differ = [i for i, (p, q) in enumerate(zip(got, want)) if not same(p, q)]
    assert not differ, f"{size} x {size}: {len(differ)} pixels differ, the first at {divmod(differ[0], size)[::-1]}"
PY
kill "$pid"
wait "$pid" 2>/dev/null
pid=""

# No display, and one that nobody serves.
for display in "" ":$((${PIXMORPH_E2E_DISPLAY#:} + 1000))"; do
    if [ -n "$display" ]; then set -- DISPLAY="$display"; else set -- -u DISPLAY; fi
    env "$@" QT_QPA_PLATFORM=xcb timeout 20 "$work/bin/pixmorph" "$work/c/icons" \
        >"$work/stdout.txt" 2>"$work/stderr.txt"
    status=$?
    want="pixmorph: cannot open display ${display:-(DISPLAY is not set)}"
    [ "$status" -eq 2 ] || fail "with DISPLAY=${display:-(unset)}: status $status, not 2"
    [ "$(cat "$work/stderr.txt")" = "$want" ] || fail "with DISPLAY=${display:-(unset)}: not the one line \"$want\""
    [ -s "$work/stdout.txt" ] && fail "with DISPLAY=${display:-(unset)}: output on stdout: $(cat "$work/stdout.txt")"
done
echo "window icon and start without a display: as expected"

#!/usr/bin/env bash
# The Debian package, unpacked into a temporary root as dpkg would lay it out: its desktop entry
# offers the program for icons alone; its binaries are hardened as Debian's own and lintian
# finds nothing that is not explained; both programs run from there; the converter turns a tree of ICO, PNG and SVG files into the same glyphs as the
# build tree's; and, on the test display
# when there is one, the installed program (with no settings file beside it) opens at the place
# the user's ~/.config settings give, on the folder named on its command line.
# Arguments: the .deb, the build directory.
set -uo pipefail
deb="$1"
build="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../support/work_dir.bash"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x $deb"
bin="$work/root/usr/bin"

# Installing the package must not make the program the opener of every folder and bitmap.
mime=$(sed -n 's/^MimeType=//p' "$work/root/usr/share/applications/org.pixmorph.Pixmorph.desktop")
[ "$mime" = "image/vnd.microsoft.icon;image/x-icon;" ] || fail "the desktop entry claims MimeType=$mime"

for program in "$bin/pixmorph" "$bin/pixmorph-convert" "$work/root/usr/lib/pixmorph/pixmorph-svg-render"; do
    name=$(basename "$program")
    readelf -hW "$program" | grep -Eq '^ *Type: *DYN' || fail "$name is not a position-independent executable"
    readelf -lW "$program" | grep -q GNU_RELRO || fail "$name has no read-only relocations (relro)"
    readelf -dW "$program" | grep -Eq '\(FLAGS_1\).* NOW' || fail "$name does not bind at start (now)"
    readelf -SW "$program" | grep -q ' \.comment ' && fail "$name keeps its .comment section"
    imports=$(nm -D --undefined-only "$program")
    grep -q ' __stack_chk_fail@' <<<"$imports" || fail "$name has no stack protector"
    # The SVG renderer is built the same way, but none of its few calls has a buffer size the
    # compiler can see, so it has nothing to fortify.
    [ "$name" = pixmorph-svg-render ] ||
        grep -Eq ' __[a-z0-9_]+_chk@' <<<"$imports" || fail "$name calls no fortified functions"
done
check_lintian "$deb" || fail "lintian"
want="$(dpkg-deb -f "$deb" Version)"
got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/pixmorph" --version) || fail "pixmorph --version"
[ "$got" = "pixmorph $want" ] || fail "pixmorph --version printed \"$got\", the package is $want"
got=$("$bin/pixmorph-convert" --version) || fail "pixmorph-convert --version"
[ "$got" = "pixmorph-convert $want" ] || fail "pixmorph-convert --version printed \"$got\""

# A 32 x 32 32-bit icon: a red field with a white square and a transparent corner.
mkdir -p "$work/c/icons" "$work/out" "$work/ref"
python3 - "$work/c/icons/Apple.ico" <<'PY'
import struct, sys
rows, mask = b"", b""
for y in range(31, -1, -1):
    bits = 0
    for x in range(32):
        if x < 4 and y < 4:
            rows += bytes(4); bits |= 1 << (31 - x)
        elif 10 <= x < 20 and 10 <= y < 20:
            rows += bytes((255, 255, 255, 0))
        else:
            rows += bytes((0, 0, 255, 0))
    mask += struct.pack(">I", bits)
image = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 32, 0, 0, 0, 0, 0, 0) + rows + mask
open(sys.argv[1], "wb").write(struct.pack("<HHH", 0, 1, 1)
    + struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(image), 22) + image)
PY
# A tree of the three kinds; the SVG holds text. The installed converter draws it with the
# renderer installed beside it (no PIXMORPH_SVG_RENDERER names another).
mkdir -p "$work/c/icons/more/svg"
cp "$(dirname "$0")/../../data/icons/hicolor/48x48/apps/org.pixmorph.Pixmorph.png" "$work/c/icons/more/logo.png"
printf '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32"><text x="2" y="20" font-size="12">Ab</text><path d="M2 30h28" stroke="#800000"/></svg>' \
    >"$work/c/icons/more/svg/text.svg"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u PIXMORPH_SVG_RENDERER "$bin/pixmorph-convert" --recursive --size 16x20 \
    --output "$work/out" "$work/c/icons" || fail "installed converter"
"$build/pixmorph-convert" --recursive --size 16x20 --output "$work/ref" "$work/c/icons" || fail "build tree's converter"
for glyph in apple.bmp more/logo.bmp more/svg/text.bmp; do
    [ -s "$work/out/$glyph" ] || fail "no $glyph from the installed converter"
    cmp "$work/out/$glyph" "$work/ref/$glyph" || fail "the installed converter wrote other bytes for $glyph"
done

if [ -n "${PIXMORPH_E2E_DISPLAY:-}" ] && command -v xdotool >/dev/null; then
    mkdir -p "$work/config/pixmorph"
    printf '[General]\nLeft=130\nTop=90\nSrcDirectory=c:\\nowhere\n' >"$work/config/pixmorph/pixmorph.ini"
    DISPLAY="$PIXMORPH_E2E_DISPLAY" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" \
        PIXMORPH_DRIVES="c=$work/c" "$bin/pixmorph" "$work/c/icons/Apple.ico" 2>"$work/stderr.txt" &
    pid=$!
    win=$(DISPLAY="$PIXMORPH_E2E_DISPLAY" timeout 20 xdotool search --sync --name \
        "^Icon-to-Bitmap  Conversion Tool from Morvane\$" | head -1)
    [ -n "$win" ] || fail "the installed program opened no main window"
    geometry=$(DISPLAY="$PIXMORPH_E2E_DISPLAY" xdotool getwindowgeometry "$win")
    grep -q "Position: 130,90 " <<<"$geometry" || fail "not at the user's saved position 130,90: $geometry"
    # The command line's folder is current: the program's working directory follows it.
    sleep 1
    [ "$(readlink "/proc/$pid/cwd")" = "$work/c/icons" ] || fail "working directory $(readlink "/proc/$pid/cwd"), not the folder given"
    kill "$pid"
    wait "$pid" 2>/dev/null
    pid=""
fi
echo "package: $(basename "$deb") unpacked and run"

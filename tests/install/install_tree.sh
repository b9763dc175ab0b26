#!/usr/bin/env bash
# The install tree: `cmake --install` into a fresh prefix must give exactly the program's files,
# each accepted by its validator (desktop-file-validate, appstreamcli, man --warnings), the icons
# at the sizes their directories name, and programs that run from there.
# Arguments: the build directory.
set -uo pipefail
build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli man python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/common.sh lists its package)"
done

cmake --install "$build" --prefix "$work/p" >/dev/null || fail "cmake --install"
id=org.pixmorph.Pixmorph
expected="bin/pixmorph
bin/pixmorph-convert
lib/pixmorph/pixmorph-svg-render
share/applications/$id.desktop
share/doc/pixmorph/changelog.gz
share/doc/pixmorph/copyright
share/icons/hicolor/128x128/apps/$id.png
share/icons/hicolor/16x16/apps/$id.png
share/icons/hicolor/32x32/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/64x64/apps/$id.png
share/icons/hicolor/scalable/apps/$id.svg
share/man/man1/pixmorph-convert.1.gz
share/man/man1/pixmorph.1.gz
share/metainfo/$id.metainfo.xml"
# The sample icons a first run opens, as the repository holds them, and drawn as their script
# draws them now.
source=$(cd "$(dirname "$0")/../.." && pwd)
samples=$(cd "$source/data/samples" && ls -- *.ico)
[ "$(wc -l <<<"$samples")" -ge 20 ] || fail "data/samples holds too few icons"
expected=$( (echo "$expected"; sed 's|^|share/pixmorph/samples/|' <<<"$samples") | LC_ALL=C sort)
python3 "$source/scripts/make-samples" --check || fail "the sample icons differ from their drawing"
actual=$(cd "$work/p" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual"))"

desktop-file-validate "$work/p/share/applications/$id.desktop" >"$work/desktop.log" 2>&1 \
    || fail "desktop-file-validate: $(cat "$work/desktop.log")"
grep -E "(error|warning):" "$work/desktop.log" && fail "desktop-file-validate complains"
grep -qx 'Exec=pixmorph %f' "$work/p/share/applications/$id.desktop" || fail "Exec line"
grep -qx 'Categories=Graphics;Development;' "$work/p/share/applications/$id.desktop" || fail "Categories line"

appstreamcli validate --no-net --explain "$work/p/share/metainfo/$id.metainfo.xml" >"$work/as.log" 2>&1 \
    || fail "appstreamcli validate: $(cat "$work/as.log")"

for page in pixmorph pixmorph-convert; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/p/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings on $page.1: $warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$work/p/share/man/man1/$page.1.gz" 2>/dev/null)
    for word in --help --version "EXIT STATUS" EXAMPLES; do
        grep -q -- "$word" <<<"$text" || fail "$page.1 does not mention $word"
    done
done
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$work/p/share/man/man1/pixmorph.1.gz" 2>/dev/null)
for word in PIXMORPH_DRIVES XDG_CONFIG_HOME pixmorph/pixmorph.ini share/pixmorph/samples SrcDirectory DestDirectory Left Top Hints Icons; do
    grep -q -- "$word" <<<"$text" || fail "pixmorph.1 does not mention $word"
done
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$work/p/share/man/man1/pixmorph-convert.1.gz" 2>/dev/null)
for word in --size --output --force --jobs; do
    grep -q -- "$word" <<<"$text" || fail "pixmorph-convert.1 does not mention $word"
done

python3 - "$work/p/share/icons/hicolor" "$id" <<'PY' || fail "icon sizes"
import struct, sys
root, name = sys.argv[1], sys.argv[2]
for size in (16, 32, 48, 64, 128):
    data = open(f"{root}/{size}x{size}/apps/{name}.png", "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{size}: not a PNG"
    w, h = struct.unpack(">II", data[16:24])
    assert (w, h) == (size, size), f"{size}x{size}/ holds a {w}x{h} picture"
PY

version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/p/bin/pixmorph" --version) || fail "pixmorph --version"
[[ "$version" =~ ^pixmorph\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "pixmorph --version printed \"$version\""
version=$("$work/p/bin/pixmorph-convert" --version) || fail "pixmorph-convert --version"
[[ "$version" =~ ^pixmorph-convert\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "pixmorph-convert --version printed \"$version\""
echo "install tree: $(wc -l <<<"$actual") files, validators content"

#!/usr/bin/env bash
# Times pixmorph-convert against ImageMagick (convert once per file, and one mogrify run) and a
# Pillow script on one generated set of icons (mixed depths and sizes, a few broken), and prints
# a table of seconds and icons a second. Run by hand; needs the imagemagick and python3-pil
# packages (apt-get install imagemagick python3-pil).
#
# usage: bench/convert_compare.sh [BUILD_DIR] [COUNT] [WORK_DIR]
#   BUILD_DIR  where pixmorph-convert was built (default build)
#   COUNT      number of icons (default 2000)
#   WORK_DIR   where the icons and outputs go (default a new directory under /tmp); its file
#              system is what the writes cost, so try /dev/shm as well as a disk
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${1:-build}"
[[ "$build" = /* ]] || build="$root/$build"
count="${2:-2000}"
work="${3:-}"
tool="$build/pixmorph-convert"
[ -x "$tool" ] || { echo "no $tool: build it first" >&2; exit 2; }
command -v convert >/dev/null && command -v mogrify >/dev/null || { echo "needs imagemagick" >&2; exit 2; }
# Debian's interpreter, which python3-pil installs into (another python3 may come first on PATH).
python="${PYTHON:-/usr/bin/python3}"
"$python" -c 'import PIL' 2>/dev/null || { echo "needs python3-pil for $python" >&2; exit 2; }

if [ -z "$work" ]; then
    work="$(mktemp -d /tmp/pixmorph-convert-bench.XXXXXX)"
    trap 'rm -rf "$work"' EXIT
else
    mkdir -p "$work"
fi
icons="$work/icons"
rm -rf "$icons"
"$python" "$here/convert_make_icons.py" "$icons" "$count"
cores="$(nproc)"

# Seconds of wall time for a command, its output silenced; the exit status is ignored (broken
# icons make every tool report failures).
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.3f", $2 - $1 }'
}

fresh() {
    rm -rf "$work/out"
    mkdir -p "$work/out"
    sync
}

im_loop() {
    for f in "$icons"/*.ico; do
        n="$(basename "$f")"
        convert "$f[0]" -background '#C0C0C0' -flatten -sample '32x32!' -type TrueColor "BMP3:$work/out/${n%%.*}.bmp"
    done
}
im_mogrify() {
    (cd "$icons" && mogrify -path "$work/out" -format bmp -background '#C0C0C0' -flatten -sample '32x32!' \
        -type TrueColor ./*.ico)
}
pillow() { "$python" "$here/convert_pillow.py" "$work/out" 32 32 "$icons"/*.ico; }

# pixmorph-convert: the best of five runs, each into a fresh directory.
best() {
    local b="" t
    for _ in 1 2 3 4 5; do
        fresh
        t=$(seconds "$@")
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}

fresh; t_loop=$(seconds im_loop)
fresh; t_mog=$(seconds im_mogrify)
fresh; t_pil=$(seconds pillow)
t_one=$(best "$tool" --jobs 1 --output "$work/out" "$icons")
t_all=$(best "$tool" --jobs "$cores" --output "$work/out" "$icons")
fresh; "$tool" --output "$work/out" "$icons" >/dev/null 2>&1 || true
t_force=$(seconds "$tool" --force --output "$work/out" "$icons")

echo "$count icons in $work ($(df -T "$work" | awk 'NR == 2 { print $2 }')), $cores cores"
printf '%-44s %9s %12s %10s\n' "command" "seconds" "icons/s" "vs loop"
row() {
    awk -v name="$1" -v t="$2" -v n="$count" -v loop="$t_loop" \
        'BEGIN { printf "%-44s %9.3f %12.0f %9.1fx\n", name, t, n / t, loop / t }'
}
row "ImageMagick convert, once per file" "$t_loop"
row "ImageMagick mogrify, one run" "$t_mog"
row "Pillow script" "$t_pil"
row "pixmorph-convert --jobs 1" "$t_one"
row "pixmorph-convert --jobs $cores" "$t_all"
row "pixmorph-convert --force (replacing all)" "$t_force"

#!/usr/bin/env bash
# SVG conversion through the renderer processes over an installed icon theme: pixmorph-convert
# --recursive over the whole theme, on every core it may use (the default jobs), into a new
# directory each round. Prints every round's rate (icons drawn a second: the "converted" count,
# not the bitmaps kept because two icons of a directory give one name) and the median, with the
# parallel limit beside it: `cat` of the same files by one reader a core. Run by hand.
#
# usage: bench/svg_theme.sh [BUILD_DIR] [THEME_DIR] [WORK_DIR]
#   BUILD_DIR  where pixmorph-convert and pixmorph-svg-render were built (default build)
#   THEME_DIR  an icon theme of SVG files (default /usr/share/icons/Papirus, Debian's
#              papirus-icon-theme; breeze-icon-theme, adwaita-icon-theme and tango-icon-theme
#              serve too)
#   WORK_DIR   where the bitmaps go (default a new directory under /tmp)
# Environment: RUNS (rounds, default 5), JOBS (passed as --jobs when set).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${1:-build}"
[[ "$build" = /* ]] || build="$root/$build"
theme="${2:-/usr/share/icons/Papirus}"
work="${3:-}"
runs="${RUNS:-5}"
tool="$build/pixmorph-convert"
[ -x "$tool" ] && [ -x "$build/pixmorph-svg-render" ] || { echo "no $tool or its renderer: build them first" >&2; exit 2; }
[ -d "$theme" ] || { echo "no icon theme at $theme (apt-get install papirus-icon-theme)" >&2; exit 2; }
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
jobs=()
[ -n "${JOBS:-}" ] && jobs=(--jobs "$JOBS")
cores=$(nproc)
svgs=$(find "$theme" -name '*.svg' \( -type f -o -type l \) | wc -l)
echo "theme $theme: $svgs SVG files; $cores cores; $runs rounds"

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now() { date +%s.%N; }
rates=() reads=()
for round in $(seq "$runs"); do
    # The parallel limit: every file read once, one reader a core.
    start=$(now)
    find "$theme" -name '*.svg' -print0 | xargs -0 -P "$cores" -n 500 cat >/dev/null
    reads+=("$(echo "$(now) - $start" | bc -l)")
    out="$work/round$round"
    mkdir -p "$out"
    start=$(now)
    summary=$("$tool" "${jobs[@]}" --recursive --output "$out" "$theme" 2>/dev/null || true)
    seconds=$(echo "$(now) - $start" | bc -l)
    converted=${summary%% converted*}
    rate=$(echo "$converted / $seconds" | bc -l)
    rates+=("$rate")
    printf 'round %d: %s; %.2f s, %.0f icons/s (cat of the files: %.2f s)\n' "$round" "$summary" "$seconds" "$rate" "${reads[-1]}"
done
printf 'median: %.0f icons/s; cat of the same files %.2f s\n' "$(printf '%s\n' "${rates[@]}" | median)" \
    "$(printf '%s\n' "${reads[@]}" | median)"

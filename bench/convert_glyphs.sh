#!/usr/bin/env bash
# Times what pixmorph-convert's outputs beyond one glyph a picture cost against the plain run on
# the same pictures, in alternating rounds: three sizes in one run, four-state strips, a sheet,
# and for comparison three runs of one size each. Prints the median wall time of each, its ratio
# to the plain run, and the median processor time (user and system) with its ratio. Run by hand
# on a release build.
#
# usage: bench/convert_glyphs.sh [BUILD_DIR] [COUNT] [WORK_DIR] [SET]
#   BUILD_DIR  where pixmorph-convert was built (default build)
#   COUNT      number of pictures (default 2080)
#   WORK_DIR   where the pictures and outputs go (default a new directory under /tmp)
#   SET        "generated" (icons as bench/convert_compare.sh makes them; the default),
#              "tango": the PNG and SVG icons of the Tango theme in /usr/share/icons/Tango,
#              copied round to COUNT files, or "tango-svg": its SVG icons alone
# Environment: RUNS (rounds, default 5).
# Every run writes into a directory of its own, kept until the end (see HACKING.md on timing
# file writes on ext4).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${1:-build}"
[[ "$build" = /* ]] || build="$root/$build"
count="${2:-2080}"
work="${3:-}"
set_kind="${4:-generated}"
runs="${RUNS:-5}"
tool="$build/pixmorph-convert"
[ -x "$tool" ] || { echo "no $tool: build it first" >&2; exit 2; }
python="${PYTHON:-/usr/bin/python3}"

if [ -z "$work" ]; then
    work="$(mktemp -d /tmp/pixmorph-glyphs-bench.XXXXXX)"
    trap 'rm -rf "$work"' EXIT
else
    mkdir -p "$work"
fi
pictures="$work/pictures"
rm -rf "$pictures" "$work/runs"
mkdir -p "$pictures"
if [ "$set_kind" = tango ] || [ "$set_kind" = tango-svg ]; then
    kinds=(-name '*.svg')
    [ "$set_kind" = tango ] && kinds=(\( -name '*.png' -o -name '*.svg' \))
    mapfile -t found < <(find /usr/share/icons/Tango -type f "${kinds[@]}" | sort)
    [ "${#found[@]}" -gt 0 ] || { echo "no Tango icons in /usr/share/icons/Tango" >&2; exit 2; }
    for ((i = 0; i < count; i++)); do
        f="${found[i % ${#found[@]}]}"
        cp "$f" "$pictures/p$i.${f##*.}"
    done
    set_kind="$set_kind (${#found[@]} distinct icons of the Tango theme)"
else
    "$python" "$here/convert_make_icons.py" "$pictures" "$count"
fi
fs_type="$(df -T "$work" | awk 'NR == 2 { print $2 }')"

t_one() { "$tool" --output "$1" "$pictures"; }
t_sizes() { "$tool" --size 16x16,24x24,32x32 --output "$1" "$pictures"; }
t_states() { "$tool" --states 4 --output "$1" "$pictures"; }
t_sheet() { "$tool" --size 16x16 --sheet "$1/sheet.bmp" --output "$1" "$pictures"; }
t_one16() { "$tool" --size 16x16 --output "$1" "$pictures"; }
t_three_runs() {
    mkdir -p "$1/16x16" "$1/24x24" "$1/32x32"
    for s in 16x16 24x24 32x32; do "$tool" --size "$s" --output "$1/$s" "$pictures" || true; done
}
names=(t_one t_sizes t_states t_one16 t_sheet t_three_runs)
declare -A label=(
    [t_one]="one size (32x32)" [t_sizes]="--size 16x16,24x24,32x32" [t_states]="--states 4"
    [t_one16]="one size (16x16)" [t_sheet]="--size 16x16 --sheet"
    [t_three_runs]="three runs, one size each"
)
declare -A base=([t_one]=t_one [t_sizes]=t_one [t_states]=t_one [t_one16]=t_one16 [t_sheet]=t_one16 [t_three_runs]=t_one)
declare -A wall cpu
for ((round = 0; round < runs; round++)); do
    order=("${names[@]}")
    if [ $((round % 2)) -eq 1 ]; then
        order=()
        for ((i = ${#names[@]} - 1; i >= 0; i--)); do order+=("${names[i]}"); done
    fi
    for name in "${order[@]}"; do
        out="$work/runs/$round-$name"
        mkdir -p "$out"
        sync
        start=$(date +%s.%N)
        /usr/bin/time -f "%U %S" -o "$work/time" bash -c "$(declare -f "$name"); tool='$tool' pictures='$pictures' $name '$out' || true" >/dev/null 2>&1
        end=$(date +%s.%N)
        read -r u s <"$work/time"
        wall[$name]+="$(echo "$start $end" | awk '{ printf "%.4f", $2 - $1 }') "
        cpu[$name]+="$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }') "
    done
done
rm -rf "$work/runs" "$work/time"
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A mw mc
for name in "${names[@]}"; do mw[$name]=$(median "${wall[$name]}"); mc[$name]=$(median "${cpu[$name]}"); done

echo "$count pictures, $set_kind, in $work ($fs_type), $(nproc) cores, median of $runs rounds"
printf '%-30s %9s %10s %14s %10s\n' "command" "seconds" "vs base" "cpu seconds" "vs base"
for name in "${names[@]}"; do
    b="${base[$name]}"
    awk -v n="${label[$name]} " -v t="${mw[$name]}" -v bt="${mw[$b]}" -v c="${mc[$name]}" -v bc="${mc[$b]}" -v bn="${label[$b]}" \
        'BEGIN { printf "%-30s %9.3f %9.2fx %14.2f %9.2fx   (base: %s)\n", n, t, t / bt, c, c / bc, bn }'
done

#!/usr/bin/env bash
# Times pixmorph-convert against its peers on one set of icons, in alternating rounds, and prints
# the median of every tool with its rate and its ratio to `cp -r`, to `cat` of the same files and
# to the parallel read of them (one `cat` per core, each given an equal share: the limit for a
# tool that reads on every core).
# Peers that leave their data unwritten are timed with a `sync` after them, as pixmorph-convert
# makes its bitmaps durable itself; `cp -r` is shown with and without it. Run by hand; needs the
# python3-pil package (and imagemagick for the mogrify row).
#
# usage: bench/convert_compare.sh [BUILD_DIR] [COUNT] [WORK_DIR] [SET]
#   BUILD_DIR  where pixmorph-convert was built (default build)
#   COUNT      number of icons (default 2080)
#   WORK_DIR   where the icons and outputs go (default a new directory under /tmp); its file
#              system is what the writes cost, so try tmpfs as well as a disk
#   SET        "generated" (mixed depths and sizes, a few broken; the default) or "real": the
#              *.ico files found on this system, copied round to COUNT files
# Environment: RUNS (rounds, default 5), OLD (another pixmorph-convert to time beside this one),
#   SLOW=1 (also single-process Pillow and mogrify, which take long at large counts),
#   DIRTY=MB (before every timed run, another program leaves MB of data unwritten on WORK_DIR's
#   file system, as a download or a build would: a tool that flushes the whole file system pays
#   for it, one that syncs only its own files does not), FORCE_ONLY=1 (of the runs that write new
#   files only cat, cp -r and pixmorph-convert, the bases of the replacing runs' comparison).
# Every run writes into a directory of its own, and on ext4 no output is removed before the
# end: ext4 without a journal passes over every inode freed in the last minute (six, where the
# inode's block is being written) each time it makes a file, so a tool run after another's
# output was removed would pay for that removal, a parallel writer most (up to twice the time at
# 2,080 files). The runs that replace files free the files they replace, so they come after all
# the others, in rounds of their own, alternating; `cp -r` over a copy already there is their
# peer, and the last line compares what replacing costs each against writing the files new.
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
if [ "$set_kind" = real ]; then
    mkdir -p "$icons"
    mapfile -t found < <(find / -xdev \( -path /proc -o -path "$work" -o -path /tmp -o -path /work -o -path /home \) -prune -o \
        -type f -iname '*.ico' -size -1024k -print 2>/dev/null | sort)
    [ "${#found[@]}" -gt 0 ] || { echo "no *.ico files found on this system" >&2; exit 2; }
    printf '%s\n' "${found[@]}" | "$python" -c '
import sys
out, count = sys.argv[1], int(sys.argv[2])
data = [open(p.rstrip("\n"), "rb").read() for p in sys.stdin]
for i in range(count):
    with open(f"{out}/r{i}.ico", "wb") as f:
        f.write(data[i % len(data)])
' "$icons" "$count"
    set_kind="real (${#found[@]} distinct icons found on this system)"
else
    "$python" "$here/convert_make_icons.py" "$icons" "$count"
fi
cores="$(nproc)"

fs_type="$(df -T "$work" | awk 'NR == 2 { print $2 }')"
keep_outputs=$([ "$fs_type" = ext4 ] && echo 1 || echo 0)
out=""
fresh() {
    rm -f "$work/dirty"
    out="$work/runs/$1"
    mkdir -p "$out"
    sync
}
# Another program's unwritten data, once the run's own set-up is on the disk.
dirty() {
    [ -z "${DIRTY:-}" ] || dd if=/dev/urandom of="$work/dirty" bs=1M count="$DIRTY" status=none
}

# The tools, each run into an empty directory $out of its own (the forced ones into a full one).
t_cat() { find "$icons" -name '*.ico' -exec cat {} + >/dev/null; }
t_pcat() { find "$icons" -name '*.ico' -print0 | xargs -0 -P "$cores" -n $(( (count + cores - 1) / cores )) cat >/dev/null; }
t_cp() { cp -r "$icons" "$out/copy"; }
t_cp_sync() { cp -r "$icons" "$out/copy" && sync; }
# cp -r over a copy already there: what replacing the same files costs a plain copier, which
# overwrites each file in place (no file is ever whole and new under its name, as ours is).
t_cp_over() { cp -r "$icons/." "$out/copy/"; }
t_pillow() { find "$icons" -name '*.ico' -print0 | xargs -0 -n 100000 "$python" "$here/convert_pillow.py" "$out" 32 32 || true; sync; }
t_pillow_n() {
    find "$icons" -name '*.ico' -print0 |
        xargs -0 -P "$cores" -n $(( (count + cores - 1) / cores )) "$python" "$here/convert_pillow.py" "$out" 32 32 || true
    sync
}
t_mogrify() {
    (cd "$icons" && find . -name '*.ico' -print0 | xargs -0 mogrify -path "$out" -format bmp \
        -background '#C0C0C0' -flatten -sample '32x32!' -type TrueColor) || true
    sync
}
t_ours() { "$tool" --output "$out" "$icons" || true; }
t_ours_1() { "$tool" --jobs 1 --output "$out" "$icons" || true; }
t_ours_force() { "$tool" --force --output "$out" "$icons" || true; }
t_old() { "$OLD" --output "$out" "$icons" || true; }
t_old_1() { "$OLD" --jobs 1 --output "$out" "$icons" || true; }
t_old_force() { "$OLD" --force --output "$out" "$icons" || true; }

names=(t_cat t_pcat t_cp t_cp_sync t_pillow_n t_ours t_ours_1)
[ -n "${FORCE_ONLY:-}" ] && names=(t_cat t_pcat t_cp t_ours)
[ -n "${SLOW:-}" ] && names+=(t_pillow)
# The mogrify row only where ImageMagick is installed: a missing command would time as instant.
[ -n "${SLOW:-}" ] && command -v mogrify >/dev/null && names+=(t_mogrify)
[ -n "${OLD:-}" ] && [ -z "${FORCE_ONLY:-}" ] && names+=(t_old t_old_1)
forced=(t_ours_force t_cp_over)
[ -n "${OLD:-}" ] && forced+=(t_old_force)
declare -A label=(
    [t_cat]="cat of the icons" [t_pcat]="cat of the icons, $cores at once" [t_cp]="cp -r" [t_cp_sync]="cp -r; sync"
    [t_pillow]="Pillow, one process; sync" [t_pillow_n]="Pillow, $cores processes; sync"
    [t_mogrify]="ImageMagick mogrify; sync"
    [t_ours]="pixmorph-convert" [t_ours_1]="pixmorph-convert --jobs 1"
    [t_ours_force]="pixmorph-convert --force (replacing all)" [t_cp_over]="cp -r over the same files"
    [t_old]="before: pixmorph-convert" [t_old_1]="before: --jobs 1" [t_old_force]="before: --force"
)
declare -A times
timed() {
    local name="$1" start end
    fresh "$2-$name"
    case "$name" in
    *force) "$tool" --output "$out" "$icons" >/dev/null 2>&1 || true; sync ;;
    t_cp_over) cp -r "$icons" "$out/copy"; sync ;;
    esac
    dirty
    start=$(date +%s.%N)
    "$name" >/dev/null 2>&1
    end=$(date +%s.%N)
    times[$name]+="$(echo "$start $end" | awk '{ printf "%.4f", $2 - $1 }') "
    [ "$keep_outputs" = 1 ] || rm -rf "$out"
}
rm -rf "$work/runs"
for ((round = 0; round < runs; round++)); do
    for name in "${names[@]}"; do timed "$name" "$round"; done
done
for ((round = 0; round < runs; round++)); do
    order=("${forced[@]}")
    # Alternating: every other round runs them in the reverse order.
    if [ $((round % 2)) -eq 1 ]; then
        order=()
        for ((i = ${#forced[@]} - 1; i >= 0; i--)); do order+=("${forced[i]}"); done
    fi
    for name in "${order[@]}"; do timed "$name" "$round"; done
done
rm -rf "$work/runs" "$work/dirty"
names+=("${forced[@]}")
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A med
for name in "${names[@]}"; do med[$name]=$(median "${times[$name]}"); done

echo "$count icons, $set_kind, in $work ($fs_type), $cores cores, median of $runs rounds${DIRTY:+, $DIRTY MB left unwritten by another program before each run}, $([ "$keep_outputs" = 1 ] && echo "outputs kept until the end" || echo "each output removed after its run")"
printf '%-44s %9s %10s %9s %9s %9s\n' "command" "seconds" "icons/s" "vs cp -r" "vs cat" "vs pcat"
for name in "${names[@]}"; do
    awk -v name="${label[$name]}" -v t="${med[$name]}" -v n="$count" -v cp="${med[t_cp]}" -v cat="${med[t_cat]}" -v pcat="${med[t_pcat]}" \
        'BEGIN { printf "%-44s %9.3f %10.0f %8.2fx %8.2fx %8.2fx\n", name, t, n / t, cp / t, cat / t, pcat / t }'
done
awk -v ours="${med[t_ours]}" -v forced="${med[t_ours_force]}" -v cp="${med[t_cp]}" -v over="${med[t_cp_over]}" \
    'BEGIN { printf "replacing every file, time / time writing them new: pixmorph-convert --force %.2fx, cp -r %.2fx\n", forced / ours, over / cp }'

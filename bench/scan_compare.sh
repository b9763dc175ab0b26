#!/usr/bin/env bash
# Times the main window's first scan as a user meets it: the program is launched with a settings
# file naming a directory of icons, under its own Xvfb display, and the time until its window is
# mapped (which happens once the show step has scanned the directory) is taken, less the time of
# a start on an empty directory that has a drive of its own (so that nothing beside it is read).
# Against it, in the same runs: `cat` of the same files, one `cat` for all of them and one per
# core (`xargs -P`, each reader given an equal share), the latter the limit for a program that
# reads on every core. Every figure is the median of RUNS runs, programs and peers alternating.
# Memory is the peak resident size of the program, less that of the empty start, per catalogue
# entry.
#
# With -s, the start-up itself: a start on an empty directory on a drive of its own, against one
# on an empty directory beside the folders of the chosen sizes and one on a 9-icon folder beside
# them (what the tree pays for the folders it shows, and nothing should).
#
# usage: bench/scan_compare.sh [-r RUNS] [-n "5000 20000 ..."] [-p] [-m] [-s] PROGRAM...
#   PROGRAM  a built pixmorph (build/pixmorph; several are compared side by side)
#   -r RUNS  runs of each (default 5)
#   -n SIZES directory sizes in icons (default "5000 20000 50000 100000")
#   -p       also the folder of 3,000 icons with 256 x 256 PNG entries
#   -m       also the folder of 3,000 icons each at 16, 32, 48 and 256 pixels
#   -s       only the start-up beside the folders (see above)
# Needs Xvfb and a C compiler with the X11 headers (libx11-dev). WORK (default a new directory
# under /tmp) holds the icons; its file system is what the reads cost.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
runs=5
sizes="5000 20000 50000 100000"
png=0
multi=0
startup=0
while getopts "r:n:pms" opt; do
    case "$opt" in
    r) runs="$OPTARG" ;;
    n) sizes="$OPTARG" ;;
    p) png=1 ;;
    m) multi=1 ;;
    s) startup=1 ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { sed -n '2,27p' "$0" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "needs Xvfb" >&2; exit 2; }

work="${WORK:-$(mktemp -d /tmp/pixmorph-scan-bench.XXXXXX)}"
mkdir -p "$work"
display=":${DISPLAY_NUMBER:-218}"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$work/run" QT_LOGGING_RULES="qt.gui.imageio=false"
mkdir -p -m 700 "$work/run"
cc -O2 -o "$work/launch_wait" "$here/scan_launch_wait.c" -lX11
for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done

# Each program runs as a copy with its own settings file beside it (the settings file is the
# executable's path with ".ini"); drive c: is the work directory, drive e: holds only the empty
# start's directory.
export PIXMORPH_DRIVES="c=$work/dirs;e=$work/alone"
mkdir -p "$work/dirs/empty" "$work/alone/empty"
cores="$(nproc)"
names=()
i=0
for p in "$@"; do
    i=$((i + 1))
    mkdir -p "$work/prog$i"
    cp "$p" "$work/prog$i/pixmorph"
    names+=("$p")
done

make_dir() { # name count [png256]
    [ -d "$work/dirs/$1" ] || python3 "$here/scan_make_icons.py" "$work/dirs/$1" "$2" ${3:-} >&2
}
launch() { # program-index dir [drive] -> "seconds KiB"
    printf '[General]\nSrcDirectory=%s:\\%s\n' "${3:-c}" "$2" >"$work/prog$1/pixmorph.ini"
    "$work/launch_wait" "$work/prog$1/pixmorph"
}
cat_files() { # dir [readers] -> seconds
    local start end per
    per=$(( ($(find "$work/dirs/$1" -name '*.ico' | wc -l) + ${2:-1} - 1) / ${2:-1} ))
    start=$(date +%s.%N)
    find "$work/dirs/$1" -name '*.ico' -print0 | xargs -0 -P "${2:-1}" -n "$per" cat >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure() { # dir count label
    local dir="$1" count="$2" label="$3" r p
    # Warm the page cache, so that every run reads from memory as the second look at a folder does.
    cat_files "$dir" >/dev/null
    : >"$work/cat.t"
    : >"$work/pcat.t"
    for p in $(seq ${#names[@]}); do : >"$work/p$p.t" >"$work/p$p.m" >"$work/e$p.t" >"$work/e$p.m"; done
    for r in $(seq "$runs"); do
        for p in $(seq ${#names[@]}); do
            read -r t m < <(launch "$p" empty e)
            echo "$t" >>"$work/e$p.t"
            echo "$m" >>"$work/e$p.m"
            read -r t m < <(launch "$p" "$dir")
            echo "$t" >>"$work/p$p.t"
            echo "$m" >>"$work/p$p.m"
        done
        cat_files "$dir" >>"$work/cat.t"
        echo >>"$work/cat.t"
        cat_files "$dir" "$cores" >>"$work/pcat.t"
        echo >>"$work/pcat.t"
    done
    local catm pcatm
    catm=$(median <"$work/cat.t")
    pcatm=$(median <"$work/pcat.t")
    for p in $(seq ${#names[@]}); do
        local et pt em pm
        et=$(median <"$work/e$p.t")
        pt=$(median <"$work/p$p.t")
        em=$(median <"$work/e$p.m")
        pm=$(median <"$work/p$p.m")
        awk -v n="$count" -v label="$label" -v et="$et" -v pt="$pt" -v em="$em" -v pm="$pm" -v c="$catm" -v pc="$pcatm" -v name="${names[$((p - 1))]}" \
            'BEGIN { s = pt - et; printf "%-9s %-32s %8.3f %8.3f %8.3f %8.3f %8.2f %8.2f %9.2f\n", label, name, pt, s, c, pc, s / c, s / pc, (pm - em) / n }'
    done
}

# Start-ups: alone on drive e:, beside the folders on drive c:, and a 9-icon folder beside them.
measure_startup() {
    local r p kind
    make_dir nine 9
    for p in $(seq ${#names[@]}); do : >"$work/alone$p.t" >"$work/beside$p.t" >"$work/nine$p.t"; done
    for r in $(seq "$runs"); do
        for p in $(seq ${#names[@]}); do
            read -r t _ < <(launch "$p" empty e)
            echo "$t" >>"$work/alone$p.t"
            read -r t _ < <(launch "$p" empty)
            echo "$t" >>"$work/beside$p.t"
            read -r t _ < <(launch "$p" nine)
            echo "$t" >>"$work/nine$p.t"
        done
    done
    printf '%-32s %10s %10s %10s %8s %8s\n' program "alone s" "beside s" "9 icons s" beside/a "9/alone"
    for p in $(seq ${#names[@]}); do
        awk -v a="$(median <"$work/alone$p.t")" -v b="$(median <"$work/beside$p.t")" -v c="$(median <"$work/nine$p.t")" -v name="${names[$((p - 1))]}" \
            'BEGIN { printf "%-32s %10.4f %10.4f %10.4f %8.2f %8.2f\n", name, a, b, c, b / a, c / a }'
    done
}

if [ "$startup" = 1 ]; then
    for n in $sizes; do make_dir "n$n" "$n"; done
    echo "start-up beside folders of $sizes icons, $(df -T "$work" | awk 'NR == 2 { print $2 }') in $work, median of $runs runs"
    measure_startup
    [ -n "${WORK:-}" ] || rm -rf "$work"
    exit 0
fi

echo "$(df -T "$work" | awk 'NR == 2 { print $2 }') in $work, $cores cores, median of $runs runs; pcat: one cat per core"
printf '%-9s %-32s %8s %8s %8s %8s %8s %8s %9s\n' icons program "launch s" "scan s" "cat s" "pcat s" scan/cat scan/pcat KiB/entry
for n in $sizes; do
    make_dir "n$n" "$n"
    measure "n$n" "$n" "$n"
done
if [ "$png" = 1 ]; then
    make_dir png3000 3000 png256
    measure png3000 3000 "png3000"
fi
if [ "$multi" = 1 ]; then
    make_dir multi3000 3000 multisize
    measure multi3000 3000 "multi3000"
fi
[ -n "${WORK:-}" ] || rm -rf "$work"

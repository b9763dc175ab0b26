#!/usr/bin/env bash
# Time and peak memory of one file each for the hostile inputs reading must survive.
#   bench/hostile.sh BUILD_DIR [WORK_DIR]
# BUILD_DIR holds pixmorph-convert and bench/bench_hostile. Each case runs under
# /usr/bin/time -v on one core (taskset -c 0) and prints its wall time, its processor time (user
# and system; the wall time also holds the wait for the glyph file to reach the disk), peak RSS
# and what the program said.
set -euo pipefail
build=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
mkdir -p "$work"
"$build/bench/bench_hostile" make "$work"

run() { # name, command...
    local name=$1
    shift
    local log="$work/$name.time"
    local said
    said=$(taskset -c 0 /usr/bin/time -v -o "$log" "$@" 2>&1 | head -c 300 | tr '\n' ' ') || true
    local wall rss cpu
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
    cpu=$(awk -F': ' '/User time|System time/ { t += $2 } END { printf "%.2f", t }' "$log")
    printf '%-10s %10s %8s s %9d MB   %s\n' "$name" "$wall" "$cpu" $((rss / 1024)) "$said"
}

printf '%-10s %10s %10s %12s   %s\n' case wall cpu peak output
for c in pagemap sparse ztxt mono pngpal pngrgba pngtail pngtail5; do
    rm -rf "$work/out-$c"
    mkdir -p "$work/out-$c"
    run "$c" "$build/pixmorph-convert" --jobs 1 --output "$work/out-$c" "$work/$c"
done
run monobmp "$build/bench/bench_hostile" catalogue "$work/monobmp/m.bmp"
run bitmap "$build/bench/bench_hostile" bitmap "$work/monobmp/m.bmp"
run bmp32cat "$build/bench/bench_hostile" catalogue "$work/bmp32/b.bmp"
run bmp32 "$build/bench/bench_hostile" bitmap "$work/bmp32/b.bmp"

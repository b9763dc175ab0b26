# Shared start of the end-to-end scripts (sourced; not a test of its own): skip, with exit status 77
# that ctest shows as skipped, without the test display or the tools; use that display only, and
# give the script a work directory that goes away with it, together with the program it started ($pid).
if [ -z "${PIXMORPH_E2E_DISPLAY:-}" ]; then
    echo "SKIP: PIXMORPH_E2E_DISPLAY is not set (scripts/test starts a display for this test)"
    exit 77
fi
for tool in xdotool python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
export DISPLAY="$PIXMORPH_E2E_DISPLAY"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/stderr.txt" ] && cat "$work/stderr.txt" >&2
    exit 1
}

# Starts the copy of the program in $work/bin on the drive table $drives (c=$work/c unless the
# script sets it) and waits for its main window, whose id goes to $win.
caption="Icon-to-Bitmap  Conversion Tool from Morvane"
start_program() {
    PIXMORPH_DRIVES="${drives:-c=$work/c}" "$work/bin/pixmorph" 2>"$work/stderr.txt" &
    pid=$!
    win=$(timeout 20 xdotool search --sync --name "^${caption}\$" | head -1)
    [ -n "$win" ] || fail "no window with the caption \"$caption\""
}

# Closes the program through caption-bar button 6, the last at the bar's right end, and fails
# unless it ends, with status 0.
close_program() {
    xdotool mousemove --window "$win" 550 18 click 1
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "the program is still running after the close button"
    fi
    wait "$pid"
    local status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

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

e2e_dir=$(dirname "${BASH_SOURCE[0]}")
source "$e2e_dir/../support/work_dir.bash"
# The scripts' python code imports the image writer, fixtures.py, from here.
export PYTHONPATH="$e2e_dir${PYTHONPATH:+:$PYTHONPATH}"

# A copy of the program ($program) in $work/bin, with a settings file beside it that opens
# c:\icons at 120,80; each argument is one more setting for it.
# shellcheck disable=SC2120 # the settings are optional
install_program() {
    mkdir -p "$work/bin" "$work/c/icons"
    cp "$program" "$work/bin/pixmorph"
    {
        printf '[General]\r\nSrcDirectory=c:\\icons\r\n'
        for setting in "$@"; do printf '%s\r\n' "$setting"; done
        printf 'Left=120\r\nTop=80\r\n'
    } >"$work/bin/pixmorph.ini"
}

# Writes a 32 x 32 32-bit icon of one colour, RRGGBB ($2), without transparent pixels to $1.
solid_icon() { python3 "$e2e_dir/fixtures.py" solid-icon "$1" "$2"; }

# Starts the copy of the program in $work/bin on the drive table $drives (c=$work/c unless the
# script sets it) and waits for its main window, whose id goes to $win.
caption="Icon-to-Bitmap  Conversion Tool from Morvane"
start_program() {
    PIXMORPH_DRIVES="${drives:-c=$work/c}" "$work/bin/pixmorph" 2>"$work/stderr.txt" &
    pid=$!
    win=$(timeout 20 xdotool search --sync --name "^${caption}\$" | head -1)
    if [ -z "$win" ]; then
        # Where the program is and what it waits for, so that a start that hangs can be told
        # from one that is only slow.
        if kill -0 "$pid" 2>/dev/null && command -v gdb >/dev/null; then
            gdb -p "$pid" -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E '^(Thread|#)' >&2
        fi
        fail "no window with the caption \"$caption\""
    fi
}

# The visible window of that exact name, once it is up and stays up (a window may be made again
# while it is being shown).
wait_window() {
    local w
    for _ in $(seq 100); do
        for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
            if xdotool getwindowgeometry "$w" >/dev/null 2>&1; then
                sleep 0.2
                if xdotool getwindowgeometry "$w" >/dev/null 2>&1; then
                    echo "$w"
                    return 0
                fi
            fi
        done
        sleep 0.1
    done
    return 1
}
# Whether a window of that exact name is visible.
shown() { [ -n "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]; }
# Waits up to three seconds for no window of that exact name to be visible.
wait_gone() {
    for _ in $(seq 30); do
        shown "$1" || return 0
        sleep 0.1
    done
    ! shown "$1"
}

# The main window's screen position goes to $left and $top.
window_position() {
    local geometry
    geometry=$(xdotool getwindowgeometry "$win")
    left=$(echo "$geometry" | sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1/p')
    top=$(echo "$geometry" | sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\2/p')
    [ -n "$left" ] && [ -n "$top" ] || fail "no window position in: $geometry"
}

# Window coordinates: the frame is 4 pixels, the caption bar 30; the client area starts at 4,34.
# The middle of the grid's first cell (the grid lies at 130,35 of the client area, inside its
# 2-pixel edge).
first_cell_x=$((4 + 132 + 24))
first_cell_y=$((34 + 37 + 18))
# The pointer rests a moment before the click, as a user's does, so that the window has seen it
# arrive.
click() { # x y in window coordinates
    xdotool mousemove --window "$win" "$1" "$2"
    sleep 0.2
    xdotool click 1
    sleep 0.3
}
# The colour on the screen at a window point, as RRGGBB, read from the display itself.
colour_at() { python3 "$e2e_dir/x11screen.py" pixel "$((left + $1))" "$((top + $2))"; }
# The middle of the first cell's picture: the icon drawn at its size, or the bitmap stretched.
thumbnail() { colour_at "$first_cell_x" "$first_cell_y"; }
# Waits up to three seconds for the first thumbnail to show colour $1 ($2 says when, on failure).
expect_thumbnail() {
    local seen=""
    for _ in $(seq 30); do
        seen=$(thumbnail) || fail "cannot read the screen"
        [ "$seen" = "$1" ] && return 0
        sleep 0.1
    done
    fail "$2: the first thumbnail is $seen, not $1"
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

#!/usr/bin/env bash
# End-to-end: the program under a window manager that frames every window (twm, which ignores the
# no-frame hint). Drags of the program's own caption bar must move the window exactly as far as
# the pointer, drag after drag; the instruction pop-up must be transient for the main window and
# kept off task bars and pagers; a dialog must be transient for the main window that opened it,
# and a click on its background must leave the keyboard with its field.
# Arguments: the built pixmorph, the source directory.
set -uo pipefail
program="$1"

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.bash"
for tool in twm xprop xwininfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

# twm places a window that names no position of its own where the user clicks; every window here
# names one. The window manager goes with the script.
printf 'NoGrabServer\nRandomPlacement\n' >"$work/twmrc"
twm -f "$work/twmrc" >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; cleanup' EXIT
for _ in $(seq 50); do
    xprop -root _MIT_PRIORITY_COLORS >/dev/null 2>&1 && break # a property twm sets on the root
    sleep 0.1
done

# The main window's place on the screen, in $left and $top (xdotool's geometry counts a
# reparenting window manager's frame twice).
window_position() {
    local info
    info=$(xwininfo -id "$win") || fail "no window $win"
    left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
}

install_program
solid_icon "$work/c/icons/Apple.ico" ff0000
start_program
# Mapped inside twm's frame, below its title bar.
for _ in $(seq 30); do
    window_position
    [ "$top" -gt 80 ] && break
    sleep 0.1
done
sleep 0.5
window_position
echo "window at $left,$top"

# Drags on the caption bar, in steps as a hand moves; each must move the window by the pointer's way.
drag() { # dx dy
    local x=$((left + 200)) y=$((top + 15)) i
    xdotool mousemove "$x" "$y"
    sleep 0.2
    xdotool mousedown 1
    for i in 1 2 3 4; do
        xdotool mousemove $((x + $1 * i / 4)) $((y + $2 * i / 4))
        sleep 0.1
    done
    xdotool mouseup 1
    sleep 0.5
}
for step in "20 20" "-35 10"; do
    read -r dx dy <<<"$step"
    was_left=$left was_top=$top
    drag "$dx" "$dy"
    window_position
    [ "$left" -eq $((was_left + dx)) ] && [ "$top" -eq $((was_top + dy)) ] ||
        fail "a drag by $dx,$dy moved the window from $was_left,$was_top to $left,$top"
done

# The instruction pop-up: caption-bar button 5.
click 508 18
popup=$(wait_window RopInst) || fail "the instruction pop-up did not open"
props=$(xprop -id "$popup" WM_TRANSIENT_FOR _NET_WM_STATE)
echo "$props"
grep -q "WM_TRANSIENT_FOR(WINDOW): window id # $(printf '0x%x' "$win")\$" <<<"$props" ||
    fail "the pop-up is not transient for the main window ($(printf '0x%x' "$win"))"
grep -q "_NET_WM_STATE_SKIP_TASKBAR" <<<"$props" && grep -q "_NET_WM_STATE_SKIP_PAGER" <<<"$props" ||
    fail "the pop-up is not kept off task bars and pagers"
# Keys go where the window manager sends them, as a user's do (twm: under the pointer).
xdotool key Escape 2>/dev/null
wait_gone RopInst || fail "a key did not close the pop-up"

# The new-directory button's dialog: transient for the main window; after a click on its
# background, typed keys still reach its field, whose text names the directory made.
click $((4 + 116 + 23)) $((34 + 2 + 15))
dialog=$(wait_window "Add a Directory") || fail "the Add a Directory dialog did not open"
props=$(xprop -id "$dialog" WM_TRANSIENT_FOR)
grep -q "window id # $(printf '0x%x' "$win")\$" <<<"$props" ||
    fail "the dialog is not transient for the main window: $props"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove --window "$dialog" $((WIDTH - 4)) 4 click 1
sleep 0.3
# The field's text came selected: the typed name replaces it.
xdotool type --delay 20 "made" 2>/dev/null
xdotool key Return 2>/dev/null
wait_gone "Add a Directory" || fail "Enter did not close the dialog"
for _ in $(seq 30); do
    [ -d "$work/c/icons/made" ] && break
    sleep 0.1
done
[ -d "$work/c/icons/made" ] || fail "the keys typed after a click on the dialog's background were lost"

close_program
echo "PASS"

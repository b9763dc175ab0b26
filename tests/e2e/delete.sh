#!/usr/bin/env bash
# End-to-end: deleting an icon through the confirmation box. A copy of the built program with a
# settings file beside it runs on a drive table over a fixture tree under the test display; the
# first icon is clicked, the delete button pressed and the question answered with Enter (Yes is
# the default button). The icon's file must be gone, the other one kept, and the program must end
# cleanly through its close button.
#
# Files that make one entry ("logo.v2.ico" is shown as "logo", beside "logo.ico") must be asked
# about and deleted by their own name. The question is read off the screen: the box that asks
# about "logo.ico" alone is the reference, and a question about another file looks different.
# Arguments: the built pixmorph, the source directory.
set -uo pipefail
program="$1"

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.bash"

install_program

# 32 x 32 1-bit icons, written from the file format.
make_icons() { # names...
    python3 - "$work" "$@" <<'PY'
import sys
from fixtures import write_ico
for name in sys.argv[2:]:
    write_ico(sys.argv[1] + '/c/icons/' + name, 1, b'\xff' * (4 * 32), b'\x00' * (4 * 32),
              palette=bytes((0, 0, 0, 0, 0, 0, 255, 0)))
PY
}


# A digest of what window $1 shows, read from the display itself.
window_digest() { python3 "$e2e_dir/x11screen.py" digest "$1"; }

# Starts the program on c:\icons, selects the first cell, presses the delete button and answers
# the question with Enter; the question's digest goes to $question. The program is closed again
# and must end cleanly.
delete_first() {
    start_program
    click "$first_cell_x" "$first_cell_y"
    # The delete button.
    click $((4 + 239 + 23)) $((34 + 2 + 15))
    local confirm
    confirm=$(wait_window Confirm) || fail "no confirmation box after the delete button"
    sleep 0.3
    question=$(window_digest "$confirm") || fail "cannot read the confirmation box"
    xdotool key --window "$confirm" Return
    sleep 0.5
    close_program
}
present() { [ -e "$work/c/icons/$1" ]; }

make_icons Apple.ico zebra.ico
delete_first
present Apple.ico && fail "Apple.ico is still there after the confirmed delete"
present zebra.ico || fail "zebra.ico went as well"
rm -f "$work/c/icons/"*

# The reference: the question about logo.ico.
make_icons logo.ico
delete_first
reference="$question"
present logo.ico && fail "logo.ico is still there after the confirmed delete"

# A lone long name is asked about, and deleted, as itself.
make_icons logo.v2.ico
delete_first
present logo.v2.ico && fail "logo.v2.ico is still there after the confirmed delete"
[ "$question" != "$reference" ] || fail "the question for logo.v2.ico asked about logo.ico"

# One entry of two files, in both orders of making them: the file asked about is the one that
# goes, and the other stays.
for order in "logo.v2.ico logo.ico" "logo.ico logo.v2.ico"; do
    # shellcheck disable=SC2086
    make_icons $order
    delete_first
    if present logo.ico && ! present logo.v2.ico; then
        [ "$question" != "$reference" ] || fail "($order) asked about logo.ico, deleted logo.v2.ico"
    elif present logo.v2.ico && ! present logo.ico; then
        [ "$question" = "$reference" ] || fail "($order) did not ask about logo.ico, but deleted it"
    else
        fail "($order) not exactly one of logo.ico and logo.v2.ico went"
    fi
    rm -f "$work/c/icons/"*
done
echo "PASS"

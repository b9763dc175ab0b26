# Shared start of the end-to-end scripts (sourced; not a test of its own): skip without the test
# display or the tools, use that display only, and give the script a work directory that goes
# away with it, together with the program it started ($pid).
if [ -z "${PIXMORPH_E2E_DISPLAY:-}" ]; then
    echo "SKIP: PIXMORPH_E2E_DISPLAY is not set (scripts/test starts a display for this test)"
    exit 0
fi
for tool in xdotool python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 0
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

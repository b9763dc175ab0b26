# Sourced by the test scripts: a work directory that goes away with the script, together with the
# program it started ($pid), and fail, which also shows what that program wrote to stderr.txt.
# shellcheck shell=bash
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

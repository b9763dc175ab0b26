#!/usr/bin/env bash
# The commands the README and HACKING.md show, run as they are written from the root of the tree:
# those that configure, build and test the development tree (cmake, ctest and the programs under
# build/), which are quick once scripts/test has built it. The others start a window, install,
# or are scripts/test's own steps. A command fails the check when it fails, and a test program
# whose --gtest_filter chooses no test fails it as well, since gtest reports that as a success.
# Arguments: the root of the tree.
set -uo pipefail
root="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0 ran=0
for guide in README.md HACKING.md; do
    while IFS= read -r line; do
        command=${line#    }
        # The program named after any NAME=value settings in front of it.
        read -ra words <<<"$command"
        program=""
        for word in "${words[@]}"; do
            [[ "$word" =~ ^[A-Za-z_][A-Za-z0-9_]*= ]] || { program=$word; break; }
        done
        case "$program" in cmake | ctest | build/*) ;; *) continue ;; esac
        ran=$((ran + 1))
        if ! (cd "$root" && bash -c "$command") >"$work/out.txt" 2>&1; then
            tail -30 "$work/out.txt" >&2
            echo "FAIL: $guide: $command" >&2
            status=1
        elif [[ "$command" == *--gtest_filter* ]] && ! grep -Eq '^\[=+\] [1-9][0-9]* tests? from' "$work/out.txt"; then
            echo "FAIL: $guide: $command chooses no test" >&2
            status=1
        fi
    done < <(grep '^    [^ ]' "$root/$guide")
done
[ "$ran" -gt 0 ] || { echo "FAIL: no command of the guides was run" >&2; exit 1; }
[ "$status" -eq 0 ] && echo "guides: $ran commands run as written"
exit $status

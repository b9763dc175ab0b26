# Shared by scripts/run and scripts/test: what the project needs from Debian 12, and the build.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PIXMORPH_BUILD_PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache python3
    qt6-base-dev qt6-qpa-plugins librsvg2-dev libpng-dev libgl-dev libvulkan-dev libxkbcommon-dev libxcb1-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation fonts-dejavu-core xfonts-base
)
PIXMORPH_RUN_PACKAGES=(xvfb x11vnc)
PIXMORPH_PACKAGE_PACKAGES=(dpkg-dev file lintian)
# python3-pil: the Pillow peer of bench/convert_compare.sh; strace: the SVG tests watch what the
# converter opens; twm: the framing window manager of tests/e2e/window_manager.sh.
PIXMORPH_TEST_PACKAGES=(clang-format strace xvfb xdotool x11vnc x11-utils twm clang libclang-rt-14-dev python3-pil
    desktop-file-utils appstream man-db "${PIXMORPH_PACKAGE_PACKAGES[@]}")

# Installs the Debian packages that are missing; as another user than root it names them and
# stops, because installing needs root.
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "PIXMORPH needs these Debian packages: ${missing[*]}" >&2
        echo "Install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -q "${missing[@]}" >/dev/null 2>&1 || {
        apt-get update -q >/dev/null
        apt-get install -y -q "${missing[@]}"
    }
}

# What lintian may report of the package at info level or above, each with its reason: one line
# "tag  reason". Anything else it reports fails the package.
PIXMORPH_LINTIAN_EXPLAINED=(
    "hardening-no-fortify-functions pixmorph-svg-render is compiled with -D_FORTIFY_SOURCE=2, but no call of its own has a buffer size the compiler knows (the package test checks that the two programs have fortified calls)"
)

# check_lintian DEB: lintian at every level (pedantic and experimental shown too); fails on an
# error, warning or info tag that PIXMORPH_LINTIAN_EXPLAINED does not explain.
check_lintian() {
    local report line tag entry explained unexplained=()
    report=$(lintian --pedantic --display-info --display-experimental --fail-on none \
        --tag-display-limit 0 "$1" 2>&1) || { echo "$report" >&2; echo "lintian did not run on $1" >&2; return 1; }
    [ -n "$report" ] && echo "$report" >&2
    while read -r line; do
        case "$line" in [EWI]:\ *) ;; *) continue ;; esac
        tag=$(cut -d' ' -f3 <<<"$line")
        explained=no
        for entry in "${PIXMORPH_LINTIAN_EXPLAINED[@]}"; do
            [ "${entry%% *}" = "$tag" ] && explained=yes
        done
        [ "$explained" = yes ] || unexplained+=("$line")
    done <<<"$report"
    if [ ${#unexplained[@]} -gt 0 ]; then
        echo "lintian reports of $1 that nothing explains (scripts/common.sh, PIXMORPH_LINTIAN_EXPLAINED):" >&2
        printf '  %s\n' "${unexplained[@]}" >&2
        return 1
    fi
}

jobs_count() {
    nproc 2>/dev/null || echo 2
}

# configure_and_build DIR [cmake options...] [-- targets...]
configure_and_build() {
    local dir="$1"; shift
    local opts=() targets=()
    while [ $# -gt 0 ]; do
        if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
        opts+=("$1"); shift
    done
    cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "${opts[@]}" >/dev/null
    if [ ${#targets[@]} -gt 0 ]; then
        cmake --build "$ROOT/$dir" -j "$(jobs_count)" --target "${targets[@]}"
    else
        cmake --build "$ROOT/$dir" -j "$(jobs_count)"
    fi
}

# Shared by run.sh and test.sh: the packages the program and its tests need
# on Debian, installed when missing, and the build.

LINKWEIR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LINKWEIR_BUILD=${LINKWEIR_BUILD:-$LINKWEIR_ROOT/build}

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libxcb1-dev libxcb-xfixes0-dev fonts-dejavu-core
    libwayland-dev libwayland-bin wayland-protocols librust-wayland-protocols-dev qt6-wayland)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xfonts-base xauth x11-utils xclip xdotool imagemagick openbox procps
    desktop-file-utils appstream libxml2-utils man-db groff-base librsvg2-bin dpkg-dev file qt6ct
    sway xwayland wl-clipboard foot weston python3 chromium)
# The peers that bench/capture_latency.sh measures the program against.
BENCH_PACKAGES=(x11-apps copyq)

install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "linkweir: these Debian packages are missing; install them first, as root:" >&2
        echo "  apt-get install -y ${missing[*]}" >&2
        return 1
    fi
    echo "linkweir: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build() {
    cmake -S "$LINKWEIR_ROOT" -B "$LINKWEIR_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
        cmake --build "$LINKWEIR_BUILD" -j "${LINKWEIR_JOBS:-$(nproc)}"
}

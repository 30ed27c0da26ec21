# Shared by run.sh and test.sh: the packages the program and its tests need
# on Debian, installed when missing, and the build.

LINKWEIR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LINKWEIR_BUILD=${LINKWEIR_BUILD:-$LINKWEIR_ROOT/build}

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libxcb1-dev libxcb-xfixes0-dev fonts-dejavu-core
    libwayland-dev libwayland-bin wayland-protocols librust-wayland-protocols-dev qt6-wayland)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xfonts-base xauth x11-utils xclip xdotool imagemagick openbox procps
    desktop-file-utils appstream libxml2-utils man-db groff-base librsvg2-bin dpkg-dev file qt6ct
    sway xwayland wl-clipboard foot weston python3 chromium clang libclang-rt-14-dev
    x11-session-utils g++-mingw-w64-x86-64-posix wine wine64 nsis
    x11-apps parcellite clipit xfce4-clipman copyq dbus-x11)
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

# Starts an X server of its own at screen size $1 (e.g. 1280x1024) in the
# background, on a display number the server picks itself, and exports
# DISPLAY once it answers. Its process id is left in XVFB_PID for the caller
# to end.
start_private_xvfb() {
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 200); do
        [ -s "$display_file" ] && break
        sleep 0.05
    done
    DISPLAY=":$(head -n 1 "$display_file")"
    export DISPLAY
    rm -f "$display_file"
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "linkweir: the private X server did not start" >&2
    return 1
}

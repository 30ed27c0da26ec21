# Shared by run.sh and test.sh: the packages the program and its tests need
# on Debian, installed when missing, the build folders, and the build.

LINKWEIR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LINKWEIR_BUILD=${LINKWEIR_BUILD:-$LINKWEIR_ROOT/build}

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libxcb1-dev libxcb-xfixes0-dev fonts-dejavu-core
    libwayland-dev libwayland-bin wayland-protocols librust-wayland-protocols-dev qt6-wayland)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xfonts-base xauth x11-utils xclip xdotool imagemagick openbox procps
    desktop-file-utils appstream libxml2-utils man-db groff-base librsvg2-bin dpkg-dev file lintian qt6ct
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
        echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
        return 1
    fi
    echo "linkweir: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The build folders in the clone are the running user's own: root's and
# another user's builds never mix in one folder, since a build folder (and
# Wine's prefix in the Windows one) works only for its owner. Root builds
# outside a clone it does not own, in /var/tmp, and leaves links to those
# folders in the clone, which the clone's owner may remove; the test
# command also does so where the unprivileged user cannot read the clone.
LINKWEIR_ELSEWHERE=/var/tmp/linkweir-build-$(printf %s "$LINKWEIR_ROOT" | md5sum | cut -c1-12)
LINKWEIR_BUILD_NOTES=()

# Makes $1 (build, build-sanitize, ... in the clone) a folder this user
# builds in, at $2 when that is elsewhere (a link to it stands in the
# clone), in the clone itself when $2 is empty. Leaves the folder to build
# in in `claimed`; fails, saying why, when the folder in the way cannot be
# made this user's.
claim_build_folder() {
    local name=$1 elsewhere=$2 place=$LINKWEIR_ROOT/$1 me owner
    me=$(id -u)
    if [ -n "$elsewhere" ]; then
        mkdir -p "$elsewhere"
        [ "$(stat -c %u "$elsewhere")" = "$me" ] || chown -R "$me:$(id -g)" "$elsewhere"
        if [ -L "$place" ] || [ ! -e "$place" ]; then
            ln -sfn "$elsewhere" "$place"
        elif [ "$(stat -c %u "$place")" = "$me" ]; then
            rm -rf "$place" && ln -s "$elsewhere" "$place"
        else
            # Another user's build: theirs to keep.
            LINKWEIR_BUILD_NOTES+=("$name/ is $(stat -c %U "$place")'s own and stays; this run built in $elsewhere")
        fi
        claimed=$elsewhere
        return 0
    fi
    if [ -L "$place" ]; then
        # A link to root's build elsewhere: made anew here.
        rm -f "$place"
    elif [ -e "$place" ] && [ "$(stat -c %u "$place")" != "$me" ]; then
        owner=$(stat -c %U "$place")
        if [ "$me" -eq 0 ]; then
            echo "linkweir: $name/ was $owner's; taking it over" >&2
            chown -R 0:0 "$place"
        elif ! rm -rf "$place" 2>/dev/null; then
            echo "linkweir: $place belongs to $owner, and $(id -un) can neither build in it nor remove it;" \
                "remove it as root (rm -rf $place) and run again" >&2
            return 1
        else
            echo "linkweir: $name/ was $owner's; made anew" >&2
        fi
    fi
    mkdir -p "$place"
    claimed=$place
}

# Root builds elsewhere in a clone that is not its own.
builds_elsewhere() {
    [ "$(id -u)" -eq 0 ] && [ "$(stat -c %u "$LINKWEIR_ROOT")" != 0 ]
}

build() {
    cmake -S "$LINKWEIR_ROOT" -B "$LINKWEIR_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
        cmake --build "$LINKWEIR_BUILD" -j "${LINKWEIR_JOBS:-$(nproc)}"
}

# A runtime folder for a program started without one (root on a console,
# say), where the system keeps them, rather than the one Qt would make in
# /tmp and leave there.
ensure_runtime_dir() {
    [ -n "${XDG_RUNTIME_DIR:-}" ] && return 0
    local dir=/run/user/$(id -u)
    if [ "$(id -u)" -eq 0 ] && [ -d /run ]; then
        mkdir -p /run/user && mkdir -p -m 700 "$dir" 2>/dev/null || return 0
    fi
    if [ -d "$dir" ] && [ -O "$dir" ] && [ "$(stat -c %a "$dir")" = 700 ]; then
        export XDG_RUNTIME_DIR=$dir
    fi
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
    # Generous: a loaded two-core machine starts it in seconds.
    for _ in $(seq 600); do
        [ -s "$display_file" ] && break
        sleep 0.05
    done
    DISPLAY=":$(head -n 1 "$display_file")"
    export DISPLAY
    rm -f "$display_file"
    for _ in $(seq 300); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "linkweir: the private X server did not answer within 60 s" >&2
    return 1
}

#!/usr/bin/env bash
# Installs what is missing, builds Linkweir with its tests and runs them all.
# Tests of the real X11 clipboard get an X server of their own (Xvfb), so
# this works on a machine without a display and leaves a desktop alone.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build

# The server picks a free display number itself and reports it.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
done
export DISPLAY=":$(head -n 1 "$display_file")"
# The clipboard would be watched through a Wayland desktop the tests run in;
# the tests that want a compositor start their own.
unset WAYLAND_DISPLAY WAYLAND_SOCKET
for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "linkweir: the test X server did not start" >&2; exit 1; }

# A private runtime directory keeps the tests' single-instance locks away
# from a copy of the program the user may be running.
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$runtime" "$display_file"' EXIT

cd "$LINKWEIR_BUILD"
ctest --output-on-failure -j "${LINKWEIR_JOBS:-$(nproc)}" "$@"

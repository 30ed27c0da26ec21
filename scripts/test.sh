#!/usr/bin/env bash
# Installs what is missing, builds Linkweir with its tests and runs them all.
# Tests of the real X11 clipboard get an X server of their own (Xvfb), so
# this works on a machine without a display and leaves a desktop alone.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build

display_number=$((90 + RANDOM % 400))
while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
    display_number=$((display_number + 1))
done
Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY=":$display_number"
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
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$runtime"' EXIT

cd "$LINKWEIR_BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"

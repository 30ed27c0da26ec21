#!/usr/bin/env bash
# How long an xclip copy waits until it is read on Wine: linkweir.exe
# against a bare Win32 clipboard listener of our own, on the same Wine
# prefix and the same private X server, in one run. xclip serves one
# transfer (-loops 1) and exits; the time is from its start to its exit.
# Short texts and 1 MB texts. Prints median and p90 per watcher and text,
# and linkweir.exe's ratio to the bare listener.
#
#   bench/windows_capture_latency.sh [copies]      (default 30 copies per text)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/latency_common.sh"
source "$LINKWEIR_ROOT/scripts/windows_tests.sh"

copies=${1:-30}
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
windows_build >/dev/null

work=$(mktemp -d)
XVFB_PID=
watcher_pid=
cleanup() {
    [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null || true
    windows_stop_wineserver
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
start_private_xvfb 1280x1024
windows_prefix
wineserver -p 2>/dev/null || true
wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1

start_watcher() {
    local command
    case $1 in
    linkweir.exe) command="$WINDOWS_BUILD/bin/linkweir.exe" ;;
    bare-listener) command="$WINDOWS_BUILD/bin/bare_win32_listener.exe" ;;
    esac
    wine "$command" >"$work/$1.log" 2>&1 &
    watcher_pid=$!
    sleep 2
}

# One copy: milliseconds from xclip's start to its exit, or "missed" when
# nobody read it within five seconds.
one_copy() { time_copy timeout 5 xclip -selection clipboard -i -loops 1 -quiet "$1"; }

for i in $(seq 0 "$copies"); do make_texts "$i"; done

watchers=(linkweir.exe bare-listener)
time_watchers "${watchers[@]}"
report_watchers bare bare-listener "${watchers[@]}"

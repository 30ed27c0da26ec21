#!/usr/bin/env bash
# How long an xclip copy waits until it is read on Wine: linkweir.exe
# against a bare Win32 clipboard listener of our own, on the same Wine
# prefix and the same private X server, in one run whose rounds take turns
# (this machine is shared and its speed wanders). xclip serves one transfer
# (-loops 1) and exits; the time is from its start to its exit. Short texts
# and 1 MB texts. Prints median and p90 per watcher and text, and
# linkweir.exe's ratio to the bare listener.
#
# Then bursts: a Windows program (windows_copier) copies 40 different
# addresses 3, 2 and 1 ms apart, and the table shows how many copies each
# watcher missed (read no text of).
#
#   bench/windows_capture_latency.sh [copies] [rounds]   (default 30 copies
#                                                          per text, 3 rounds)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/latency_common.sh"
source "$LINKWEIR_ROOT/scripts/windows_tests.sh"

total=${1:-30}
rounds=${2:-3}
copies=$(((total + rounds - 1) / rounds))
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
windows_build >/dev/null

work=$(mktemp -d)
XVFB_PID=
watcher_pid=
cleanup() {
    [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null || true
    windows_stop_wineserver
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    [ -n "${settings:-}" ] && rm -f "$settings/linkweir.ini" "$settings/linkweir.list"
    rm -rf "$work"
}
trap cleanup EXIT
start_private_xvfb 1280x1024
export HOME=$work/home
mkdir -p "$HOME"
windows_prefix
wineserver -p 2>/dev/null || true
wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
settings=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')")/Linkweir

start_watcher() {
    local command
    case $1 in
    linkweir.exe) command="$WINDOWS_BUILD/bin/linkweir.exe" ;;
    bare-listener) command="$WINDOWS_BUILD/bin/bare_win32_listener.exe" ;;
    esac
    rm -f "$settings/linkweir.list"
    wine "$command" >"$work/$1.log" 2>&1 &
    watcher_pid=$!
    sleep 2
}

# One copy: milliseconds from xclip's start to its exit, or "missed" when
# nobody read it within five seconds.
one_copy() { time_copy timeout 5 xclip -selection clipboard -i -loops 1 -quiet "$1"; }

for i in $(seq 0 "$total"); do make_texts "$i"; done

watchers=(linkweir.exe bare-listener)
for watcher in "${watchers[@]}"; do
    : >"$work/$watcher-short.times"
    : >"$work/$watcher-long.times"
done
for ((round = 0; round < rounds; round++)); do
    for watcher in "${watchers[@]}"; do
        start_watcher "$watcher"
        for size in short long; do
            time_copies "$size" "$work/round.times"
            cat "$work/round.times" >>"$work/$watcher-$size.times"
        done
        stop_watcher
    done
done
report_watchers bare bare-listener "${watchers[@]}"

# Bursts: the copies missed, per gap, over the rounds.
echo
printf '%-14s %8s %8s %8s\n' watcher "3 ms" "2 ms" "1 ms"
declare -A missed
for ((round = 0; round < rounds; round++)); do
    for watcher in "${watchers[@]}"; do
        start_watcher "$watcher"
        for gap in 3 2 1; do
            result=$(wine "$WINDOWS_BUILD/bin/windows_copier.exe" burst 40 "$gap" \
                "$([ "$watcher" = bare-listener ] && echo bare || echo linkweir)" 2>>"$work/copier.log" | tr -d '\r' || true)
            result=${result##*missed=}
            missed[$watcher-$gap]="${missed[$watcher-$gap]:-} ${result:-?}"
        done
        stop_watcher
    done
done
for watcher in "${watchers[@]}"; do
    printf '%-14s' "$watcher"
    for gap in 3 2 1; do
        printf ' %8s' "$(echo ${missed[$watcher-$gap]} | tr ' ' '/')"
    done
    echo
done
echo "(40 copies a burst; one figure a round)"

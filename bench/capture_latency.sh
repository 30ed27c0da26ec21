#!/usr/bin/env bash
# How long another program's copy waits until it is read, measured two ways
# on one private X server in one run, for Linkweir and its peers in turn
# (xclipboard, CopyQ, a bare Qt watcher):
#   xclip   xclip serves one transfer (-loops 1) and exits: the time from its
#           start to its exit, process start included;
#   owner   timed_copier takes the clipboard as a new owner for each copy and
#           times from that until its one transfer has been read;
#   stays   timed_copier copies as xclip does when it stays the owner: one
#           request at a time, any request made while it sends the text in
#           pieces lost; timed until the watcher has had all it asked for.
# Short texts and 1 MB texts (sent in pieces). Prints median and p90 per
# watcher, text and way, and each one's ratio to xclipboard; Linkweir runs
# alone and beside xclipboard. The 1 MB copy from an owner that stays is
# also given as a ratio to `xclip -o` reading the same text.
#
#   bench/capture_latency.sh [copies]      (default 30 copies per text)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/latency_common.sh"

copies=${1:-30}
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
build >/dev/null

work=$(mktemp -d)
XVFB_PID=
watcher_pid=
beside_pid=
owner_pid=
cleanup() {
    [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null || true
    [ -n "$beside_pid" ] && kill "$beside_pid" 2>/dev/null || true
    [ -n "$owner_pid" ] && kill "$owner_pid" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
start_private_xvfb 1280x1024

# Each watcher gets a home of its own, so no settings or instances are shared.
start_watcher() {
    local name=$1 home="$work/home-$1"
    mkdir -p "$home/config" "$home/runtime"
    chmod 700 "$home/runtime"
    local command
    case $name in
    linkweir) command=("$LINKWEIR_BUILD/bin/linkweir") ;;
    linkweir+xclipboard)
        xclipboard >"$work/beside.log" 2>&1 &
        beside_pid=$!
        command=("$LINKWEIR_BUILD/bin/linkweir")
        ;;
    xclipboard) command=(xclipboard) ;;
    copyq) command=(copyq) ;;
    qt-watcher) command=("$LINKWEIR_BUILD/bin/qt_clipboard_watcher") ;;
    esac
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=xcb \
        "${command[@]}" >"$work/$name.log" 2>&1 &
    watcher_pid=$!
    sleep 2
}

stop_watcher() {
    kill "$watcher_pid" 2>/dev/null || true
    for _ in $(seq 20); do
        kill -0 "$watcher_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$watcher_pid" 2>/dev/null || true
    wait "$watcher_pid" 2>/dev/null || true
    watcher_pid=
    if [ -n "$beside_pid" ]; then
        kill "$beside_pid" 2>/dev/null || true
        wait "$beside_pid" 2>/dev/null || true
        beside_pid=
    fi
}

# One copy: milliseconds from xclip's start to its exit, or "missed" when
# nobody read it within five seconds.
one_copy() { time_copy timeout 5 xclip -selection clipboard -i -loops 1 -quiet "$1"; }

for i in $(seq 0 "$copies"); do make_texts "$i"; done

watchers=(linkweir linkweir+xclipboard xclipboard qt-watcher copyq)
for watcher in "${watchers[@]}"; do
    start_watcher "$watcher"
    for size in short long; do
        time_copies "$size" "$work/$watcher-$size-xclip.times"
        "$LINKWEIR_BUILD/bin/timed_copier" "$work/$size-0.txt" "$copies" >"$work/$watcher-$size-owner.times"
        "$LINKWEIR_BUILD/bin/timed_copier" "$work/$size-0.txt" "$copies" stays >"$work/$watcher-$size-stays.times"
    done
    stop_watcher
done

# The peer of the 1 MB copy from an owner that stays: xclip -o reading it,
# process start included, from an xclip that stays.
xclip -selection clipboard -i -quiet "$work/long-0.txt" >/dev/null 2>&1 &
owner_pid=$!
sleep 0.5
: >"$work/xclip-o.times"
for _ in $(seq 1 "$copies"); do
    time_copy xclip -selection clipboard -o >>"$work/xclip-o.times"
done
kill "$owner_pid" 2>/dev/null || true
wait "$owner_pid" 2>/dev/null || true
owner_pid=

printf '%-19s %-6s %-6s %9s %9s %7s %14s %11s\n' watcher text way median_ms p90_ms missed median/xclipb p90/xclipb
for way in xclip owner stays; do
    for size in short long; do
        read -r base_median base_p90 _ < <(summary "$work/xclipboard-$size-$way.times")
        for watcher in "${watchers[@]}"; do
            read -r median p90 missed < <(summary "$work/$watcher-$size-$way.times")
            read -r median_ratio p90_ratio < <(ratios "$median" "$p90" "$base_median" "$base_p90")
            printf '%-19s %-6s %-6s %9s %9s %7s %14s %11s\n' "$watcher" "$size" "$way" "$median" "$p90" "$missed" "$median_ratio" "$p90_ratio"
        done
    done
done

echo
printf '%-19s %9s %9s %7s %14s %11s\n' "long, stays" median_ms p90_ms missed median/xclip-o p90/xclip-o
read -r base_median base_p90 _ < <(summary "$work/xclip-o.times")
printf '%-19s %9s %9s %7s %14s %11s\n' "xclip -o" "$base_median" "$base_p90" - 1.00 1.00
for watcher in "${watchers[@]}"; do
    read -r median p90 missed < <(summary "$work/$watcher-long-stays.times")
    read -r median_ratio p90_ratio < <(ratios "$median" "$p90" "$base_median" "$base_p90")
    printf '%-19s %9s %9s %7s %14s %11s\n' "$watcher" "$median" "$p90" "$missed" "$median_ratio" "$p90_ratio"
done

#!/usr/bin/env bash
# How long another program's copy waits until it is read on a Wayland
# desktop. wl-copy serves one transfer (--paste-once) and exits, so the time
# from its start to its exit is the time the watcher took to hear of the copy
# and read it. Measured under one headless sway in one run, for Linkweir
# (its window on Wayland, the clipboard watched through data-control) and
# wl-clipboard's own watcher (wl-paste --watch) in turn. Prints median and
# p90 per watcher and text, and Linkweir's ratio to wl-paste.
#
#   bench/wayland_capture_latency.sh [copies]      (default 30 copies per text)
#
# sway does not run as root; as root the measuring part runs as nobody.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/latency_common.sh"

copies=${1:-30}
if [ "$(id -u)" -eq 0 ]; then
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build >/dev/null
    work=$(mktemp -d)
    chown nobody:nogroup "$work"
    trap 'rm -rf "$work"' EXIT
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env -i PATH="$PATH" HOME="$work" LINKWEIR_BUILD="$LINKWEIR_BUILD" LINKWEIR_BENCH_BUILT=1 \
        bash "${BASH_SOURCE[0]}" "$copies"
    exit
fi
[ -n "${LINKWEIR_BENCH_BUILT:-}" ] || build >/dev/null

work=$(mktemp -d)
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset DISPLAY WAYLAND_DISPLAY
cat >"$work/sway.config" <<CONFIG
xwayland disable
exec sh -c 'echo \$WAYLAND_DISPLAY >$work/socket.new && mv $work/socket.new $work/socket'
CONFIG
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
sway_pid=$!
watcher_pid=
cleanup() {
    [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null || true
    kill "$sway_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -s "$work/socket" ] && break
    sleep 0.1
done
WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$(cat "$work/socket")"
export WAYLAND_DISPLAY

start_watcher() {
    local name=$1 home="$work/home-$1"
    mkdir -p "$home/config" "$home/runtime"
    chmod 700 "$home/runtime"
    case $name in
    linkweir)
        HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" "$LINKWEIR_BUILD/bin/linkweir" >"$work/$name.log" 2>&1 &
        ;;
    wl-paste) wl-paste --watch cat >/dev/null 2>"$work/$name.log" & ;;
    esac
    watcher_pid=$!
    sleep 2
}

# One copy: milliseconds from wl-copy's start to its exit, or "missed" when
# nobody read it within five seconds.
one_copy() { time_copy timeout 5 sh -c 'exec wl-copy --foreground --paste-once <"$1"' sh "$1"; }

for i in $(seq 0 "$copies"); do make_texts "$i"; done

watchers=(linkweir wl-paste)
time_watchers "${watchers[@]}"
report_watchers wl-paste wl-paste "${watchers[@]}"

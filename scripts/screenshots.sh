#!/usr/bin/env bash
# Pictures of the main window and of the About box, taken from the built
# program on an X server of its own, saved as screenshots/*.png.
#
#   scripts/screenshots.sh [path/to/linkweir]
#
# Needs Xvfb, xdotool and ImageMagick's import; uses openbox for the window
# frames when it is installed.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-${LINKWEIR_BINARY:-}}
if [[ -z $binary ]]; then
    binary=$(ls -t "$repo"/build*/bin/linkweir 2>/dev/null | head -n 1 || true)
fi
if [[ -z $binary || ! -x $binary ]]; then
    echo "screenshots: no built program found; pass its path" >&2
    exit 1
fi
out=$repo/screenshots
mkdir -p "$out"

work=$(mktemp -d /tmp/linkweir-shots-XXXXXX)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses, chosen by the server itself.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.05
done
export DISPLAY=:$(head -n 1 "$work/display")

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

if command -v openbox >/dev/null; then
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
fi

"$binary" >"$work/program.log" 2>&1 &
program=$!
pids+=($program)

window=$(xdotool search --all --sync --onlyvisible --pid "$program" --name '^Linkweir$' | head -n 1)
sleep 0.5
import -window root "$out/main-window.png"

xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+h
sleep 0.3
xdotool key --clearmodifiers a
xdotool search --all --sync --onlyvisible --pid "$program" --name '^About Linkweir$' >/dev/null
sleep 0.5
import -window root "$out/about-box.png"

# Leave as the user would: OK, then Exit (nothing was caught, so no question).
# The box has the focus, and the main window gets it back when the box goes.
xdotool key --clearmodifiers Return
for _ in $(seq 100); do
    xdotool search --all --onlyvisible --pid "$program" --name '^About Linkweir$' >/dev/null 2>&1 || break
    sleep 0.05
done
xdotool key --clearmodifiers Escape
for _ in $(seq 100); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.05
done
if kill -0 "$program" 2>/dev/null; then
    echo "screenshots: the program did not end on Esc" >&2
    exit 1
fi
if wait "$program"; then
    echo "screenshots: $out/main-window.png $out/about-box.png"
else
    echo "screenshots: the program ended with exit code $?" >&2
    cat "$work/program.log" >&2
    exit 1
fi

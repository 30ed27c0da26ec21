#!/usr/bin/env bash
# Pictures of the main window and of the About box, taken from the built
# program on an X server of its own, saved as screenshots/*.png: once as it
# starts on a plain desktop, once under a dark desktop colour scheme (the Qt
# settings tool's "darker") and once on a screen scaled to twice the size.
#
#   scripts/screenshots.sh [path/to/linkweir]    (build/bin/linkweir unless given)
#
# Needs Xvfb, xdotool, xclip and ImageMagick; uses openbox for the window
# frames when it is installed, and qt6ct for the dark scheme.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/common.sh"
# The plain build's program, as run.sh and the test command leave it: the
# sanitizer build's would stop on the leak reports of the libraries below.
binary=${1:-${LINKWEIR_BINARY:-$repo/build/bin/linkweir}}
if [[ ! -x $binary ]]; then
    echo "screenshots: no program at $binary; build it (./scripts/run.sh or ./scripts/test.sh) or pass its path" >&2
    exit 1
fi
out=$repo/screenshots
mkdir -p "$out"

work=$(mktemp -d /tmp/linkweir-shots-XXXXXX)
pids=()
XVFB_PID=
cleanup() {
    # The X server goes last, after every client of it.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    if [[ -n $XVFB_PID ]]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Large enough for the window at twice the size.
start_private_xvfb 1600x1200

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR

if command -v openbox >/dev/null; then
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
fi

# Addresses on the clipboard before the program starts, which it catches
# at once, so that the list has something to show.
printf '%s\n' 'See http://www.example.com/news/ for the news' 'Write to someone@example.org' \
    'https://en.wikipedia.org/wiki/Bookmark_(digital)' >"$work/copied.txt"
xclip -quiet -selection clipboard -i "$work/copied.txt" >/dev/null 2>&1 &
pids+=($!)

# The whole screen is black but for the windows; the picture is cut to them.
shoot() {
    import -window root "$work/screen.png"
    convert "$work/screen.png" -trim +repage "$1"
}

window_gone() {
    local program=$1 title=$2
    for _ in $(seq 100); do
        xdotool search --all --onlyvisible --pid "$program" --name "$title" >/dev/null 2>&1 || return 0
        sleep 0.05
    done
    return 1
}

# One run of the program: the main window with an entry selected, then the
# About box over it; then out as the user would, answering the question
# about the unsaved addresses.
take() {
    local suffix=$1
    shift
    env "$@" "$binary" >"$work/program.log" 2>&1 &
    local program=$!
    pids+=($program)

    local window
    window=$(xdotool search --all --sync --onlyvisible --pid "$program" --name '^Linkweir$' | head -n 1)
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    sleep 0.5
    xdotool key --clearmodifiers alt+c End
    sleep 0.3
    shoot "$out/main-window$suffix.png"

    xdotool key --clearmodifiers alt+h
    sleep 0.3
    xdotool key --clearmodifiers a
    xdotool search --all --sync --onlyvisible --pid "$program" --name '^About Linkweir$' >/dev/null
    sleep 0.5
    shoot "$out/about-box$suffix.png"

    # The box has the focus, and the main window gets it back when it goes.
    xdotool key --clearmodifiers Return
    window_gone "$program" '^About Linkweir$'
    xdotool key --clearmodifiers Escape
    sleep 0.5
    xdotool key --clearmodifiers y
    for _ in $(seq 100); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$program" 2>/dev/null; then
        echo "screenshots: the program did not end on Esc and Yes" >&2
        exit 1
    fi
    local status=0
    wait "$program" || status=$?
    if [[ $status -ne 0 ]]; then
        echo "screenshots: the program ended with exit code $status" >&2
        cat "$work/program.log" >&2
        exit 1
    fi
    echo "screenshots: $out/main-window$suffix.png $out/about-box$suffix.png"
}

take "" QT_QPA_PLATFORMTHEME=

if [[ -f /usr/share/qt6ct/colors/darker.conf ]]; then
    mkdir -p "$XDG_CONFIG_HOME/qt6ct"
    printf '%s\n' '[Appearance]' 'color_scheme_path=/usr/share/qt6ct/colors/darker.conf' 'custom_palette=true' \
        'style=Fusion' >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"
    take -dark QT_QPA_PLATFORMTHEME=qt6ct
else
    echo "screenshots: no dark pictures without qt6ct" >&2
fi

take -2x QT_QPA_PLATFORMTHEME= QT_SCALE_FACTOR=2

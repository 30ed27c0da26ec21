#!/usr/bin/env bash
# How long one copy of many address lines takes to reach the list, under
# Wine beside the Linux build, on one private X server, in one interleaved
# run. Each case starts a fresh program and copies once from xclip: the
# time runs from xclip's start until the program has the copy's entries in
# its list, which it notes in the list's record (linkweir.list) right after
# the last one; the record is watched until it has not grown for half a
# second. Under Wine, whose bridge to the X clipboard hands the copy on,
# windows_copier also asks the window's list all the while: the time runs
# until the system's list shows the entries too, and the longest the window
# went without answering is shown. The same copy is also made from a Windows
# program (windows_copier), as a Windows user copies, with no bridge between.
# For the Linux runs Wine is ended, so that its bridge reads nothing. Prints
# the median per case and Wine/Linux.
#
#   bench/windows_big_copy.sh [repeats]      (default 3)
#
# LINKWEIR_BENCH_CASES (comma-separated, e.g. "shuffled 1000,descending
# 32767") chooses the cases; LINKWEIR_BENCH_LIMIT the seconds a case may
# take (default 120).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
source "$LINKWEIR_ROOT/scripts/windows_tests.sh"

repeats=${1:-3}
limit=${LINKWEIR_BENCH_LIMIT:-120}
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build -DLINKWEIR_BUILD_BENCH=ON >/dev/null
windows_build >/dev/null
bin=$LINKWEIR_BUILD/bin

work=$(mktemp -d)
XVFB_PID=
started=
cleanup() {
    [ -n "$started" ] && kill "$started" 2>/dev/null || true
    [ -n "$started" ] && wait "$started" 2>/dev/null || true
    windows_stop_wineserver
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    [ -n "${settings:-}" ] && rm -f "$settings/linkweir.ini" "$settings/linkweir.list"
    rm -rf "$work"
}
trap cleanup EXIT
start_private_xvfb 1280x1024
# The Linux program's settings and record stay here (windows_prefix keeps Wine's menu builder off).
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
windows_prefix
settings=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')")/Linkweir

# The visible X window of process $1 captioned Linkweir.
window_of() { xdotool search --all --onlyvisible --pid "$1" --name '^Linkweir$' 2>/dev/null | head -n 1; }
wait_window() {
    for _ in $(seq 300); do
        window=$(window_of "$1")
        [ -n "$window" ] && return 0
        sleep 0.1
    done
    return 1
}
stop_program() {
    kill "$started" 2>/dev/null || true
    wait "$started" 2>/dev/null || true
    started=
    rm -f "$XDG_CONFIG_HOME/linkweir.list" "$settings/linkweir.list" "$settings/linkweir.ini"
}

# Each start finds nothing to catch on the clipboard.
clear_clipboard() { printf 'nothing to catch' | xclip -selection clipboard -loops 1 -quiet >/dev/null 2>&1 & }

# The lines copied: address lines in the order asked for.
make_text() { # order count file
    awk -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "https://www.example.org/path/%05d/item.html\n", i }' >"$3.ascending"
    case $1 in
    ascending) mv "$3.ascending" "$3" ;;
    shuffled) shuf --random-source=<(yes) "$3.ascending" >"$3" && rm "$3.ascending" ;;
    descending) tac "$3.ascending" >"$3" && rm "$3.ascending" ;;
    esac
}

# Copies file $1 from xclip; prints xclip's start as the time of day, then
# the milliseconds from there until record $2 was last written, once it has
# not grown for half a second, or inf.
copy_until_recorded() {
    python3 - "$1" "$2" "$limit" <<'POLL'
import os, subprocess, sys, time
text, record, limit = sys.argv[1], sys.argv[2], float(sys.argv[3])
with open(text, "rb") as source:
    start = time.monotonic()
    copier = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"], stdin=source,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print("%.6f" % (time.time() - (time.monotonic() - start)))
size, changed, result = -1, None, "inf"
while time.monotonic() - start < limit:
    try:
        now_size = os.stat(record).st_size
    except FileNotFoundError:
        now_size = -1
    now = time.monotonic()
    if now_size != size:
        size, changed = now_size, now
    elif size > 0 and now - changed >= 0.5:
        result = "%.1f" % ((changed - start) * 1000)
        break
copier.kill()
copier.wait()
print(result)
POLL
}

linux_ms() { # text-file
    windows_stop_wineserver
    wineserver -w 2>/dev/null || true
    clear_clipboard
    "$bin/linkweir" >"$work/linux.log" 2>&1 &
    started=$!
    wait_window "$started" || { stop_program; echo inf; return; }
    sleep 0.5
    copy_until_recorded "$1" "$XDG_CONFIG_HOME/linkweir.list" | tail -n 1
    stop_program
}

# Starts linkweir.exe with nothing to catch on the clipboard; false when it
# showed no window.
start_exe() {
    clear_clipboard
    wine "$WINDOWS_BUILD/bin/linkweir.exe" >"$work/wine.log" 2>&1 &
    started=$!
    wait_window "$started" || { stop_program; return 1; }
    sleep 0.5
}

# Prints "milliseconds longest-silence".
wine_ms() { # text-file count
    start_exe || { echo "inf -"; return; }
    local watch=$work/watch.out
    wine "$WINDOWS_BUILD/bin/windows_copier.exe" watch "$2" "$limit" >"$watch" 2>>"$work/copier.log" &
    local watcher=$!
    for _ in $(seq 300); do
        grep -q ready "$watch" && break
        sleep 0.05
    done
    local start recorded
    { read -r start && read -r recorded; } < <(copy_until_recorded "$1" "$settings/linkweir.list")
    wait "$watcher" 2>/dev/null || true
    stop_program
    # Until the record holds the entries and the list shows them, whichever
    # comes last.
    local listed silence
    listed=$(tr -d '\r' <"$watch" | sed -n 's/^listed_at=\([0-9.]*\) .*/\1/p')
    silence=$(tr -d '\r' <"$watch" | sed -n 's/.*longest_silence_ms=//p')
    awk -v s="$start" -v r="$recorded" -v l="$listed" -v q="${silence:--}" 'BEGIN {
        if (r == "inf" || l == "") { print "inf", q; exit }
        t = (l - s) * 1000; if (r > t) t = r; printf "%.1f %s\n", t, q }'
}

# The same copy made by a Windows program, as a Windows user copies, with
# no bridge between; prints "milliseconds longest-silence".
wine_windows_ms() { # text-file count
    start_exe || { echo "inf -"; return; }
    local result
    result=$(wine "$WINDOWS_BUILD/bin/windows_copier.exe" copy "$(winepath -w "$1")" "$2" "$limit" 2>>"$work/copier.log" | tr -d '\r')
    stop_program
    [[ $result == listed_ms=* ]] || { echo "inf -"; return; }
    result=${result#listed_ms=}
    echo "${result%% *} ${result##*longest_silence_ms=}"
}

median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
show() { [[ $1 == inf ]] && echo "> ${limit}000" || echo "$1"; }

printf '%-18s %9s %14s %8s %18s %8s %17s\n' copy "linux ms" "wine X11 ms" "/linux" "wine Windows ms" "/linux" "wine silence ms"
IFS=, read -r -a cases <<<"${LINKWEIR_BENCH_CASES:-shuffled 1000,shuffled 10000,shuffled 32767,descending 32767}"
for case in "${cases[@]}"; do
    set -- $case
    make_text "$1" "$2" "$work/text"
    linux=() wine=() windows=() silence=()
    for ((run = 0; run < repeats; run++)); do
        linux+=("$(linux_ms "$work/text")")
        read -r answered quiet < <(wine_ms "$work/text" "$2")
        wine+=("$answered")
        silence+=("$quiet")
        read -r answered quiet < <(wine_windows_ms "$work/text" "$2")
        windows+=("$answered")
        silence+=("$quiet")
    done
    a=$(median "${linux[@]}")
    b=$(median "${wine[@]}")
    c=$(median "${windows[@]}")
    s=$(median "${silence[@]}")
    ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "inf" || b == "inf") print "-"; else printf "%.2f\n", b / a }'; }
    printf '%-18s %9s %14s %8s %18s %8s %17s\n' "$case" "$(show "$a")" "$(show "$b")" "$(ratio "$a" "$b")" \
        "$(show "$c")" "$(ratio "$a" "$c")" "$s"
done

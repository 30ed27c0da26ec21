#!/usr/bin/env bash
# The whole program on an X server of its own: how long the window takes to
# answer again after one copy of 32,767 address lines (ascending, shuffled,
# descending) and of one long line (1, 5 and 50 MB), against a bare Qt
# program with a sorted QListWidget (bare_qt_list) measured in the same run;
# and how long Save of a long line takes until the window answers.
#
#   bench/window_answer.sh [build directory] [repeats]
#
# The window answers again once it answers pings promptly (copy_and_wait).
# Each case starts a fresh program, copies once and reports the median of
# the repeats. A case that does not finish within
# LINKWEIR_BENCH_LIMIT seconds (default 120) is shown as "> limit".
# LINKWEIR_BENCH_CASES (comma-separated, e.g. "long-line 5,lines-shuffled
# 1000") and LINKWEIR_BENCH_SAVES (megabytes, e.g. "1 5") choose the cases.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/common.sh"
build=${1:-$repo/build}
repeats=${2:-3}
bin=$build/bin
for program in linkweir bare_qt_list copy_and_wait; do
    [[ -x $bin/$program ]] || { echo "window_answer: $bin/$program is not built" >&2; exit 1; }
done
limit=${LINKWEIR_BENCH_LIMIT:-120}

work=$(mktemp -d /tmp/linkweir-bench-XXXXXX)
XVFB_PID=
started=
cleanup() {
    for pid in $started $XVFB_PID; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

start_private_xvfb 1280x1024
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

window=
start_program() { # binary title
    "$bin/$1" >"$work/$1.log" 2>&1 &
    started=$!
    window=$(xdotool search --all --sync --onlyvisible --pid "$started" --name "^$2\$" | head -n 1)
    # Let it settle before the copy.
    "$bin/copy_and_wait" "$window" --ping 30 >/dev/null
}
stop_program() {
    kill "$started" 2>/dev/null || true
    wait "$started" 2>/dev/null || true
    started=
}

# One copy into a fresh program; prints the milliseconds until it answered.
answer_ms() { # binary title kind amount
    start_program "$1" "$2"
    local result
    result=$("$bin/copy_and_wait" "$window" "$3" "$4" "$limit" || true)
    stop_program
    if [[ $result == answered_ms=* ]]; then
        result=${result#answered_ms=}
        echo "${result%% *}"
    else
        echo inf
    fi
}

# Catches one long line, then saves it to a new file with the keyboard;
# prints the milliseconds from the Save key until the window answered.
save_ms() { # megabytes
    start_program linkweir Linkweir
    "$bin/copy_and_wait" "$window" long-line "$1" "$limit" >/dev/null || { stop_program; echo inf; return; }
    local file=$work/saved-$RANDOM.htm
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 0.2
    xdotool key --clearmodifiers --window "$window" alt+t
    xdotool type --clearmodifiers --delay 5 "$file"
    sleep 0.2
    local before result
    before=$(date +%s%N)
    xdotool key --clearmodifiers --window "$window" alt+s
    result=$("$bin/copy_and_wait" "$window" --ping "$limit" "$before" || true)
    local size
    size=$(stat -c %s "$file" 2>/dev/null || echo 0)
    stop_program
    rm -f "$file"
    if [[ $result == answered_ms=* ]] && ((size >= $1 * 1048576)); then
        result=${result#answered_ms=}
        echo "${result%% *}"
    else
        echo inf
    fi
}

median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

show() { # value
    [[ $1 == inf ]] && echo "> ${limit}000" || echo "$1"
}

printf '%-26s %12s %14s %10s %10s\n' "copy" "linkweir ms" "bare Qt ms" "speed" "ms per MB"
IFS=, read -r -a cases <<<"${LINKWEIR_BENCH_CASES:-lines-ascending 32767,lines-shuffled 32767,lines-descending 32767,long-line 1,long-line 5,long-line 50}"
for case in "${cases[@]}"; do
    set -- $case
    ours=() peer=()
    runs=$repeats
    [[ $1 == long-line && $2 -ge 50 ]] && runs=1
    for ((run = 0; run < runs; run++)); do
        ours+=("$(answer_ms linkweir Linkweir "$1" "$2")")
        peer+=("$(answer_ms bare_qt_list 'Bare Qt list' "$1" "$2")")
    done
    a=$(median "${ours[@]}")
    b=$(median "${peer[@]}")
    speed=$(awk -v a="$a" -v b="$b" 'BEGIN { if (a == "inf") print "-"; else if (b == "inf") printf "> %.2fx\n", '"$limit"' * 1000 / a; else printf "%.2fx\n", b / a }')
    per_mb=-
    [[ $1 == long-line && $a != inf ]] && per_mb=$(awk -v a="$a" -v mb="$2" 'BEGIN { printf "%.1f\n", a / mb }')
    printf '%-26s %12s %14s %10s %10s\n' "$case" "$(show "$a")" "$(show "$b")" "$speed" "$per_mb"
done

printf '\n%-26s %12s %10s\n' "save" "linkweir ms" "ms per MB"
for megabytes in ${LINKWEIR_BENCH_SAVES-1 5 50}; do
    times=()
    runs=$repeats
    ((megabytes >= 50)) && runs=1
    for ((run = 0; run < runs; run++)); do
        times+=("$(save_ms "$megabytes")")
    done
    a=$(median "${times[@]}")
    per_mb=-
    [[ $a != inf ]] && per_mb=$(awk -v a="$a" -v mb="$megabytes" 'BEGIN { printf "%.1f\n", a / mb }')
    printf '%-26s %12s %10s\n' "long-line $megabytes" "$(show "$a")" "$per_mb"
done

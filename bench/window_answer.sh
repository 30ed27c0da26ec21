#!/usr/bin/env bash
# The whole program on an X server of its own: how long the window takes to
# answer again after one copy of 32,767 and of 32,000 address lines
# (ascending, shuffled, descending) and of one long line (1, 5 and 50 MB),
# against a bare Qt program with a sorted QListWidget (bare_qt_list) and
# against `xclip -o` reading the same text from an owner that stays, each
# measured in turn in the same run; and how long Save of a long line takes
# until the window answers.
#
#   bench/window_answer.sh [build directory] [repeats]
#
# The window answers again once it answers pings as promptly as it did idle
# (copy_and_wait). Each case starts a fresh program with a settings folder
# of its own, so that no start puts back a list an earlier one left, copies
# once and reports the median of the repeats. A case that does not finish
# within LINKWEIR_BENCH_LIMIT seconds (default 120) is shown as "> limit",
# one whose text was never read as "unread". LINKWEIR_BENCH_CASES
# (comma-separated, e.g. "long-line 5,lines-shuffled 1000") and
# LINKWEIR_BENCH_SAVES (megabytes, e.g. "1 5") choose the cases.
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
unset QT_QPA_PLATFORM

# Each start gets settings of its own: a start in the folder of one that was
# ended would put its list back, say so in a box and fill the list.
fresh_settings() {
    HOME=$(mktemp -d "$work/run-XXXXXX")
    export HOME XDG_CONFIG_HOME=$HOME/config XDG_RUNTIME_DIR=$HOME/runtime
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

window=
start_program() { # binary title
    fresh_settings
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
    rm -rf "$HOME"
}

# The milliseconds of copy_and_wait's answer, "inf" when it timed out,
# "unread" when the text was never read.
answered() {
    case $1 in
    answered_ms=*)
        local result=${1#answered_ms=}
        echo "${result%% *}"
        ;;
    unread*) echo unread ;;
    *) echo inf ;;
    esac
}

# One copy into a fresh program; prints the milliseconds until it answered.
answer_ms() { # binary title kind amount
    start_program "$1" "$2"
    local result
    result=$("$bin/copy_and_wait" "$window" "$3" "$4" "$limit" || true)
    stop_program
    answered "$result"
}

# The peer of a copy of lines: `xclip -o` reading the same text from an
# owner that stays, process start included; prints its milliseconds.
xclip_ms() { # kind amount
    local text=$work/xclip-text
    "$bin/copy_and_wait" --print "$1" "$2" >"$text"
    xclip -selection clipboard -i -quiet "$text" >/dev/null 2>&1 &
    local owner=$!
    sleep 0.3
    local start end
    start=$EPOCHREALTIME
    if timeout "$limit" xclip -selection clipboard -o >/dev/null 2>&1; then
        end=$EPOCHREALTIME
        awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
    else
        echo inf
    fi
    kill "$owner" 2>/dev/null || true
    wait "$owner" 2>/dev/null || true
    rm -f "$text"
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
    local before result idle
    idle=$("$bin/copy_and_wait" "$window" --idle || true)
    idle=${idle#idle_ping_ms=}
    before=$(date +%s%N)
    xdotool key --clearmodifiers --window "$window" alt+s
    result=$("$bin/copy_and_wait" "$window" --ping "$limit" "$before" "${idle:-10}" || true)
    local size
    size=$(stat -c %s "$file" 2>/dev/null || echo 0)
    stop_program
    rm -f "$file"
    if ((size >= $1 * 1048576)); then
        answered "$result"
    else
        echo inf
    fi
}

# The median; "unread" or "inf" when any run was so, since a case that
# fails now and then is not a time.
median() {
    local value
    for value in "$@"; do
        [[ $value == unread || $value == inf ]] && { echo "$value"; return; }
    done
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

show() { # value
    case $1 in
    inf) echo "> ${limit}000" ;;
    *) echo "$1" ;;
    esac
}

# b over a as "N.NNx", or "-".
speed() { # a b
    awk -v a="$1" -v b="$2" 'BEGIN { if (a !~ /^[0-9.]+$/ || b !~ /^[0-9.]+$/) print "-"; else printf "%.2fx\n", b / a }'
}

# Each case runs the three in turn, `repeats` times: ours, the bare Qt list,
# xclip -o (for copies of lines); speed is the peer's time over ours, and
# xclip-o/ours the other way round, ours over xclip's (the goal: at most 2).
printf '%-26s %12s %11s %9s %10s %10s %10s\n' "copy" "linkweir ms" "bare Qt ms" "speed" "xclip-o ms" "ours/xclip" "ms per MB"
IFS=, read -r -a cases <<<"${LINKWEIR_BENCH_CASES:-lines-ascending 32767,lines-shuffled 32767,lines-descending 32767,lines-shuffled 32000,long-line 1,long-line 5,long-line 50}"
for case in "${cases[@]}"; do
    set -- $case
    ours=() peer=() xclips=()
    count=$repeats
    [[ $1 == long-line && $2 -ge 50 ]] && count=1
    for ((run = 0; run < count; run++)); do
        ours+=("$(answer_ms linkweir Linkweir "$1" "$2")")
        peer+=("$(answer_ms bare_qt_list 'Bare Qt list' "$1" "$2")")
        [[ $1 == lines-* ]] && xclips+=("$(xclip_ms "$1" "$2")")
    done
    a=$(median "${ours[@]}")
    b=$(median "${peer[@]}")
    x=-
    against_xclip=-
    if [[ $1 == lines-* ]]; then
        x=$(median "${xclips[@]}")
        against_xclip=$(speed "$x" "$a")
    fi
    per_mb=-
    [[ $1 == long-line && $a =~ ^[0-9.]+$ ]] && per_mb=$(awk -v a="$a" -v mb="$2" 'BEGIN { printf "%.1f\n", a / mb }')
    printf '%-26s %12s %11s %9s %10s %10s %10s\n' "$case" "$(show "$a")" "$(show "$b")" "$(speed "$a" "$b")" "$(show "$x")" "$against_xclip" "$per_mb"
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

#!/usr/bin/env bash
# How long another program's copy waits until it is read, for Linkweir and
# its peers (xclipboard, CopyQ, a bare Qt watcher), each on a private X
# server of its own, all running at once and taking the copies in turn, so
# that a busy moment of the machine falls on all of them alike. Linkweir runs
# alone and beside xclipboard. The ways of copying:
#   xclip   xclip serves one transfer (-loops 1) and exits: the time from its
#           start to its exit, process start included;
#   owner   timed_copier takes the clipboard as a new owner and times from
#           that until its one transfer has been read;
#   stays   timed_copier copies as xclip does when it stays the owner: one
#           request at a time, any request made while it sends the text in
#           pieces lost; timed until the watcher has had all it asked for.
# Short texts and 1 MB texts (sent in pieces), each copy's text its own.
# Prints median and p90 per watcher, text and way, and each one's ratio to
# xclipboard's; the 1 MB copy from an owner that stays also against `xclip
# -o` reading the same text. A copy counts as missed for Linkweir only when
# its list lacks it (its record is read at the end): beside xclipboard, the
# one transfer of an xclip copy is often xclipboard's, and Linkweir reads
# the text from xclipboard then.
#
# Then two cases of their own:
#   burst    bursts of 10 copies 0, 2, 5 and 10 ms apart (burst_copier), each
#            a new owner whether or not the one before was read: how many
#            were read at all, and for Linkweir how many of those its list
#            holds;
#   put-back a copy from an owner that stays, which then quits, beside
#            parcellite, which puts the text back: the list should hold each
#            text once.
#
#   bench/capture_latency.sh [copies]      (default 30 copies per text)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/latency_common.sh"

copies=${1:-30}
bursts=${LINKWEIR_BENCH_BURSTS:-3}
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
build >/dev/null

work=$(mktemp -d)
declare -A display_of
pids=()
cleanup() {
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

watchers=(linkweir linkweir+xclipboard xclipboard qt-watcher copyq)

# Runs the command in the arguments in the background in the home of setup
# $1 on its display, noting its process.
run_in() {
    local setup=$1 home=$work/home-$1
    shift
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=xcb DISPLAY=${display_of[$setup]} \
        "$@" >>"$work/$setup.log" 2>&1 &
    pids+=($!)
}

# A private X server for setup $1, with its watcher (and what goes beside it).
start_setup() {
    local setup=$1 home=$work/home-$1
    mkdir -p "$home/config" "$home/runtime"
    chmod 700 "$home/runtime"
    start_private_xvfb 1280x1024
    pids+=("$XVFB_PID")
    display_of[$setup]=$DISPLAY
    case $setup in
    linkweir | putback-linkweir) run_in "$setup" "$LINKWEIR_BUILD/bin/linkweir" ;;
    linkweir+xclipboard)
        run_in "$setup" xclipboard
        run_in "$setup" "$LINKWEIR_BUILD/bin/linkweir"
        ;;
    xclipboard) run_in "$setup" xclipboard ;;
    copyq) run_in "$setup" copyq ;;
    qt-watcher) run_in "$setup" "$LINKWEIR_BUILD/bin/qt_clipboard_watcher" ;;
    esac
    [[ $setup == putback-* ]] && run_in "$setup" parcellite -n
    return 0
}

for setup in "${watchers[@]}" putback-linkweir; do start_setup "$setup"; done
sleep 3

# What the list of setup $1 holds: its record's lines.
listed() { cat "$work/home-$1/config/linkweir.list" 2>/dev/null || true; }
is_linkweir() { [[ $1 == linkweir* || $1 == putback-linkweir ]]; }

# One copy of text $2 ("short" or "long") with id $3 the way $4 says, on the
# server of setup $1; appends "milliseconds id" (or "missed id") to the file
# $5.
copy_once() {
    local setup=$1 size=$2 id=$3 way=$4 times=$5 file=$work/$2-$3.txt result
    [[ -f $file ]] || make_texts "$id"
    case $way in
    xclip) result=$(DISPLAY=${display_of[$setup]} time_copy timeout 5 xclip -selection clipboard -i -loops 1 -quiet "$file") ;;
    owner) result=$(DISPLAY=${display_of[$setup]} "$LINKWEIR_BUILD/bin/timed_copier" "$file" 1) ;;
    stays) result=$(DISPLAY=${display_of[$setup]} "$LINKWEIR_BUILD/bin/timed_copier" "$file" 1 stays) ;;
    esac
    echo "$result $id" >>"$times"
}

# The entry a copy's text makes.
entry_of() { # size id
    [[ $1 == short ]] && echo "https://short.example/page?copy=$2" || echo "https://long.example/$2"
}

# A warm-up copy each, then the copies, round by round, each round taking
# every watcher in turn, beginning with a different one each time.
for setup in "${watchers[@]}"; do
    for size in short long; do copy_once "$setup" "$size" "warm-up" xclip /dev/null; done
done
count=${#watchers[@]}
for round in $(seq 1 "$copies"); do
    for way in xclip owner stays; do
        for size in short long; do
            for ((k = 0; k < count; k++)); do
                setup=${watchers[(k + round) % count]}
                copy_once "$setup" "$size" "$way-$round" "$way" "$work/$setup-$size-$way.times"
            done
            sleep 0.05
        done
    done
done

# Linkweir's copies by its list: one it holds was caught, whoever the one
# transfer went to; one it lacks is missed, whatever xclip said.
for setup in "${watchers[@]}"; do
    is_linkweir "$setup" || continue
    listed "$setup" >"$work/$setup.listed"
    for size in short long; do
        for way in xclip owner stays; do
            times=$work/$setup-$size-$way.times
            while read -r value id; do
                if grep -qFx "$(entry_of "$size" "$id")" "$work/$setup.listed"; then
                    [[ $value == missed ]] && echo "caught $id" || echo "$value $id"
                else
                    echo "missed $id"
                fi
            done <"$times" >"$times.checked"
            # "caught": in the list, its time unknown (someone else read it first).
            grep -v '^caught' "$times.checked" >"$times" || true
        done
    done
done

# The peer of the 1 MB copy from an owner that stays: xclip -o reading it,
# process start included, from an xclip that stays.
DISPLAY=${display_of[xclipboard]}
make_texts "xclip-o"
: >"$work/xclip-o.times"
for _ in $(seq 1 "$copies"); do
    xclip -selection clipboard -i -quiet "$work/long-xclip-o.txt" >/dev/null 2>&1 &
    owner_pid=$!
    sleep 0.3
    time_copy xclip -selection clipboard -o >>"$work/xclip-o.times"
    kill "$owner_pid" 2>/dev/null || true
    wait "$owner_pid" 2>/dev/null || true
done

# Bursts: every watcher takes a burst in turn.
gaps=(0 2 5 10)
for round in $(seq 1 "$bursts"); do
    for gap in "${gaps[@]}"; do
        for ((k = 0; k < count; k++)); do
            setup=${watchers[(k + round) % count]}
            DISPLAY=${display_of[$setup]} "$LINKWEIR_BUILD/bin/burst_copier" "see https://burst.example/$gap-$round-@N@" 10 "$gap" |
                awk -v id="$gap-$round" '{ print $1, id "-" NR }' >>"$work/$setup-burst-$gap.times"
            sleep 0.3
        done
    done
done

# Put-backs: the owner stays, is read, quits; parcellite puts the text back.
setup=putback-linkweir
for round in $(seq 1 "$copies"); do
    printf 'see https://putback.example/%s\n' "$round" >"$work/putback.txt"
    DISPLAY=${display_of[$setup]} xclip -selection clipboard -i -quiet "$work/putback.txt" >/dev/null 2>&1 &
    owner_pid=$!
    sleep 0.7
    kill "$owner_pid" 2>/dev/null || true
    wait "$owner_pid" 2>/dev/null || true
    sleep 1.3
done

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

# A burst copy nobody read was overtaken before anyone asked: not a loss.
# Linkweir's "missed" are copies read (by it or by xclipboard) that its list
# lacks.
echo
printf '%-19s %6s %7s %5s %7s %9s %9s\n' burst gap_ms copies read missed median_ms p90_ms
for gap in "${gaps[@]}"; do
    for watcher in "${watchers[@]}"; do
        times=$work/$watcher-burst-$gap.times
        total=$(wc -l <"$times")
        read -r median p90 _ < <(summary "$times")
        read_count=$(grep -vc '^missed' "$times" || true)
        missed=-
        if is_linkweir "$watcher"; then
            listed "$watcher" >"$work/$watcher.listed"
            missed=0
            while read -r value id; do
                [[ $value == missed ]] && continue
                grep -qFx "https://burst.example/$id" "$work/$watcher.listed" || missed=$((missed + 1))
            done <"$times"
        fi
        printf '%-19s %6s %7s %5s %7s %9s %9s\n' "$watcher" "$gap" "$total" "$read_count" "$missed" "$median" "$p90"
    done
done

echo
printf '%-19s %7s %7s %7s %7s\n' put-back copies listed twice missed
listed putback-linkweir >"$work/putback.listed"
twice=0 missing=0 entries=0
for round in $(seq 1 "$copies"); do
    n=$(grep -cFx "https://putback.example/$round" "$work/putback.listed" || true)
    entries=$((entries + n))
    ((n > 1)) && twice=$((twice + 1))
    ((n == 0)) && missing=$((missing + 1))
done
printf '%-19s %7s %7s %7s %7s\n' "linkweir+parcellite" "$copies" "$entries" "$twice" "$missing"

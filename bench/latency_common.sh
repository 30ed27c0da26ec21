# Shared by the capture latency scripts: the texts copied, the timing of one
# copy, the summary of many and its ratio to a peer's. The texts go into
# $work.

# Milliseconds the command in the arguments took (a copy that ends once it
# has been read), or "missed" when it failed, nobody having read it in time.
time_copy() {
    local start end
    start=$EPOCHREALTIME
    if "$@" >/dev/null 2>&1; then
        end=$EPOCHREALTIME
        awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'
    else
        echo missed
    fi
}

# Prints "median p90 missed" of the times in file $1.
summary() {
    local times
    times=$(grep -v missed "$1" | sort -g || true)
    local missed
    missed=$(grep -c missed "$1" || true)
    echo "$times" | awk -v missed="$missed" '
        NF { t[++n] = $1 }
        END {
            if (n == 0) { print "- - " missed; exit }
            m = (n % 2) ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
            p = t[int(0.9 * n + 0.999)]
            printf "%.2f %.2f %d\n", m, p, missed
        }'
}

# Prints "median-ratio p90-ratio": median $1 and p90 $2 of one watcher over
# those of the peer, $3 and $4; "-" where a figure is missing.
ratios() {
    awk -v m="$1" -v p="$2" -v bm="$3" -v bp="$4" \
        'BEGIN { rm = (m == "-" || bm == "-") ? "-" : sprintf("%.2f", m / bm); rp = (p == "-" || bp == "-") ? "-" : sprintf("%.2f", p / bp);
                 print rm, rp }'
}

# Copy $1 in two sizes. The long text is 1 MB with one address, so that it
# measures reading the copy rather than filling the list.
make_texts() {
    printf 'see https://short.example/page?copy=%s\n' "$1" >"$work/short-$1.txt"
    awk -v copy="$1" 'BEGIN { print "see https://long.example/" copy; line = ""; while (length(line) < 99) line = line "x"; for (i = 0; i < 10485; i++) print line }' \
        >"$work/long-$1.txt"
}

# A warm-up copy of the $1 ("short" or "long") texts, then $copies copies
# made with the script's one_copy, their times written to file $2.
time_copies() {
    local size=$1 times=$2
    one_copy "$work/$size-0.txt" >/dev/null
    : >"$times"
    for i in $(seq 1 "$copies"); do
        one_copy "$work/$size-$i.txt" >>"$times"
        sleep 0.05
    done
}

# Stops the watcher that the script's start_watcher left in $watcher_pid.
stop_watcher() {
    kill "$watcher_pid" 2>/dev/null || true
    wait "$watcher_pid" 2>/dev/null || true
    watcher_pid=
}

# Each watcher named in the arguments in turn: started with the script's
# start_watcher, its short and long copies timed into
# $work/<watcher>-<size>.times, then stopped.
time_watchers() {
    local watcher size
    for watcher in "$@"; do
        start_watcher "$watcher"
        for size in short long; do
            time_copies "$size" "$work/$watcher-$size.times"
        done
        stop_watcher
    done
}

# The table of what time_watchers measured for the watchers from $3 on:
# median, p90 and misses per watcher and text, and the ratios to those of
# the peer watcher $2, called $1 in the column heads.
report_watchers() {
    local label=$1 peer=$2
    shift 2
    local width=0 watcher size
    for watcher in "$@"; do
        [ ${#watcher} -gt "$width" ] && width=${#watcher}
    done
    local median_head="median/$label" p90_head="p90/$label"
    local row="%-$((width + 1))s %-6s %9s %9s %7s %$((${#median_head} + 1))s %$((${#p90_head} + 1))s\n"
    # shellcheck disable=SC2059 # the row's widths are made above
    printf "$row" watcher text median_ms p90_ms missed "$median_head" "$p90_head"
    local base_median base_p90 median p90 missed median_ratio p90_ratio
    for size in short long; do
        read -r base_median base_p90 _ < <(summary "$work/$peer-$size.times")
        for watcher in "$@"; do
            read -r median p90 missed < <(summary "$work/$watcher-$size.times")
            read -r median_ratio p90_ratio < <(ratios "$median" "$p90" "$base_median" "$base_p90")
            # shellcheck disable=SC2059
            printf "$row" "$watcher" "$size" "$median" "$p90" "$missed" "$median_ratio" "$p90_ratio"
        done
    done
}

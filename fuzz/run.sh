#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs them.
#
#   fuzz/run.sh [SECONDS] [TARGET...]   each target for SECONDS (60 unless
#                                       given), growing its corpus in
#                                       build-fuzz/corpus/TARGET
#   fuzz/run.sh --runs N [TARGET...]    each target for N inputs from its
#                                       seeds, always the same ones, keeping
#                                       nothing (the test command's check)
#
# TARGET is a name such as line_rule or profile; without one, all run. An
# input that breaks a property or upsets a sanitizer is kept under
# build-fuzz/findings/ and ends the run with status 1; replay it with
# build-fuzz/bin/TARGET_fuzz FILE. A run that libFuzzer did not finish and
# that left no such input (stopped by a signal from outside, say) found
# nothing: it is said to be interrupted and run once more; interrupted
# twice, it ends the run with status 1 too.
set -euo pipefail

fuzz=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${LINKWEIR_FUZZ_BUILD:-$fuzz/../build-fuzz}

runs=
seconds=60
if [ "${1:-}" = --runs ]; then
    runs=$2
    shift 2
elif [[ ${1:-} =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=($(cd "$fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//'))
fi

cmake -S "$fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
if ! cmake --build "$build" -j "${LINKWEIR_JOBS:-$(nproc)}" >"$build/build.log" 2>&1; then
    cat "$build/build.log" >&2
    exit 1
fi

mkdir -p "$build/findings"
# The targets' own files (the settings target's file, rewritten with a sync
# at every step) go in memory where there is room, and all go at the end.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$shm/linkweir-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Runs target $1 once; 0 when it found nothing, 1 for a fault (with the
# input that shows it), 2 when it was interrupted before it finished.
fuzz_once() {
    local target=$1 corpus limit log input
    if [ -n "$runs" ]; then
        corpus=$scratch/corpus-$target
        rm -rf "$corpus"
        limit=(-runs="$runs" -seed=1)
    else
        corpus=$build/corpus/$target
        limit=(-max_total_time="$seconds")
    fi
    mkdir -p "$corpus" "$scratch/tmp"
    log=$build/findings/$target.log
    if TMPDIR=$scratch/tmp "$build/bin/${target}_fuzz" "${limit[@]}" -dict="$fuzz/$target.dict" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" "$corpus" "$fuzz/corpus/$target" >"$log" 2>&1; then
        echo "fuzz: $target: $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") runs, nothing found"
        return 0
    fi
    input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    if [ -n "$input" ] && [ -f "$input" ]; then
        echo "fuzz: $target found a fault; the input that shows it is $input (replay: $build/bin/${target}_fuzz $input); its log is $log" >&2
        grep -E 'property broken|ERROR|runtime error' "$log" >&2 || tail -n 20 "$log" >&2
        return 1
    fi
    local done
    done=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
    echo "fuzz: $target was interrupted after ${done:-0} inputs, with no input that shows a fault; its log is $log" >&2
    grep -E 'run interrupted|signal' "$log" >&2 || true
    return 2
}

failed=0
for target in "${targets[@]}"; do
    status=0
    fuzz_once "$target" || status=$?
    if [ "$status" -eq 2 ]; then
        echo "fuzz: $target once more" >&2
        status=0
        fuzz_once "$target" || status=$?
    fi
    [ "$status" -eq 0 ] || failed=1
done
exit "$failed"

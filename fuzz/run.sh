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
# build-fuzz/bin/TARGET_fuzz FILE.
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
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
for target in "${targets[@]}"; do
    if [ -n "$runs" ]; then
        corpus=$scratch/$target
        limit=(-runs="$runs" -seed=1)
    else
        corpus=$build/corpus/$target
        limit=(-max_total_time="$seconds")
    fi
    mkdir -p "$corpus"
    log=$build/findings/$target.log
    if "$build/bin/${target}_fuzz" "${limit[@]}" -dict="$fuzz/$target.dict" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" "$corpus" "$fuzz/corpus/$target" >"$log" 2>&1; then
        echo "fuzz: $target: $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") runs, nothing found"
    else
        echo "fuzz: $target found a fault; its log is $log" >&2
        grep -E 'property broken|ERROR|runtime error|Test unit written' "$log" >&2 || tail -n 20 "$log" >&2
        failed=1
    fi
done
exit "$failed"

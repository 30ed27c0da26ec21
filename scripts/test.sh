#!/usr/bin/env bash
# Installs what is missing, builds Linkweir with its tests and runs them all.
# Tests of the real X11 clipboard get an X server of their own (Xvfb), so
# this works on a machine without a display and leaves a desktop alone.
#
# Every test runs twice: in the ordinary build, and in build-sanitize under
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails it.
# Then the Windows build is cross-built with mingw-w64 and its tests run
# under Wine (scripts/windows_tests.sh), and each fuzz target runs for a few
# thousand inputs (fuzz/run.sh runs them for longer).
#
# Tests labelled `unprivileged` run after the others, as an unprivileged
# user: run as root, this script runs them as $LINKWEIR_TEST_USER (nobody
# unless set) with a HOME and a private XDG_RUNTIME_DIR of that user's; run
# as an ordinary user, it runs them as itself. A skipped test fails the run,
# since everything the tests need is provided here.
#
# The test processes get a TMPDIR of their own, removed at the end, so a
# run leaves nothing in /tmp.
#
# Extra arguments go to ctest, e.g. `scripts/test.sh -R Profile`.
#
# What it prints: each ctest run's own output as it goes; then each failure
# once, named with where it ran ("build-sanitize: Install.icons (Failed)");
# and last a line `N passed, N failed` (`, N skipped` when any were) over
# everything that ran. Every ctest run goes through run_ctest and every
# other check (a fuzz target) through run_check, which add to those counts:
#
#   run_ctest WHERE DIR [CTEST ARGUMENTS...]   ctest over DIR, through the
#                                              command prefix in `through`
#   run_check WHERE NAME COMMAND...            COMMAND counts as one test
#
# The fuzz targets are listed in FUZZ_TARGETS below.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

scratch=$(mktemp -d)
chmod 755 "$scratch"
# The test processes' TMPDIR, and one for the unprivileged user. Short, as
# /tmp itself is: tests type names under it into a file box that takes only
# what it shows, and the running-copy socket made under it has a length limit.
tests_tmp=$(mktemp -d /tmp/lwXXX)
unprivileged_tmp=$(mktemp -d /tmp/lwXXX)
XVFB_PID=
cleanup() {
    # Only while it is still this script's child: an X server that ended
    # early has left its number free for any other process.
    if [ -n "$XVFB_PID" ] && [ "$(ps -o ppid= -p "$XVFB_PID" 2>/dev/null | tr -d ' ')" = "$$" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    rm -rf "$scratch" "$tests_tmp" "$unprivileged_tmp"
}
trap cleanup EXIT

# As root, the unprivileged user must be able to read the build, and the
# build is made where it can.
runner=()
moved_build=
if [ "$(id -u)" -eq 0 ]; then
    umask 022
    test_user=${LINKWEIR_TEST_USER:-nobody}
    uid=$(id -u "$test_user")
    gid=$(id -g "$test_user")
    home=$scratch/unprivileged/home
    records=$scratch/unprivileged/ctest
    mkdir -p "$home/runtime" "$records"
    chmod 755 "$scratch/unprivileged"
    chmod 700 "$home" "$home/runtime"
    chown -R "$uid:$gid" "$home" "$records" "$unprivileged_tmp"
    runner=(setpriv "--reuid=$uid" "--regid=$gid" --clear-groups
        env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XAUTHORITY
        "HOME=$home" "USER=$test_user" "LOGNAME=$test_user" "XDG_RUNTIME_DIR=$home/runtime" "TMPDIR=$unprivileged_tmp")
    if ! "${runner[@]}" test -x "$(dirname "$LINKWEIR_BUILD")"; then
        LINKWEIR_BUILD=/var/tmp/linkweir-build-$(printf %s "$LINKWEIR_ROOT" | md5sum | cut -c1-12)
        moved_build="since $test_user cannot read $LINKWEIR_ROOT"
        echo "linkweir: $test_user cannot read this folder; building in $LINKWEIR_BUILD"
    fi
fi

# Whatever an earlier run.sh left in the cache, this builds every test.
sanitize_build=$LINKWEIR_BUILD-sanitize
if ! build -DLINKWEIR_BUILD_TESTS=ON -DLINKWEIR_BUILD_BENCH=ON ||
    ! LINKWEIR_BUILD=$sanitize_build build -DLINKWEIR_SANITIZE=ON -DLINKWEIR_BUILD_TESTS=ON -DLINKWEIR_BUILD_BENCH=OFF; then
    echo "linkweir: the build failed, so no test ran" >&2
    exit 1
fi

start_private_xvfb 1280x1024 || exit 1
# The clipboard would be watched through a Wayland desktop the tests run in;
# the tests that want a compositor start their own.
unset WAYLAND_DISPLAY WAYLAND_SOCKET

# A private runtime directory keeps the tests' single-instance locks away
# from a copy of the program the user may be running.
mkdir -m 700 "$scratch/runtime"
export XDG_RUNTIME_DIR="$scratch/runtime"
export TMPDIR="$tests_tmp"

jobs=${LINKWEIR_JOBS:-$(nproc)}

# How many tests of build directory $1 the ctest selection in the other
# arguments holds.
count_tests() {
    ctest --test-dir "$1" -N "${@:2}" | sed -n 's/^Total Tests: //p'
}

# What ran, over the whole run; `failures` and `skips` hold one line each.
passed=0 failed=0 skipped=0
failures=() skips=() unsteady=()
through=()

# ctest over directory $2 with the other arguments, run through the command
# prefix in the array `through`, its tests counted under the name $1 (the
# build, and who ran them). Fails when a test failed or was skipped, since
# everything the tests need is here.
run_ctest() {
    local where=$1 dir=$2 log=$scratch/ctest.log status total line
    shift 2
    set +e
    # A test that hangs fails after five minutes rather than ctest's 25.
    "${through[@]}" ctest --test-dir "$dir" --output-on-failure --no-tests=error --timeout 300 -j "$jobs" "$@" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    set -e
    # ctest closes with "N% tests passed, N tests failed out of N" and lists
    # the tests that failed, then those that did not run, as "  12 - Name (Why)".
    total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
    if [ -z "$total" ]; then
        failed=$((failed + 1))
        failures+=("$where: ctest in $dir ended with status $status before it ran a test")
        return 1
    fi
    local -a failing skipping still
    mapfile -t failing < <(sed -n '/^The following tests FAILED:/,/^[^\t]/s/^\t *[0-9]* - \(.*\)$/\1/p' "$log")
    mapfile -t skipping < <(sed -n '/^The following tests did not run:/,/^[^\t]/s/^\t *[0-9]* - \(.*\)$/\1/p' "$log")
    if [ ${#failing[@]} -gt 0 ] && [ ${#skipping[@]} -eq 0 ]; then
        # Many tests drive real programs (compositors, clipboard managers)
        # whose timing a busy machine stretches: each failed test runs once
        # more, and one that passes then is named as unsteady, not hidden.
        echo "linkweir: the ${#failing[@]} failed test(s) of $where once more"
        set +e
        "${through[@]}" ctest --test-dir "$dir" --rerun-failed --output-on-failure --timeout 300 -j "$jobs" "$@" 2>&1 | tee "$log.again"
        status=${PIPESTATUS[0]}
        set -e
        if grep -q ' tests failed out of [1-9]' "$log.again"; then
            mapfile -t still < <(sed -n '/^The following tests FAILED:/,/^[^\t]/s/^\t *[0-9]* - \(.*\)$/\1/p' "$log.again")
        else
            still=("${failing[@]}") # nothing ran again: they stay failed
            status=1
        fi
        for line in "${failing[@]}"; do
            if ! printf '%s\n' "${still[@]}" | sed 's/ ([^()]*)$//' | grep -qxF -- "${line% (*}"; then
                unsteady+=("$where: ${line% (*}")
            fi
        done
        failing=("${still[@]}")
    fi
    passed=$((passed + total - ${#failing[@]} - ${#skipping[@]}))
    failed=$((failed + ${#failing[@]}))
    skipped=$((skipped + ${#skipping[@]}))
    for line in "${failing[@]}"; do failures+=("$where: $line"); done
    for line in "${skipping[@]}"; do skips+=("$where: $line"); done
    [ "$status" -eq 0 ] && [ ${#skipping[@]} -eq 0 ]
}

# Runs the command in the other arguments as one test named $2, counted
# under $1.
run_check() {
    local where=$1 name=$2
    shift 2
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        failures+=("$where: $name")
        return 1
    fi
}

# Every test of build directory $1 (narrowed by the other arguments): the
# ordinary ones as this user, then the labelled ones as the unprivileged
# user. A run that selects no test at all fails.
run_suite() {
    local build=$1 status=0 ordinary labelled through=()
    shift
    ordinary=$(count_tests "$build" -LE unprivileged "$@")
    labelled=$(count_tests "$build" -L unprivileged "$@")
    if [ "$ordinary" -eq 0 ] && [ "$labelled" -eq 0 ]; then
        echo "linkweir: no test in $build matches" >&2
        failed=$((failed + 1))
        failures+=("$(basename "$build"): no test matches $*")
        return 1
    fi
    if [ "$ordinary" -gt 0 ]; then
        run_ctest "$(basename "$build")" "$build" -LE unprivileged "$@" || status=1
    fi
    if [ "$labelled" -gt 0 ]; then
        local dir=$build who=""
        if [ ${#runner[@]} -gt 0 ]; then
            # ctest keeps its records beside the tests it runs; the user gets
            # a directory of its own that names the build's tests.
            dir=$records/$(basename "$build")
            mkdir -p "$dir"
            echo "subdirs(\"$build\")" >"$dir/CTestTestfile.cmake"
            chown -R "$uid:$gid" "$dir"
            through=("${runner[@]}")
            who=" as $test_user"
            echo "linkweir: the tests labelled unprivileged, as $test_user"
        fi
        # Most of these start a compositor and its X server each: a few at a
        # time, so that none is starved into a time-out on a busy machine.
        local jobs=$((jobs < 4 ? jobs : 4))
        run_ctest "$(basename "$build")$who" "$dir" -L unprivileged "$@" || status=1
    fi
    return "$status"
}

# The fuzz targets as TARGET:INPUTS, each counted as one test; they run only
# when every test is asked for.
FUZZ_TARGETS=(line_rule:20000 entry_text:20000 bookmark_block:20000 show_request:20000 list_record:20000
    profile:3000) # every input of profile reads and rewrites a file several times

run_suite "$LINKWEIR_BUILD" "$@" || true

echo "linkweir: every test again, under the sanitizers"
ASAN_OPTIONS=check_initialization_order=1:strict_init_order=1 \
    UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$sanitize_build/lsan.supp:print_suppressions=0 \
    run_suite "$sanitize_build" "$@" || true

# The Windows build, cross-compiled, under Wine.
source "$LINKWEIR_ROOT/scripts/windows_tests.sh"
run_windows_suite "$@" || true

if [ $# -eq 0 ]; then
    for each in "${FUZZ_TARGETS[@]}"; do
        run_check fuzz "${each%%:*}" "$LINKWEIR_ROOT/fuzz/run.sh" --runs "${each#*:}" "${each%%:*}" || true
    done
fi

echo
for line in "${unsteady[@]}"; do echo "passed only when run again: $line"; done
for line in "${failures[@]}"; do echo "failed: $line"; done
for line in "${skips[@]}"; do echo "skipped, which fails the run: $line"; done
if [ -n "$moved_build" ]; then
    echo "linkweir: built in $LINKWEIR_BUILD and $sanitize_build, $moved_build; the program is $LINKWEIR_BUILD/bin/linkweir"
fi
summary="$passed passed, $failed failed"
[ "$skipped" -eq 0 ] || summary+=", $skipped skipped"
echo "$summary"
[ "$failed" -eq 0 ] && [ "$skipped" -eq 0 ]

#!/usr/bin/env bash
# Installs what is missing, builds Linkweir with its tests and runs them all.
# Tests of the real X11 clipboard get an X server of their own (Xvfb), so
# this works on a machine without a display and leaves a desktop alone.
#
# Every test runs twice: in the ordinary build, and in build-sanitize under
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails it.
# Then each fuzz target runs for a few thousand inputs (fuzz/run.sh runs
# them for longer).
#
# Tests labelled `unprivileged` run after the others, as an unprivileged
# user: run as root, this script runs them as $LINKWEIR_TEST_USER (nobody
# unless set) with a HOME and a private XDG_RUNTIME_DIR of that user's; run
# as an ordinary user, it runs them as itself. A skipped test fails the run,
# since everything the tests need is provided here.
#
# Extra arguments go to ctest, e.g. `scripts/test.sh -R Profile`.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

scratch=$(mktemp -d)
XVFB_PID=
cleanup() {
    # Only while it is still this script's child: an X server that ended
    # early has left its number free for any other process.
    if [ -n "$XVFB_PID" ] && [ "$(ps -o ppid= -p "$XVFB_PID" 2>/dev/null | tr -d ' ')" = "$$" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# As root, the unprivileged user must be able to read the build, and the
# build is made where it can.
runner=()
if [ "$(id -u)" -eq 0 ]; then
    umask 022
    test_user=${LINKWEIR_TEST_USER:-nobody}
    uid=$(id -u "$test_user")
    gid=$(id -g "$test_user")
    home=$scratch/unprivileged/home
    records=$scratch/unprivileged/ctest
    mkdir -p "$home/runtime" "$records"
    chmod 755 "$scratch" "$scratch/unprivileged"
    chmod 700 "$home" "$home/runtime"
    chown -R "$uid:$gid" "$home" "$records"
    runner=(setpriv "--reuid=$uid" "--regid=$gid" --clear-groups
        env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XAUTHORITY -u TMPDIR
        "HOME=$home" "USER=$test_user" "LOGNAME=$test_user" "XDG_RUNTIME_DIR=$home/runtime")
    if ! "${runner[@]}" test -x "$(dirname "$LINKWEIR_BUILD")"; then
        LINKWEIR_BUILD=/var/tmp/linkweir-build-$(printf %s "$LINKWEIR_ROOT" | md5sum | cut -c1-12)
        echo "linkweir: $test_user cannot read this folder; building in $LINKWEIR_BUILD"
    fi
fi

# Whatever an earlier run.sh left in the cache, this builds every test.
sanitize_build=$LINKWEIR_BUILD-sanitize
build -DLINKWEIR_BUILD_TESTS=ON -DLINKWEIR_BUILD_BENCH=ON
LINKWEIR_BUILD=$sanitize_build build -DLINKWEIR_SANITIZE=ON -DLINKWEIR_BUILD_TESTS=ON -DLINKWEIR_BUILD_BENCH=OFF

start_private_xvfb 1280x1024 || exit 1
# The clipboard would be watched through a Wayland desktop the tests run in;
# the tests that want a compositor start their own.
unset WAYLAND_DISPLAY WAYLAND_SOCKET

# A private runtime directory keeps the tests' single-instance locks away
# from a copy of the program the user may be running.
mkdir -m 700 "$scratch/runtime"
export XDG_RUNTIME_DIR="$scratch/runtime"

jobs=${LINKWEIR_JOBS:-$(nproc)}

# How many tests of build directory $1 the ctest selection in the other
# arguments holds.
count_tests() {
    ctest --test-dir "$1" -N "${@:2}" | sed -n 's/^Total Tests: //p'
}

# ctest over directory $1 with the other arguments, run through the command
# prefix in the array `through`. Fails when a test failed or was skipped.
run_ctest() {
    local dir=$1 log=$scratch/ctest.log status
    shift
    set +e
    # A test that hangs fails after five minutes rather than ctest's 25.
    "${through[@]}" ctest --test-dir "$dir" --output-on-failure --no-tests=error --timeout 300 -j "$jobs" "$@" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    set -e
    if grep -q '(Skipped)$' "$log"; then
        echo "linkweir: a test was skipped; everything the tests need is here, so that is a failure" >&2
        return 1
    fi
    return "$status"
}

# Every test of build directory $1 (narrowed by the other arguments): the
# ordinary ones as this user, then the labelled ones as the unprivileged
# user. A run that selects no test at all fails.
run_suite() {
    local build=$1 failed=0 ordinary labelled through=()
    shift
    ordinary=$(count_tests "$build" -LE unprivileged "$@")
    labelled=$(count_tests "$build" -L unprivileged "$@")
    if [ "$ordinary" -eq 0 ] && [ "$labelled" -eq 0 ]; then
        echo "linkweir: no test in $build matches" >&2
        return 1
    fi
    if [ "$ordinary" -gt 0 ]; then
        run_ctest "$build" -LE unprivileged "$@" || failed=1
    fi
    if [ "$labelled" -gt 0 ]; then
        local dir=$build
        if [ ${#runner[@]} -gt 0 ]; then
            # ctest keeps its records beside the tests it runs; the user gets
            # a directory of its own that names the build's tests.
            dir=$records/$(basename "$build")
            mkdir -p "$dir"
            echo "subdirs(\"$build\")" >"$dir/CTestTestfile.cmake"
            chown -R "$uid:$gid" "$dir"
            through=("${runner[@]}")
            echo "linkweir: the tests labelled unprivileged, as $test_user"
        fi
        run_ctest "$dir" -L unprivileged "$@" || failed=1
    fi
    return "$failed"
}

failed=0
run_suite "$LINKWEIR_BUILD" "$@" || failed=1

echo "linkweir: every test again, under the sanitizers"
ASAN_OPTIONS=check_initialization_order=1:strict_init_order=1 \
    UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$sanitize_build/lsan.supp:print_suppressions=0 \
    run_suite "$sanitize_build" "$@" || failed=1

# The Windows build, cross-compiled, under Wine.
source "$LINKWEIR_ROOT/scripts/windows_tests.sh"
run_windows_suite "$@" || failed=1

# The fuzz targets, only when every test is asked for.
if [ $# -eq 0 ]; then
    "$LINKWEIR_ROOT/fuzz/run.sh" --runs 20000 line_rule entry_text bookmark_block show_request || failed=1
    # Every input of this one reads and rewrites a file several times.
    "$LINKWEIR_ROOT/fuzz/run.sh" --runs 3000 profile || failed=1
fi

exit "$failed"

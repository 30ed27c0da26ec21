#!/usr/bin/env bash
# Installs what is missing, builds Linkweir with its tests and runs them all.
# Tests of the real X11 clipboard get an X server of their own (Xvfb), so
# this works on a machine without a display and leaves a desktop alone.
#
# Every test runs twice: in the ordinary build, and in build-sanitize under
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails it.
# Then the Windows build is cross-built with mingw-w64 and its tests run
# under Wine (scripts/windows_tests.sh), and each fuzz target runs for its
# fixed number of inputs (fuzz/run.sh runs them for longer).
#
# Tests labelled `unprivileged` run after the others, as an unprivileged
# user: run as root, this script runs them as $LINKWEIR_TEST_USER (nobody
# unless set) with a HOME and a private XDG_RUNTIME_DIR of that user's; run
# as an ordinary user, it runs them as itself. A skipped test fails the run,
# since everything the tests need is provided here.
#
# What runs gets a UTF-8 locale, a HOME and a TMPDIR of this run's own,
# whatever the caller's; run as root, also a /tmp and /dev/shm of its own.
# What the run leaves in the caller's HOME, /tmp or /dev/shm fails it.
#
# Extra arguments go to ctest, e.g. `scripts/test.sh -R Profile`; a pattern
# that only some builds' tests match runs those.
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
#   note_failure WHAT                          one failure more, named WHAT
#
# The fuzz targets are listed in FUZZ_TARGETS below.
set -euo pipefail

# Wine maps file names to the host's by the locale, and this script reads
# the tools' messages: the same UTF-8 locale for every caller (C.UTF-8 is
# always there).
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE

caller_build=${LINKWEIR_BUILD:-}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

# Root gets a /tmp and /dev/shm of this run's own, so that nothing the
# tests' programs put there meets the machine's, and what they leave is
# this run's alone to find; with its own network namespace too, since X
# servers also listen on abstract sockets, which go by the network
# namespace, not the file system.
own_tmp_steps='mount -t tmpfs -o mode=1777 linkweir-tmp /tmp && mount -t tmpfs -o mode=1777 linkweir-shm /dev/shm'
if [ "$(id -u)" -eq 0 ] && [ -z "${LINKWEIR_OWN_TMP:-}" ] &&
    unshare --mount --net --propagation private sh -c "$own_tmp_steps" 2>/dev/null; then
    # As a booted system has them, before anything looks.
    exec env LINKWEIR_OWN_TMP=1 unshare --mount --net --propagation private bash -c "set -e; $own_tmp_steps"'
        mkdir -m 1777 /tmp/.X11-unix /tmp/.ICE-unix
        ip link set lo up 2>/dev/null || true
        unset TMPDIR
        exec bash "$0" "$@"' "$0" "$@"
fi
own_tmp=${LINKWEIR_OWN_TMP:-}
unset LINKWEIR_OWN_TMP

# What the caller's HOME, /tmp and /dev/shm hold now, to name at the end
# whatever the run left there. The clone itself (in HOME, say), and the
# builds the caller named, are the run's own folders.
caller_home=${HOME:-}
[ "$caller_home" = / ] && caller_home=
footprint() {
    if [ -n "$caller_home" ] && [ -d "$caller_home" ]; then
        local own=(-path "$LINKWEIR_ROOT")
        [ -z "$caller_build" ] || own+=(-o -path "$caller_build" -o -path "$caller_build-*")
        find "$caller_home" -xdev -mindepth 1 \( "${own[@]}" \) -prune -o -printf '%p\n' 2>/dev/null || true
    fi
    find /tmp /dev/shm -mindepth 1 -maxdepth 1 -printf '%p\n' 2>/dev/null || true
}
footprint_before=$(footprint | LC_ALL=C sort)

scratch=$(mktemp -d)
chmod 755 "$scratch"
# The test processes' TMPDIR, and one for the unprivileged user. Short, as
# /tmp itself is: tests type names under it into a file box that takes only
# what it shows, and the running-copy socket made under it has a length limit.
tests_tmp=$(mktemp -d /tmp/lwXXX)
unprivileged_tmp=$(mktemp -d /tmp/lwXXX)

# What is undone however the command ends, the last added first.
exit_steps=()
at_exit() { exit_steps+=("$1"); }
run_exit_steps() {
    local i
    for ((i = ${#exit_steps[@]} - 1; i >= 0; i--)); do
        "${exit_steps[i]}" || true
    done
    exit_steps=()
}
trap run_exit_steps EXIT
remove_scratch() { rm -rf "$scratch" "$tests_tmp" "$unprivileged_tmp"; }
at_exit remove_scratch

# As root, the unprivileged user must be able to read the build, and the
# build is made where it can.
runner=()
elsewhere=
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
        env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XAUTHORITY
        "HOME=$home" "USER=$test_user" "LOGNAME=$test_user" "XDG_RUNTIME_DIR=$home/runtime" "TMPDIR=$unprivileged_tmp")
    if builds_elsewhere; then
        elsewhere="in a clone that is not root's"
    elif ! "${runner[@]}" test -x "$LINKWEIR_ROOT"; then
        elsewhere="since $test_user cannot read $LINKWEIR_ROOT"
    fi
fi

# The build folders: build, build-sanitize, build-windows and build-fuzz in
# the clone, the running user's own (links to /var/tmp where root builds
# elsewhere); or where the caller's LINKWEIR_BUILD says, and beside it.
if [ -n "$caller_build" ]; then
    LINKWEIR_BUILD=$caller_build
    sanitize_build=$caller_build-sanitize WINDOWS_BUILD=$caller_build-windows LINKWEIR_FUZZ_BUILD=$caller_build-fuzz
else
    for name in build build-sanitize build-windows build-fuzz; do
        claim_build_folder "$name" "${elsewhere:+$LINKWEIR_ELSEWHERE${name#build}}" || exit 1
        case $name in
        build) LINKWEIR_BUILD=$claimed ;;
        build-sanitize) sanitize_build=$claimed ;;
        build-windows) WINDOWS_BUILD=$claimed ;;
        build-fuzz) LINKWEIR_FUZZ_BUILD=$claimed ;;
        esac
    done
    if [ -n "$elsewhere" ]; then
        echo "linkweir: building in $LINKWEIR_ELSEWHERE (and …-sanitize, …-windows, …-fuzz), $elsewhere"
        for note in "${LINKWEIR_BUILD_NOTES[@]}"; do echo "linkweir: $note"; done
    fi
fi
export LINKWEIR_FUZZ_BUILD

# Whatever an earlier run.sh left in the cache, this builds every test.
if ! build -DLINKWEIR_BUILD_TESTS=ON -DLINKWEIR_BUILD_BENCH=ON ||
    ! LINKWEIR_BUILD=$sanitize_build build -DLINKWEIR_SANITIZE=ON -DLINKWEIR_BUILD_TESTS=ON -DLINKWEIR_BUILD_BENCH=OFF; then
    echo "linkweir: the build failed, so no test ran" >&2
    exit 1
fi

XVFB_PID=
stop_xvfb() {
    # Only while it is still this script's child: an X server that ended
    # early has left its number free for any other process.
    if [ -n "$XVFB_PID" ] && [ "$(ps -o ppid= -p "$XVFB_PID" 2>/dev/null | tr -d ' ')" = "$$" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    XVFB_PID=
}
at_exit stop_xvfb
start_private_xvfb 1280x1024 || exit 1
# The clipboard would be watched through a Wayland desktop the tests run in,
# and a desktop's session bus would reach the user's own programs; the tests
# that want a compositor start their own.
unset WAYLAND_DISPLAY WAYLAND_SOCKET DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

# A private runtime directory keeps the tests' single-instance locks away
# from a copy of the program the user may be running; a HOME of the run's
# own keeps what the tests' programs write there (Wine, window managers'
# logs, toolkits' caches) out of the user's.
mkdir -m 700 "$scratch/runtime" "$scratch/home"
export XDG_RUNTIME_DIR="$scratch/runtime" HOME="$scratch/home" TMPDIR="$tests_tmp"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XAUTHORITY

jobs=${LINKWEIR_JOBS:-$(nproc)}

# How many tests of build directory $1 the ctest selection in the other
# arguments holds.
count_tests() {
    ctest --test-dir "$1" -N "${@:2}" | sed -n 's/^Total Tests: //p'
}

# How many of the CPUs this run may use the machine's other programs leave
# idle, measured over a second; at least one.
spare_cores() {
    local allowed
    allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
    { grep '^cpu[0-9]' /proc/stat; sleep 1; echo; grep '^cpu[0-9]' /proc/stat; } | awk -v allowed="$allowed" '
        BEGIN {
            n = split(allowed, ranges, ",")
            for (i = 1; i <= n; i++) {
                m = split(ranges[i], ends, "-")
                for (c = ends[1]; c <= (m > 1 ? ends[2] : ends[1]); c++) mine[c] = 1
            }
        }
        /^$/ { second = 1; next }
        {
            cpu = substr($1, 4) + 0
            if (!(cpu in mine)) next
            total = 0
            for (f = 2; f <= 9; f++) total += $f
            if (!second) { t0[cpu] = total; i0[cpu] = $5 + $6; next }
            if (total > t0[cpu]) idle += ($5 + $6 - i0[cpu]) / (total - t0[cpu])
        }
        END { spare = int(idle + 0.5); print (spare < 1 ? 1 : spare) }'
}

# What ran, over the whole run; `failures` and `skips` hold one line each.
passed=0 failed=0 skipped=0 selected=0
failures=() skips=() unsteady=()
through=()

note_failure() {
    failed=$((failed + 1))
    failures+=("$1")
}

# The tests ctest's log $2 lists under its heading $1 ("FAILED", "did not
# run"), as "Name (Why)".
listed_tests() {
    sed -n "/^The following tests $1:/,/^[^\t]/s/^\t *[0-9]* - \(.*\)\$/\1/p" "$2"
}

# ctest with the arguments after $1, through `through`, its output shown
# and kept in the log $1; its status is ctest's.
ctest_logged() {
    local log=$1 status
    shift
    set +e
    # A test that hangs fails after five minutes rather than ctest's 25.
    "${through[@]}" ctest --output-on-failure --timeout 300 -j "$jobs" "$@" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    set -e
    return "$status"
}

# ctest over directory $2 with the other arguments, run through the command
# prefix in the array `through`, its tests counted under the name $1 (the
# build, and who ran them). Fails when a test failed or was skipped, since
# everything the tests need is here.
run_ctest() {
    local where=$1 dir=$2 log=$scratch/ctest.log status=0 total line
    shift 2
    ctest_logged "$log" --test-dir "$dir" --no-tests=error "$@" || status=$?
    # ctest closes with "N% tests passed, N tests failed out of N" and lists
    # the tests that failed, then those that did not run, as "  12 - Name (Why)".
    total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
    if [ -z "$total" ]; then
        note_failure "$where: ctest in $dir ended with status $status before it ran a test"
        return 1
    fi
    local -a failing skipping still
    mapfile -t failing < <(listed_tests FAILED "$log")
    mapfile -t skipping < <(listed_tests "did not run" "$log")
    if [ ${#failing[@]} -gt 0 ] && [ ${#skipping[@]} -eq 0 ]; then
        # Many tests drive real programs (compositors, clipboard managers)
        # whose timing a busy machine stretches: each failed test runs once
        # more, and one that passes then is named as unsteady, not hidden.
        echo "linkweir: the ${#failing[@]} failed test(s) of $where once more"
        status=0
        ctest_logged "$log.again" --test-dir "$dir" --rerun-failed "$@" || status=$?
        if grep -q ' tests failed out of [1-9]' "$log.again"; then
            mapfile -t still < <(listed_tests FAILED "$log.again")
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
    skipped=$((skipped + ${#skipping[@]}))
    for line in "${failing[@]}"; do note_failure "$where: $line"; done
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
        note_failure "$where: $name"
        return 1
    fi
}

# Every test of build directory $2 (narrowed by the other arguments),
# counted under the name $1: the ordinary ones as this user, then the
# labelled ones as the unprivileged user. Selecting none is no failure
# here: the run fails at the end when no build had a test to run.
run_suite() {
    local label=$1 build=$2 status=0 ordinary labelled through=()
    shift 2
    ordinary=$(count_tests "$build" -LE unprivileged "$@")
    labelled=$(count_tests "$build" -L unprivileged "$@")
    selected=$((selected + ordinary + labelled))
    if [ "$ordinary" -eq 0 ] && [ "$labelled" -eq 0 ]; then
        echo "linkweir: no test in $label matches $*"
        return 0
    fi
    if [ "$ordinary" -gt 0 ]; then
        run_ctest "$label" "$build" -LE unprivileged "$@" || status=1
    fi
    if [ "$labelled" -gt 0 ]; then
        local dir=$build who=""
        if [ ${#runner[@]} -gt 0 ]; then
            # ctest keeps its records beside the tests it runs; the user gets
            # a directory of its own that names the build's tests.
            dir=$records/$label
            mkdir -p "$dir"
            echo "subdirs(\"$build\")" >"$dir/CTestTestfile.cmake"
            chown -R "$uid:$gid" "$dir"
            through=("${runner[@]}")
            who=" as $test_user"
        fi
        # Most of these start a compositor and its X server each: as many at
        # a time as the machine has cores to spare, so that none is starved
        # into a time-out on a busy machine.
        local spare jobs=$jobs
        spare=$(spare_cores)
        [ "$spare" -lt "$jobs" ] && jobs=$spare
        echo "linkweir: the tests labelled unprivileged$who, $jobs at a time"
        run_ctest "$label$who" "$dir" -L unprivileged "$@" || status=1
    fi
    return "$status"
}

# The fuzz targets as TARGET:INPUTS, each counted as one test; they run only
# when every test is asked for.
FUZZ_TARGETS=(line_rule:20000 entry_text:20000 bookmark_block:20000 show_request:20000 list_record:20000
    profile:3000) # every input of profile reads and rewrites a file several times

run_suite build "$LINKWEIR_BUILD" "$@" || true

echo "linkweir: every test again, under the sanitizers"
ASAN_OPTIONS=check_initialization_order=1:strict_init_order=1 \
    UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$sanitize_build/lsan.supp:print_suppressions=0 \
    run_suite build-sanitize "$sanitize_build" "$@" || true

# The Windows build, cross-compiled, under Wine.
source "$LINKWEIR_ROOT/scripts/windows_tests.sh"
run_windows_suite "$@" || true

if [ $# -eq 0 ]; then
    for each in "${FUZZ_TARGETS[@]}"; do
        run_check fuzz "${each%%:*}" "$LINKWEIR_ROOT/fuzz/run.sh" --runs "${each#*:}" "${each%%:*}" || true
    done
elif [ "$selected" -eq 0 ]; then
    note_failure "no test in any build matches $*"
fi

# The processes and folders of the run are gone: what is new in the caller's
# HOME, /tmp or /dev/shm now, the run left there. In a /tmp shared with
# the machine, what another user made, or what a live process (which is
# not this run's any more) holds, is not the run's. The run's TMPDIR is
# gone by now, and what sort keeps in /tmp would count: it keeps its files in
# the build folder.
run_exit_steps
left=() held=
while IFS= read -r path; do
    if [ -z "$own_tmp" ] && { [ -z "$caller_home" ] || [[ $path != "$caller_home"/* ]]; }; then
        owner=$(stat -c %u "$path" 2>/dev/null) || continue
        [ "$owner" = "$(id -u)" ] || [ "$owner" = "${uid:-}" ] || continue
        # What every live process has open, or as its folder.
        [ -n "$held" ] || held=$(find /proc/[0-9]*/cwd /proc/[0-9]*/fd -maxdepth 1 -printf '%l\n' 2>/dev/null; echo .)
        grep -qF -e "$path" <<<"$held" && continue
    fi
    left+=("$path")
done < <(LC_ALL=C comm -13 <(printf '%s\n' "$footprint_before") <(footprint | LC_ALL=C sort -T "$LINKWEIR_BUILD"))
if [ ${#left[@]} -gt 0 ]; then
    # A folder's contents came with it: the folder alone is named.
    mapfile -t left < <(printf '%s\n' "${left[@]}" | awk 'prefix == "" || index($0, prefix "/") != 1 { print; prefix = $0 }')
    # With the time each was made, to find the test that made it.
    for ((i = 0; i < ${#left[@]}; i++)); do
        left[i]="${left[i]} ($(stat -c %y "${left[i]}" 2>/dev/null | cut -c12-19 || true))"
    done
    note_failure "the run left, outside its own folders: ${left[*]}"
fi

echo
for line in "${unsteady[@]}"; do echo "passed only when run again: $line"; done
for line in "${failures[@]}"; do echo "failed: $line"; done
for line in "${skips[@]}"; do echo "skipped, which fails the run: $line"; done
for note in "${LINKWEIR_BUILD_NOTES[@]}"; do echo "linkweir: $note"; done
if [ -n "$elsewhere" ]; then
    echo "linkweir: built in $LINKWEIR_ELSEWHERE, …-sanitize, …-windows and …-fuzz, $elsewhere; the program is $LINKWEIR_BUILD/bin/linkweir"
fi
summary="$passed passed, $failed failed"
[ "$skipped" -eq 0 ] || summary+=", $skipped skipped"
echo "$summary"
[ "$failed" -eq 0 ] && [ "$skipped" -eq 0 ]
